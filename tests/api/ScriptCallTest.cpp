// Calling script functions from a host through the public API: globals between calls, values
// crossing both ways, and the errors of a call.
#include "ApiTestSupport.h"
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Norv::Engine;
using Norv::Instance;
using Norv::Script;
using Norv::Testing::compiled;

TEST(ScriptCall, CallsSeeAndKeepTheGlobals) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real count; string log;
        count = 10;
        function real add(real x) { count += x; return count; }
        function string note(string s) { log = log + s; return log; }
        function void reset() { count = 0; }
    )"));
    // The main code has to finish before a function can be called; here it also sets count to 10,
    // from which the calls below go on to 15 and 16.
    ASSERT_TRUE(instance.run());
    EXPECT_EQ(instance.call<double>("add", 5.0).value(), 15);
    EXPECT_EQ(instance.call<double>("add", 1.0).value(), 16);
    EXPECT_EQ(instance.call<std::string>("note", std::string("a")).value(), "a");
    EXPECT_EQ(instance.call<std::string>("note", std::string("é")).value(), "aé");
    EXPECT_TRUE(instance.call<void>("reset"));
    // The lookup by name and signature happens once and has its own Result, and each call through
    // the handle returns another, hence the two value() calls in the loop.
    auto add = instance.function<double(double)>("add");
    ASSERT_TRUE(add);
    // reset has put count back to 0, so adding 1 three times gives 1, 2 and 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(add.value()(1).value(), i + 1);
}

TEST(ScriptCall, ArraysAreCopiedBothWays) {
    Engine engine;
    std::vector<double> kept;
    // bump calls this before and after it writes a[0], and the last call wins. Had the second call
    // been given the array as it was at the first, kept would end as {1, 2} and not {100, 2}.
    engine.addFunction("keep", [&kept](const std::vector<double>& a) { kept = a; });
    Instance instance(compiled(engine, R"(
        real[] global;
        global = [1, 2, 3];
        function real[] bump(real[] a) { keep(a); a[0] = 100; keep(a); return a; }
        function real[] shared() { return global; }
        function real[][] grid(real[][] g) { g[1][0] = 7; return g; }
        function string[] words(string[] w) { w[0] = w[0] + "!"; return w; }
    )"));
    ASSERT_TRUE(instance.run());
    std::vector<double> mine{1, 2};
    auto bumped = instance.call<std::vector<double>>("bump", mine);
    ASSERT_TRUE(bumped);
    EXPECT_EQ(mine, (std::vector<double>{1, 2}));
    EXPECT_EQ(bumped.value(), (std::vector<double>{100, 2}));
    EXPECT_EQ(kept, (std::vector<double>{100, 2}));

    auto global = instance.call<std::vector<double>>("shared").value();
    // Writes to the host's own copy; the second call shows that the script's global still holds 1.
    global[0] = -1;
    EXPECT_EQ(instance.call<std::vector<double>>("shared").value(), (std::vector<double>{1, 2, 3}));

    // The script writes to an inner row, so a copy of the outer array alone, with its rows shared,
    // would change the host's grid as well.
    std::vector<std::vector<double>> grid{{1}, {2}};
    EXPECT_EQ(instance.call<std::vector<std::vector<double>>>("grid", grid).value(),
              (std::vector<std::vector<double>>{{1}, {7}}));
    EXPECT_EQ(grid[1][0], 2);
    std::vector<std::string> words{"ja", "nee"};
    EXPECT_EQ(instance.call<std::vector<std::string>>("words", words).value(),
              (std::vector<std::string>{"ja!", "nee"}));
    EXPECT_EQ(words[0], "ja");
}

TEST(ScriptCall, MixedParameterTypesArriveInOrder) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        function string join(real a, string s, real b, string t) { return to_string(a) + s + to_string(b) + t; }
    )"));
    ASSERT_TRUE(instance.run());
    // Reals and strings alternate and all four values differ, so any swap shows: with the two
    // reals exchanged the result would be 2x1y.
    auto joined = instance.call<std::string>("join", 1.0, std::string("x"), 2.0, std::string("y"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined.value(), "1x2y");
}

TEST(ScriptCall, LookupAndStateErrors) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        function real f(real x) { function real nested(real y) { return x + y; } return nested(1); }
    )"));
    auto early = instance.call<double>("f", 1.0);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().message, "The main code has not run to its end.");
    ASSERT_TRUE(instance.run());
    // The main code runs once per instance; a second run is refused and does not start over.
    EXPECT_EQ(instance.run().error().message, "The main code has already run.");
    struct Case {
        const char* what;
        Norv::Result<double> result;
    };
    // All four calls are made while the array is being filled, and each fails in the lookup,
    // before any script code runs. The function nested is visible only inside f, whose parameter x
    // it reads.
    Case cases[] = {
        {"unknown name", instance.call<double>("g", 1.0)},
        {"wrong parameter type", instance.call<double>("f", std::string("1"))},
        {"wrong parameter count", instance.call<double>("f", 1.0, 2.0)},
        {"nested function", instance.call<double>("nested", 1.0)},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result) << c.what;
        EXPECT_EQ(c.result.error().message, "No top-level function has this name and these types.") << c.what;
        EXPECT_EQ(c.result.error().line, 0u) << c.what;
    }
    // The return type is part of the match too: f exists with this parameter but returns a real.
    EXPECT_FALSE(instance.call<std::string>("f", 1.0));
    EXPECT_EQ(instance.call<double>("f", 2.0).value(), 3);
}

// A function declared in a block reads the block's variables, whose slots another block reuses
// once it has ended, or which nothing wrote when the block never ran.
TEST(ScriptCall, FunctionsInsideBlocksAreNotFound) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real top;
        top = 3;
        { real a; a = 5; function real get_a() { return a; } }
        { real b; b = 7; }
        if (0) { real secret; function real peek() { return secret; } }
        while (top < 4) { top += 1; function real loop_local() { return top; } }
        function real get_top() { return top; }
    )"));
    ASSERT_TRUE(instance.run());
    // The three blocks differ in what happened to them: the one around get_a ran and ended, the
    // one around peek never ran, and the loop body ran once.
    for (const char* name : {"get_a", "peek", "loop_local"}) {
        auto result = instance.call<double>(name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().message, "No top-level function has this name and these types.") << name;
    }
    // 4 and not 3 proves that the loop body was entered, so loop_local is hidden by its block and
    // not because its declaration was never reached.
    EXPECT_EQ(instance.call<double>("get_top").value(), 4);
}

TEST(ScriptCall, LaterOfTwoEqualFunctionsIsFoundAsTheScriptCallsIt) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real seen;
        function real which() { return 1; }
        seen = which();
        function real which() { return 2; }
        function real seen_by_script() { return seen; }
    )"));
    ASSERT_TRUE(instance.run());
    // The script calls which() above the second definition and still gets 2, so the later one
    // counts for the whole source; the host's lookup has to pick the same one.
    EXPECT_EQ(instance.call<double>("seen_by_script").value(), 2);
    EXPECT_EQ(instance.call<double>("which").value(), 2);
}

// Every block clears its variables when it is entered, before its functions can run: a local
// never shows what an earlier call left in the stack's memory.
TEST(ScriptCall, LocalsNeverShowWhatEarlierCallsLeft) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        function real litter(real n) {
            real a, b, c, d;
            a = 12345; b = 12345; c = 12345; d = 12345;
            if (n > 0) return litter(n - 1);
            return a;
        }
        function real fresh(real n) {
            real x;
            if (n > 0) return fresh(n - 1) + x;
            { real y; function real inner() { return y; } x = inner(); }
            return x;
        }
    )"));
    ASSERT_TRUE(instance.run());
    // Leaves 12345 in four locals of each of 51 nested calls, for the next call to run over.
    ASSERT_EQ(instance.call<double>("litter", 50.0).value(), 12345);
    // 101 nested calls each add their unassigned x, and the innermost takes its x from the equally
    // unassigned y through inner(). A single leftover value would make the sum differ from 0.
    EXPECT_EQ(instance.call<double>("fresh", 100.0).value(), 0);
}

TEST(ScriptCall, FailedCallKeepsTheGlobals) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real[] items; real calls;
        items = [1, 2]; calls = 0;
        function real at(real i) { calls += 1; return items[i]; }
        function real count() { return calls; }
    )"));
    ASSERT_TRUE(instance.run());
    auto failed = instance.call<double>("at", 5.0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Index out of bounds.");
    EXPECT_EQ(failed.error().trace, std::vector<std::string>{"at"});
    EXPECT_EQ(instance.call<double>("at", 1.0).value(), 2);
    // at() counts before it indexes, so the failed call is included: a failure does not roll back
    // what the call had already written.
    EXPECT_EQ(instance.call<double>("count").value(), 2);
}

TEST(ScriptCall, FailedMainLeavesNothingToCall) {
    Engine engine;
    // The array is declared but empty, so a[3] fails while the main code runs. Column 10 is where
    // a[3] begins, counted from 0.
    Instance instance(compiled(engine, "function real f() { return 1; }\nreal[] a; a[3] = 1;"));
    auto result = instance.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().line, 2u);
    EXPECT_EQ(result.error().column, 10u);
    // f does not depend on the line that failed, but the instance stays closed to calls because
    // its main code never reached the end.
    EXPECT_EQ(instance.call<double>("f").error().message, "The main code has not run to its end.");
}

TEST(ScriptCall, HostFunctionMayNotReenterItsInstance) {
    Engine engine;
    // The callback is registered before the instance exists, so it captures this pointer by
    // reference and sees the address assigned further down.
    Instance* self = nullptr;
    std::string refusal;
    engine.addFunction("reenter", [&] {
        auto result = self->call<double>("one");
        refusal = result ? "accepted" : result.error().message;
    });
    Instance instance(compiled(engine, "function real one() { return 1; }\nfunction void go() { reenter(); }"));
    self = &instance;
    ASSERT_TRUE(instance.run());
    // The refusal reaches the host function as an ordinary Result, so the outer call to go still
    // succeeds, and the instance takes calls again afterwards.
    ASSERT_TRUE(instance.call<void>("go"));
    EXPECT_EQ(refusal, "The instance is running already.");
    EXPECT_EQ(instance.call<double>("one").value(), 1);
}

TEST(ScriptCall, CompileErrorIsData) {
    Engine engine;
    auto script = engine.compile("real x;\nif (\"s\") x = 1;");
    ASSERT_FALSE(script);
    const Norv::Error& error = script.error();
    EXPECT_EQ(error.message, "Condition type is not \"real\".");
    EXPECT_EQ(error.line, 2u);
    // The position is that of the if statement, not of the condition inside it.
    EXPECT_EQ(error.column, 0u);
    EXPECT_TRUE(error.trace.empty());
    // rfind with position 0 tests for a prefix, so what follows the position line in the text is
    // left open.
    EXPECT_EQ(error.text.rfind("Error: Condition type is not \"real\".\n\nLine 2, pos 0:\n", 0), 0u);
}

// A compile that takes the host's text over reports exactly what a copying compile reports,
// gives the text back when it fails, and otherwise keeps it as the script's source, also when
// the budget is too small even for the text.
TEST(ScriptCall, CompileTakingSourceMatchesCompile) {
    Engine engine;
    const char* sources[] = {"real x;\nif (\"s\") x = 1;", "real x; x = 2;", "string s; s = \"\u00e9\" + 1;"};
    // The first budget is ample; the second, 4 bytes, is smaller than each source, so even the
    // valid one fails and takes the error path below.
    for (uint64_t limit : {uint64_t{1} << 30, uint64_t{4}}) {
        for (const char* text : sources) {
            // Made anew for each round, because a successful compile takes the text over.
            std::string source = text;
            auto taken = engine.compileTakingSource(source, limit);
            auto copied = engine.compile(text, limit);
            ASSERT_EQ(bool(taken), bool(copied)) << text;
            if (copied) {
                EXPECT_EQ(taken.value().source(), text);
                EXPECT_EQ(taken.value().disassembly(), copied.value().disassembly());
                continue;
            }
            EXPECT_EQ(source, text);
            EXPECT_EQ(taken.error().text, copied.error().text);
            EXPECT_EQ(taken.error().line, copied.error().line);
            EXPECT_EQ(taken.error().column, copied.error().column);
        }
    }
}

// Columns count characters, not bytes, also where the line holds text of several bytes a
// character before the error.
TEST(ScriptCall, ErrorColumnsCountCharacters) {
    Engine engine;
    struct Case {
        const char* source;
        uint32_t line, column, length;
    };
    // In the first case 32 characters stand before a[9]; counted in bytes it would be 36, since
    // each é takes two and the arrow three. In the last, the error is at the plus sign, column 21,
    // and the ü on the line above has no effect.
    const Case cases[] = {
        {"string s; s = \"héé→\"; real[] a; a[9] = 1;", 1, 32, 1},
        {"x = 1; print_x(\"日本\");\n", 1, 0, 1}, {"real x; print_x(\"日本\");\n", 1, 8, 7},
        {"string a; a = \"ü\";\n  string b; b = \"€€\" + 1;\n", 2, 21, 1},
    };
    engine.addFunction("print_x", [](double) {});
    for (const Case& c : cases) {
        auto script = engine.compile(c.source);
        Norv::Error error;
        // A source may fail to compile or fail only when run, as a[9] on an empty array does; both
        // kinds of error go through the same checks.
        if (script) {
            Instance instance(script.value());
            auto run = instance.run();
            ASSERT_FALSE(run) << c.source;
            error = run.error();
        } else {
            error = script.error();
        }
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_EQ(error.column, c.column) << c.source;
        EXPECT_EQ(error.length, c.length) << c.source;
        // The position written into the text has to agree with the separate fields.
        EXPECT_NE(error.text.find("Line " + std::to_string(c.line) + ", pos " + std::to_string(c.column) + ":"),
                  std::string::npos)
            << error.text;
    }
}

TEST(ScriptCall, RandomNumbersFollowTheInstanceSeed) {
    Engine engine;
    Script script = compiled(engine, "function real draw() { return irandom(0, 1000000); }");
    // The seed belongs to the instance, not the script: every call makes a new instance of the
    // same script and takes its first five numbers.
    auto draws = [&](uint32_t seed) {
        Instance instance(script, {.randomSeed = seed});
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a lambda
        // returning a vector cannot do.
        EXPECT_TRUE(instance.run());
        std::vector<double> values;
        for (int i = 0; i < 5; ++i) values.push_back(instance.call<double>("draw").value());
        return values;
    };
    EXPECT_EQ(draws(42), draws(42));
    EXPECT_NE(draws(42), draws(43));
}

}  // namespace
