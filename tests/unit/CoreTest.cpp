#include "engine/core/Diagnostics.h"
#include "engine/core/TypeCode.h"

#include <gtest/gtest.h>

using namespace Norv;

TEST(TypeCode, NamesAndArithmetic) {
    EXPECT_EQ(typeName(Type::RealArray2D), "real[][]");
    EXPECT_EQ(typeName(Type::Void), "void");
    EXPECT_EQ(baseTypeOf("string"), Type::String);
    EXPECT_EQ(baseTypeOf("Real"), NOT_A_TYPE);
    EXPECT_TRUE(isKeyword("return"));
    EXPECT_FALSE(isKeyword("print"));
    EXPECT_EQ(elementType(Type::StringArray2D), Type::StringArray);
    EXPECT_FALSE(hasArrayType(Type::RealArray2D));
}
