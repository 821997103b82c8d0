/*
 * Checks how a program's constant table hands out indexes and how a program is emptied for reuse.
 * Constants go in through one helper that supplies the character count beside the text, and the
 * index that comes back must equal the constant's place in the program's string list. The tests
 * then clear or release state and intern again, which shows whether stale entries survive.
 */
#include "engine/core/Program.h"

#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace Norv;

namespace {

int32_t intern(Program& program, std::string_view text) {
    return program.internString(text, static_cast<uint32_t>(Utf8::charCount(text)));
}

TEST(Program, InternStringSharesEqualConstants) {
    Program program;
    intern(program, "old");
    // The constant interned before the reset must be forgotten by the lookup as well as by the
    // list, or the empty string would not get index 0.
    program.reset();
    EXPECT_EQ(intern(program, ""), 0);
    EXPECT_EQ(intern(program, "a"), 1);
    EXPECT_EQ(intern(program, "b"), 2);
    EXPECT_EQ(intern(program, "a"), 1);
    // The explicit length keeps the embedded zero byte, so this is a new constant and not another
    // "a".
    EXPECT_EQ(intern(program, std::string("a\0b", 3)), 3);
    EXPECT_EQ(program.strings.size(), 4u);
}

// Enough constants to grow the index several times, then a release: every constant is still
// found at its own index, whether the index grew from its slots or was rebuilt.
TEST(Program, InternStringFindsConstantsAcrossGrowthAndRelease) {
    Program program;
    constexpr int COUNT = 5000;
    auto name = [](int i) { return std::to_string(i) + "c"; };
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(intern(program, name(i)), i);
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(intern(program, name(i)), i);
    program.releaseStringIndex();
    // Going backwards makes the first lookup after the release ask for index 4999, so numbering
    // the constants afresh from 0 would fail at once.
    for (int i = COUNT - 1; i >= 0; --i) EXPECT_EQ(intern(program, name(i)), i);
    EXPECT_EQ(intern(program, "new"), COUNT);
    EXPECT_EQ(program.strings.size(), static_cast<size_t>(COUNT) + 1);
}

TEST(Program, ResetEmptiesEveryField) {
    Program program;
    program.source = "x";
    program.code = {1};
    intern(program, "s");
    program.natives.push_back({});
    program.addFunctionInfo("", {}, {}, 0);
    program.reset();
    EXPECT_TRUE(program.source.empty());
    EXPECT_TRUE(program.code.empty());
    EXPECT_TRUE(program.strings.empty());
    EXPECT_TRUE(program.natives.empty());
    EXPECT_TRUE(program.functionInfos.empty());
    EXPECT_EQ(intern(program, "s"), 0);
}

TEST(Program, NewFunctionInfoHasZeroBases) {
    Program program;
    // The string argCount comes from the first list and the real frameSize from the second.
    program.addFunctionInfo("f", {1, 0, 0, 2, 0, 0}, {3, 1, 0, 2, 0, 1}, 40);
    const FunctionInfo& f = program.functionInfos.at(0);
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.codeOffset, 40);
    EXPECT_EQ(f.types[Type::String].argCount, 2);
    EXPECT_EQ(f.types[Type::Real].frameSize, 3);
    for (const auto& perType : f.types) EXPECT_EQ(perType.base, 0);
}

}  // namespace
