#include "engine/core/Program.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <string>

namespace Norv {
namespace {

class CompileTest : public ::testing::Test {
protected:
    CompileTest() { builtins.addFunction("print", {}, Type::Void, {Type::String}); }

    Builtins builtins;
    Program program;
    ErrorReport report;
};

// Every type and name error of code generation, at the node that detects it.
TEST_F(CompileTest, ErrorsNameTheirNode) {
    struct Case {
        const char* source;
        const char* message;
        uint32_t pos;
        uint32_t length;
    } cases[] = {
        {"1 = 2;", "Invalid assignment.", 0, 1},
        {"sqrt(1) = 2;", "Invalid assignment.", 0, 4},
        {"\"s\"[0] = 1;", "Invalid assignment.", 0, 3},
        {"real x; x + 1 = 2;", "Invalid assignment.", 10, 1},
        {"real x; -x += 2;", "Invalid assignment.", 8, 1},
        {"y = 1;", "Unknown variable.", 0, 1},
        {"y;", "Unknown variable.", 0, 1},
        {"pi = 1;", "Unknown variable.", 0, 2},
        {"pi += 1;", "Unknown variable.", 0, 2},
        {"{ real z; } z;", "Unknown variable.", 12, 1},
        {"real x; x[0] = 1;", "Invalid assignment: this variable isn't an array or doesn't have the correct depth.", 8, 1},
        {"real[] a; a[0][1] += 1;", "Invalid array access: this isn't an array.", 14, 1},
        {"real[] a; a[0][1] = 1;", "Invalid assignment: this variable isn't an array or doesn't have the correct depth.", 10, 1},
        {"real x; x = \"s\";", "Wrong assignment type.", 8, 1},
        {"real[] a; a[0] = \"s\";", "Wrong assignment type.", 10, 1},
        {"real[][] m; m[0] = 1;", "Wrong assignment type.", 12, 1},
        {"real x; x[0];", "Invalid array access: this isn't an array.", 9, 1},
        {"real[] a; a[\"s\"];", "Array index type is not \"real\".", 11, 1},
        {"real[] a; a[\"s\"] = 1;", "Array index type is not \"real\".", 11, 1},
        {"real[] a; a[\"s\"] += 1;", "Array index type is not \"real\".", 11, 1},
        {"[1, \"s\"];", "Wrong element type: all elements should have the same type.", 0, 1},
        {"[[[1]]];", "Invalid element type: arrays of this type are not supported.", 0, 1},
        {"[real[][]];", "Invalid element type: arrays of this type are not supported.", 0, 1},
        {"-\"s\";", "Wrong operand type.", 0, 1},
        {"1 + \"s\";", "Wrong operand types.", 2, 1},
        {"1 + \"s\" + y;", "Wrong operand types.", 2, 1},  // the first error in evaluation order
        {"string s; s += 1;", "Wrong operand types.", 12, 2},
        {"iif(1, 2);", "Wrong number of arguments.", 0, 3},
        {"iif(\"c\", 1, 2);", "Condition type is not \"real\".", 0, 3},
        {"iif(1, 2, \"s\");", "Wrong type of arguments: the second and third argument should have the same type.", 0, 3},
        {"sqrt(\"s\");", "Wrong number or type of arguments.", 0, 4},
        {"function void h(real x) {} h();", "Wrong number or type of arguments.", 27, 1},
        {"nothing(1);", "Unknown function.", 0, 7},
        {"{ function void h() {} } h();", "Unknown function.", 25, 1},
        {"real x; x = print(\"a\");", "Function can't be used in an expression, the return type is \"void\".", 12, 5},
        {"function void f() { return print(\"a\"); }",
         "Function can't be used in an expression, the return type is \"void\".", 27, 5},
        {"if (\"s\") print(\"a\");", "Condition type is not \"real\".", 0, 2},
        {"while (\"s\") print(\"a\");", "Condition type is not \"real\".", 0, 5},
        {"for (; \"s\"; ) print(\"a\");", "Condition type is not \"real\".", 0, 3},
        {"function real f() { return; }", "Wrong return type.", 20, 6},
        {"function real f() { return \"s\"; }", "Wrong return type.", 20, 6},
        {"return 1;", "Wrong return type.", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_FALSE(builtins.compile(c.source, program, report));
        EXPECT_EQ(report.text, compileErrorText(c.source, ParseErrorException(c.message, {c.pos, c.length})));
        EXPECT_EQ(report.pos, c.pos);
        EXPECT_EQ(report.length, c.length);
    }
}

TEST_F(CompileTest, FailureLeavesTheProgramEmpty) {
    ASSERT_TRUE(builtins.compile("print(\"a\");", program, report));
    ASSERT_FALSE(builtins.compile("real x;\nx = \"s\";", program, report));
    EXPECT_TRUE(program.source.empty());
    EXPECT_TRUE(program.code.empty());
    EXPECT_TRUE(program.strings.empty());
    EXPECT_TRUE(program.natives.empty());
    EXPECT_TRUE(program.functionInfos.empty());
    EXPECT_EQ(report.text.rfind("Error: Wrong assignment type.\n\nLine 2, pos 0:", 0), 0u) << report.text;
}

TEST_F(CompileTest, CompilingTwiceEqualsCompilingOnce) {
    const char* source = "function string f(string s) { return s + \"!\"; } print(f(\"a\")); real x; x = 2;";
    Program fresh;
    ASSERT_TRUE(builtins.compile(source, fresh, report));
    ASSERT_TRUE(builtins.compile("print(\"zz\"); function void g() {}", program, report));
    ASSERT_TRUE(builtins.compile(source, program, report));
    EXPECT_EQ(program.source, source);
    EXPECT_EQ(program.code, fresh.code);
    EXPECT_EQ(program.strings, fresh.strings);
    EXPECT_EQ(program.natives.size(), fresh.natives.size());
    ASSERT_EQ(program.functionInfos.size(), fresh.functionInfos.size());
    for (size_t i = 0; i < fresh.functionInfos.size(); ++i) {
        EXPECT_EQ(program.functionInfos[i].name, fresh.functionInfos[i].name);
        EXPECT_EQ(program.functionInfos[i].codeOffset, fresh.functionInfos[i].codeOffset);
    }
}

// Compiling is bounded by the same budget as running: past it, the report names the token or
// node being built, and the program stays empty.
TEST_F(CompileTest, MemoryBudgetBoundsCompiling) {
    std::string blocks;
    for (int i = 0; i < 20000; ++i) blocks += "{}";
    ASSERT_TRUE(builtins.compile(blocks, program, report));
    constexpr uint64_t limit = 256 << 10;
    ASSERT_FALSE(builtins.compile(blocks, program, report, limit));
    EXPECT_EQ(report.text.rfind("Error: Internal exception (std::bad_alloc).\n\nLine 1, pos ", 0), 0u) << report.text;
    EXPECT_GT(report.pos, 0u);
    EXPECT_TRUE(program.code.empty());
    // The copy of the source alone is over the limit.
    ASSERT_FALSE(builtins.compile(std::string(limit + 1, ' '), program, report, limit));
    EXPECT_EQ(report.pos, 0u);
    // Recording where tokens start after a character of several bytes counts too, from the
    // first token on; after a parse error the rest is scanned without recording.
    std::string marked = "\xEF\xBB\xBFx;";
    ASSERT_FALSE(builtins.compile(marked, program, report, marked.size()));
    EXPECT_EQ(report.text.rfind("Error: Internal exception (std::bad_alloc).", 0), 0u) << report.text;
    std::string shifted = "x x;";
    for (int i = 0; i < 20000; ++i) shifted += " \"\xC3\xA9\"";
    ASSERT_FALSE(builtins.compile(shifted, program, report, shifted.size() + (100 << 10)));
    EXPECT_EQ(report.text.rfind("Error: Unexpected identifier: expected binary operator.", 0), 0u) << report.text;
    // Code generation runs out at a node: a long sum needs little tree but much code.
    std::string sum = "real x; x = 1";
    for (int i = 0; i < 4000; ++i) sum += " + x";
    ASSERT_FALSE(builtins.compile(sum + ";", program, report, 80 << 10));
    EXPECT_EQ(report.text.rfind("Error: Internal exception (std::bad_alloc).", 0), 0u) << report.text;
}

// Top-level functions and statements give the tree's storage before them back as they are
// generated, so a long script's code must not depend on it: the same functions and statements
// inside one block, which keeps its whole tree, give the same code (the brace stands where
// the flat script has a space). Functions defined among the statements are generated before
// them, and nested ones with the statement or function around them. (Under the address
// sanitizer, reading storage that was given back is reported.)
TEST_F(CompileTest, ReleasingTheTreeEarlyChangesNoCode) {
    std::string statements;
    for (int i = 0; i < 20000; ++i)
        statements += "function real g" + std::to_string(i) + "(real a) { return a * 2 + x; }\n";
    for (int i = 0; i < 30000; ++i) {
        statements += "x = x + g" + std::to_string(i % 97) + "(2) * 2;\n";
        if (i % 1000 == 0) statements += "while (x > 1e9) { if (x > 2e9) break; s = s + \"t\"; }\n";
        if (i % 7000 == 0)
            statements += "function real h" + std::to_string(i) +
                          "(real a) { function real k(real b) { return b + a; } return k(a) + g1(a); }\n"
                          "while (x < 0) { function string m() { return s + \"u\"; } s = m(); x = h" +
                          std::to_string(i) + "(x); }\n";
    }
    ASSERT_TRUE(builtins.compile("real x; string s;  \n" + statements + " \n", program, report));
    Program braced;
    ASSERT_TRUE(builtins.compile("real x; string s; {\n" + statements + "}\n", braced, report));
    EXPECT_GT(program.code.size(), size_t{2} << 20);
    EXPECT_EQ(program.code, braced.code);
    EXPECT_EQ(program.strings, braced.strings);
    EXPECT_EQ(program.functionInfos.size(), braced.functionInfos.size());
}

// A leading byte-order mark counts in positions, and the excerpt leaves it out like
// indentation.
TEST_F(CompileTest, ByteOrderMarkIsWhiteSpace) {
    ASSERT_TRUE(builtins.compile("\xEF\xBB\xBFprint(\"a\");", program, report));
    ASSERT_FALSE(builtins.compile("\xEF\xBB\xBFx = 1 $ 2;", program, report));
    EXPECT_EQ(report.text, "Error: Unknown binary operator.\n\nLine 1, pos 7:\nx = 1 $ 2;\n      ^");
}

TEST_F(CompileTest, SuccessLeavesTheReportUntouched) {
    report.text = "unchanged";
    ASSERT_TRUE(builtins.compile("", program, report));
    EXPECT_EQ(report.text, "unchanged");
    EXPECT_EQ(program.code.size(), 12u);
}

}  // namespace
}  // namespace Norv
