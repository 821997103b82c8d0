/*
 * Checks the registry a fresh Builtins object holds: the number and order of its operators,
 * functions and constants, a handler for each operator and function, the form of the descriptions
 * and the constant lookup. Order is part of the contract because a function's native index is the
 * operator count plus its position, and CodeGenTest.cpp hard-codes such indices. The tests share
 * no state, as each builds its own registry.
 */
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norv;

namespace {

// Native indices count operators first, then functions.
size_t nativeIndex(const Builtins& builtins, std::string_view name, std::vector<TypeCode> args) {
    // Name and argument types must both match, since a name alone does not identify an overload.
    // The first function, at position 0, gets 34 + 0 = 34. Without a match the result is SIZE_MAX,
    // which equals no expected index.
    const auto& functions = builtins.functions();
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == name && functions[i].argTypes == args)
            return builtins.operators().size() + i;
    return SIZE_MAX;
}

TEST(Builtins, RegistrationOrder) {
    Builtins builtins;
    ASSERT_EQ(builtins.operators().size(), 34u);
    ASSERT_EQ(builtins.functions().size(), 78u);
    ASSERT_EQ(builtins.constants().size(), 5u);

    const auto& ops = builtins.operators();
    EXPECT_EQ(ops[1].name, "-");
    EXPECT_TRUE(ops[1].unary);
    EXPECT_EQ(ops[3].name, "-");
    EXPECT_FALSE(ops[3].unary);
    EXPECT_EQ(ops[11].leftType, Type::StringArray2D);
    EXPECT_EQ(ops[14].name, "~");
    EXPECT_EQ(ops[27].name, "<");
    EXPECT_EQ(ops[27].leftType, Type::String);
    EXPECT_EQ(ops[30].name, "!");
    EXPECT_EQ(ops[33].name, "^^");
    // A unary operator stores Void as its right type, so the flag and the signature must agree.
    for (const BuiltinOperator& op : ops) EXPECT_EQ(op.unary, op.rightType == Type::Void);

    EXPECT_EQ(nativeIndex(builtins, "to_real", {Type::String}), 34u);
    EXPECT_EQ(nativeIndex(builtins, "to_string", {Type::StringArray2D}), 49u);
    EXPECT_EQ(nativeIndex(builtins, "abs", {Type::Real}), 50u);
    EXPECT_EQ(nativeIndex(builtins, "lengthdir_y", {Type::Real, Type::Real}), 78u);
    EXPECT_EQ(nativeIndex(builtins, "random", {Type::Real, Type::Real}), 79u);
    EXPECT_EQ(nativeIndex(builtins, "is_nan", {Type::Real}), 81u);
    EXPECT_EQ(nativeIndex(builtins, "ord", {Type::String}), 84u);
    EXPECT_EQ(nativeIndex(builtins, "string_lower", {Type::String}), 99u);
    EXPECT_EQ(nativeIndex(builtins, "array_size", {Type::RealArray}), 100u);
    // Position 77, the last of the 78 functions: 34 + 77 = 111. The next function registered gets
    // 112.
    EXPECT_EQ(nativeIndex(builtins, "array_fill", {Type::Real, Type::StringArray}), 111u);
    for (const BuiltinFunction& f : builtins.functions()) EXPECT_TRUE(f.handler.function) << f.name;
    for (const BuiltinOperator& op : ops) EXPECT_TRUE(op.handler.function) << op.name;
}

// Hover, completion and the language guide show each description as one line of prose.
void expectOneSentence(const std::string& description, const std::string& what) {
    SCOPED_TRACE(what);
    // ASSERT leaves this helper on an empty string, before front() and back() would be undefined,
    // and the caller's loop goes on with the next entry.
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(description.find('\n'), std::string::npos);
    EXPECT_EQ(description.find("  "), std::string::npos);
    EXPECT_NE(description.front(), ' ');
    EXPECT_EQ(description.back(), '.');
}

TEST(Builtins, EveryBuiltinHasADescription) {
    Builtins builtins;
    for (const BuiltinOperator& op : builtins.operators()) expectOneSentence(op.description, op.name);
    for (const BuiltinFunction& f : builtins.functions()) expectOneSentence(f.description, f.name);
    for (const BuiltinConstant& c : builtins.constants()) expectOneSentence(c.description, c.name);
}

TEST(Builtins, Constants) {
    Builtins builtins;
    EXPECT_EQ(builtins.findConstant("pi")->real, 3.141592653589793);
    EXPECT_EQ(builtins.findConstant("inf")->real, INFINITY);
    // NaN compares unequal to itself, so EXPECT_EQ can't be used here.
    EXPECT_TRUE(std::isnan(builtins.findConstant("nan")->real));
    EXPECT_EQ(builtins.findConstant("Pi"), nullptr);
}

}  // namespace
