#include "engine/core/Program.h"

#include <gtest/gtest.h>

#include <string>

using namespace Norv;

namespace {

TEST(Program, InternStringSharesEqualConstants) {
    Program program;
    program.internString("old");
    program.reset();
    EXPECT_EQ(program.internString(""), 0);
    EXPECT_EQ(program.internString("a"), 1);
    EXPECT_EQ(program.internString("b"), 2);
    EXPECT_EQ(program.internString("a"), 1);
    EXPECT_EQ(program.internString(std::string("a\0b", 3)), 3);
    EXPECT_EQ(program.strings.size(), 4u);
}

// Enough constants to grow the index several times, then a release: every constant is still
// found at its own index, whether the index grew from its slots or was rebuilt.
TEST(Program, InternStringFindsConstantsAcrossGrowthAndRelease) {
    Program program;
    constexpr int COUNT = 5000;
    auto name = [](int i) { return std::to_string(i) + "c"; };
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(program.internString(name(i)), i);
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(program.internString(name(i)), i);
    program.releaseStringIndex();
    for (int i = COUNT - 1; i >= 0; --i) EXPECT_EQ(program.internString(name(i)), i);
    EXPECT_EQ(program.internString("new"), COUNT);
    EXPECT_EQ(program.strings.size(), static_cast<size_t>(COUNT) + 1);
}

TEST(Program, ResetEmptiesEveryField) {
    Program program;
    program.source = "x";
    program.code = {1};
    program.internString("s");
    program.natives.push_back({});
    program.addFunctionInfo("", {}, {}, 0);
    program.reset();
    EXPECT_TRUE(program.source.empty());
    EXPECT_TRUE(program.code.empty());
    EXPECT_TRUE(program.strings.empty());
    EXPECT_TRUE(program.natives.empty());
    EXPECT_TRUE(program.functionInfos.empty());
    EXPECT_EQ(program.internString("s"), 0);
}

TEST(Program, NewFunctionInfoHasZeroBases) {
    Program program;
    program.addFunctionInfo("f", {1, 0, 0, 2, 0, 0}, {3, 1, 0, 2, 0, 1}, 40);
    const FunctionInfo& f = program.functionInfos.at(0);
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.codeOffset, 40);
    EXPECT_EQ(f.types[Type::String].argCount, 2);
    EXPECT_EQ(f.types[Type::Real].frameSize, 3);
    for (const auto& perType : f.types) EXPECT_EQ(perType.base, 0);
}

}  // namespace
