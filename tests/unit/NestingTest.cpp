#include "engine/codegen/CodeGenerator.h"
#include "engine/core/Program.h"
#include "library/Builtins.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace Norv {
namespace {

std::string repeat(std::string_view text, int n) {
    std::string result;
    result.reserve(text.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) result += text;
    return result;
}

struct Shape {
    const char* name;
    std::function<std::string(int)> source;
    const char* typeError;  // the shape's own error at depth, or null when it compiles
};

const Shape SHAPES[] = {
    {"unary minus", [](int n) { return repeat("- ", n) + "1;"; }, nullptr},
    {"sum", [](int n) { return repeat("1+", n) + "1;"; }, nullptr},
    {"assignment chain", [](int n) { return "real a; " + repeat("a=", n) + "a;"; }, nullptr},
    {"calls", [](int n) { return "function real f(real x) { return x; } " + repeat("f(", n) + "1" + repeat(")", n) + ";"; },
     nullptr},
    {"iif", [](int n) { return repeat("iif(1, ", n) + "1" + repeat(", 2)", n) + ";"; }, nullptr},
    {"array literal", [](int n) { return repeat("[", n) + "1" + repeat("]", n) + ";"; },
     "Error: Invalid element type: arrays of this type are not supported."},
    {"indexing", [](int n) { return "real[] x; x" + repeat("[0]", n) + ";"; },
     "Error: Invalid array access: this isn't an array."},
    {"indexed assignment", [](int n) { return "real[] x; x" + repeat("[0]", n) + " = 1;"; },
     "Error: Invalid assignment: this variable isn't an array or doesn't have the correct depth."},
    {"indexed update", [](int n) { return "real[] x; x" + repeat("[0]", n) + " += 1;"; },
     "Error: Invalid array access: this isn't an array."},
    {"blocks", [](int n) { return repeat("{ real v; ", n) + repeat("}", n); }, nullptr},
    {"else if", [](int n) { return "real c; if (c) c = 1;" + repeat(" else if (c) c = 1;", n); }, nullptr},
    {"functions", [](int n) { return repeat("function real f(real x) { ", n) + repeat("}", n); }, nullptr},
    {"while loops", [](int n) { return repeat("while (1) { break; ", n) + repeat("}", n); }, nullptr},
    {"for loops", [](int n) { return repeat("for (;;) { continue; ", n) + repeat("}", n); }, nullptr},
    {"returns", [](int n) { return "return " + repeat("- ", n) + "1;"; }, "Error: Wrong return type."},
};

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

class NestingTest : public ::testing::Test {
protected:
    Builtins builtins;
    Program program;
    ErrorReport report;
};

// Within the limit (a statement level takes two, such as an if and its block), every shape
// gets as far as its own type rules allow.
TEST_F(NestingTest, TenThousandLevelsCompile) {
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.name);
        for (int depth : {1000, 10000}) {
            bool compiled = builtins.compile(shape.source(depth), program, report);
            if (shape.typeError)
                EXPECT_TRUE(startsWith(report.text, shape.typeError)) << depth << report.text.substr(0, 200);
            else
                EXPECT_TRUE(compiled) << depth << report.text.substr(0, 200);
        }
    }
}

// Far beyond any real script: a clean result either way, never a crash.
TEST_F(NestingTest, HugeDepthsCompileOrFailCleanly) {
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.name);
        if (builtins.compile(shape.source(100000), program, report)) continue;
        EXPECT_TRUE(startsWith(report.text, "Error: "));
        EXPECT_TRUE(program.code.empty());
    }
}

// Parentheses only group: a million of them add no level to the tree.
TEST_F(NestingTest, MillionParenthesesCompile) {
    constexpr int depth = 1000000;
    EXPECT_TRUE(builtins.compile("real x; x = " + repeat("(", depth) + "1" + repeat(")", depth) + ";",
                                 program, report))
        << report.text.substr(0, 200);
}

// A chain of operators down the left operands (a + b - c * d ...) is one level however long:
// it is flat to the reader, and compiles to the same code as a short one, term by term.
TEST_F(NestingTest, LeftAssociatedChainsAreNotNesting) {
    constexpr int terms = 100000;
    EXPECT_TRUE(builtins.compile("real x; x = 1" + repeat(" + x - 2 * x", terms) + ";", program, report))
        << report.text.substr(0, 200);
    EXPECT_TRUE(builtins.compile("string s; s = \"a\"" + repeat(" + s", terms) + ";", program, report))
        << report.text.substr(0, 200);
    // Checks still run in evaluation order: the first bad operand of the chain is reported.
    ASSERT_FALSE(builtins.compile("real x; x = 1" + repeat(" + x", terms) + " + \"s\" + y;", program, report));
    EXPECT_TRUE(startsWith(report.text, "Error: Wrong operand types.")) << report.text.substr(0, 200);
    EXPECT_EQ(report.pos, 13u + 4u * terms + 1u);
    // A right operand is nested in its operator.
    constexpr int depth = CodeGenerator::MAX_NESTING;
    ASSERT_FALSE(builtins.compile("real x; x = " + repeat("1 + (", depth) + "1" + repeat(")", depth) + ";", program, report));
    EXPECT_TRUE(startsWith(report.text, "Error: Program is nested too deeply.")) << report.text.substr(0, 200);
}

// The root function and its block take two levels; the chain's operators follow.
TEST_F(NestingTest, LimitIsReportedAtTheNodeThatReachesIt) {
    constexpr int limit = CodeGenerator::MAX_NESTING;
    EXPECT_TRUE(builtins.compile(repeat("- ", limit - 2) + "1;", program, report)) << report.text.substr(0, 200);
    ASSERT_FALSE(builtins.compile(repeat("- ", limit - 1) + "1;", program, report));
    EXPECT_TRUE(startsWith(report.text, "Error: Program is nested too deeply.\n\n")) << report.text.substr(0, 200);
    EXPECT_EQ(report.pos, 2u * (limit - 2));
    EXPECT_EQ(report.length, 1u);
}

// A caller whose stack is far too small for the deepest generation still gets every level:
// generation moves to a stack of its own instead of overflowing the caller's.
TEST_F(NestingTest, SmallCallerStackKeepsTheLimit) {
    constexpr int limit = CodeGenerator::MAX_NESTING;
    struct Job {
        const Builtins* builtins;
        Program* program;
        ErrorReport* report;
        bool compiled = false;
    } job{&builtins, &program, &report};
    auto compileDeepest = [](void* argument) -> void* {
        auto* running = static_cast<Job*>(argument);
        running->compiled = running->builtins->compile(repeat("- ", limit - 2) + "1;", *running->program, *running->report);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t{256} << 10);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, compileDeepest, &job), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    EXPECT_TRUE(job.compiled) << report.text.substr(0, 200);
}

}  // namespace
}  // namespace Norv
