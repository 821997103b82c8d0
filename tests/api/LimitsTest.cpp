// Limits and cancel through the public API, and that compiling and calling again and again
// keeps nothing behind.
#include "ApiTestSupport.h"
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Norv::Engine;
using Norv::Instance;
using Norv::Script;
using Norv::Testing::compiled;

TEST(Limits, InstructionLimitEndsTheMainCodeAndEachCall) {
    Engine engine;
    Script script = compiled(engine, R"(
        real n;
        n = 0;
        function real spin(real k) { real i; for (i = 0; i < k; i += 1) n += 1; return n; }
        spin(1000);
    )");
    Instance instance(script, {.instructionLimit = 20000});
    ASSERT_TRUE(instance.run());
    EXPECT_EQ(instance.call<double>("spin", 1000.0).value(), 2000);
    auto endless = instance.call<double>("spin", 1e9);
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error().message, "Script timed out.");
    EXPECT_EQ(endless.error().trace, std::vector<std::string>{"spin"});
    // Each call has the whole budget again.
    EXPECT_TRUE(instance.call<double>("spin", 10.0));
}

TEST(Limits, CancelFromAnotherThreadStopsALoop) {
    Engine engine;
    std::atomic<bool> looping{false};
    engine.addFunction("started", [&looping] { looping = true; });
    Instance instance(compiled(engine, R"(
        real ticks;
        ticks = 0;
        function void forever() { started(); while (1) ticks += 1; }
        function real count() { return ticks; }
    )"));
    ASSERT_TRUE(instance.run());
    std::thread canceller([&] {
        while (!looping) std::this_thread::yield();
        instance.cancel();
    });
    auto result = instance.call<void>("forever");
    canceller.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Script cancelled.");
    EXPECT_EQ(result.error().trace, std::vector<std::string>{"forever"});
    EXPECT_EQ(result.error().text.rfind("Error: Script cancelled.\n\nIn local function forever:\nLine ", 0), 0u);
    // The cancel is used up; the globals stayed.
    EXPECT_GT(instance.call<double>("count").value(), 0);
}

// A host function that does long work notes it, and the run stops in the middle of it.
TEST(Limits, LongHostWorkIsCheckedWhileItRuns) {
    Engine engine;
    Instance* running = nullptr;
    bool finished = false;
    engine.addFunction("churn", [&running, &finished] {
        running->cancel();  // a cancel that arrives while the work has just begun
        for (int piece = 0; piece < 1'000'000; ++piece) Norv::noteHostWork(size_t{1} << 20);
        finished = true;
    });
    Instance instance(compiled(engine, "churn();"));
    running = &instance;
    auto result = instance.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Script cancelled.");
    EXPECT_FALSE(finished);
}

TEST(Limits, CompilingCountsAgainstItsMemoryLimit) {
    Engine engine;
    std::string source;
    for (int i = 0; i < 100'000; ++i) source += "{}";
    auto tight = engine.compile(source, uint64_t{1} << 20);
    ASSERT_FALSE(tight);
    EXPECT_EQ(tight.error().message, "Internal exception (std::bad_alloc).");
    EXPECT_TRUE(engine.compile(source));
}

TEST(Limits, CancelBeforeACallStopsItAtItsStart) {
    Engine engine;
    Instance instance(compiled(engine, "function real one() { return 1; }"));
    ASSERT_TRUE(instance.run());
    instance.cancel();
    EXPECT_EQ(instance.call<double>("one").error().message, "Script cancelled.");
    EXPECT_EQ(instance.call<double>("one").value(), 1);
}

TEST(Limits, MemoryBudgetInsideANestedClosure) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real[] keep;
        keep = array_fill(1000, 0);
        function real grow(real rounds) {
            string s;
            s = "0123456789";
            function void twice() { s = s + s; }
            real i;
            for (i = 0; i < rounds; i += 1) twice();
            return string_length(s);
        }
    )"),
                      {.memoryLimitBytes = 4 << 20});
    ASSERT_TRUE(instance.run());
    auto result = instance.call<double>("grow", 40.0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Internal exception (std::bad_alloc).");
    EXPECT_EQ(result.error().trace, (std::vector<std::string>{"grow", "twice"}));
    // What the call held is given back; the globals are still there.
    EXPECT_EQ(instance.call<double>("grow", 5.0).value(), 320);
}

constexpr uint64_t EIGHT_MIB = uint64_t{8} << 20;
const std::vector<double> ONE_MIB_OF_REALS(131072, 1.0);

// Results are dropped after the host has copied them, and given back to the instance's limit.
TEST(Limits, CallResultsAreGivenBack) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        function string megabyte() { return string_repeat("x", 1048576); }
        function real[] reals() { return array_fill(131072, 2); }
    )"),
                      {.memoryLimitBytes = EIGHT_MIB});
    ASSERT_TRUE(instance.run());
    for (int i = 0; i < 60; ++i) {
        auto text = instance.call<std::string>("megabyte");
        ASSERT_TRUE(text) << "call " << i << ": " << text.error().text;
        ASSERT_EQ(text.value().size(), 1u << 20);
        auto reals = instance.call<std::vector<double>>("reals");
        ASSERT_TRUE(reals) << "call " << i << ": " << reals.error().text;
    }
}

// What the host passes counts against the limit as long as the script holds it.
TEST(Limits, HostArgumentsCount) {
    Engine engine;
    Instance instance(compiled(engine, R"(
        real[][] kept;
        function real keep(real[] a) { kept = kept + [a]; return array_size(kept); }
        function void forget() { kept = array_fill(0, [0]); }
        function real length(string s) { return string_length(s); }
    )"),
                      {.memoryLimitBytes = EIGHT_MIB});
    ASSERT_TRUE(instance.run());
    int kept = 0;
    for (int i = 0; i < 64; ++i) {
        auto result = instance.call<double>("keep", ONE_MIB_OF_REALS);
        if (!result) {
            EXPECT_EQ(result.error().message, "Internal exception (std::bad_alloc).");
            break;
        }
        kept = static_cast<int>(result.value());
    }
    EXPECT_GE(kept, 4);
    EXPECT_LT(kept, 8);
    // An argument larger than the room left is refused before the call, and nothing of it stays.
    auto huge = instance.call<double>("length", std::string(EIGHT_MIB, 'x'));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message, "Internal exception (std::bad_alloc).");
    EXPECT_EQ(huge.error().text, "Error: Internal exception (std::bad_alloc).");
    ASSERT_TRUE(instance.call<void>("forget"));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(instance.call<double>("keep", ONE_MIB_OF_REALS));
}

// A host function of one instance calls another: each value counts against the instance that
// holds it, and a failure of the inner call is a Result like any other.
TEST(Limits, CrossInstanceCallsCountAgainstTheCallee) {
    Engine engine;
    Instance* inner = nullptr;
    std::string innerFailure;
    engine.addFunction("relay", [&](const std::vector<double>& values) {
        auto result = inner->call<std::vector<double>>("store", values);
        if (!result) {
            innerFailure = result.error().message;
            return std::vector<double>{};
        }
        return result.value();
    });
    Script script = compiled(engine, R"(
        real[][] kept;
        function real[] store(real[] a) { kept = kept + [a]; return a; }
        function real pass(real[] a) { real[] back; back = relay(a); return array_size(back); }
        function void forget() { kept = array_fill(0, [0]); }
    )");
    Instance outer(script, {.memoryLimitBytes = EIGHT_MIB});
    Instance callee(script, {.memoryLimitBytes = EIGHT_MIB});
    inner = &callee;
    ASSERT_TRUE(outer.run());
    ASSERT_TRUE(callee.run());
    int passed = 0;
    for (int i = 0; i < 64 && innerFailure.empty(); ++i) {
        auto result = outer.call<double>("pass", ONE_MIB_OF_REALS);
        ASSERT_TRUE(result) << "call " << i << ": " << result.error().text;
        passed += result.value() > 0;
    }
    EXPECT_EQ(innerFailure, "Internal exception (std::bad_alloc).");
    EXPECT_GE(passed, 4);
    EXPECT_LT(passed, 8);
    // The outer instance held none of it: it keeps what it is given up to its own limit.
    int keptOuter = 0;
    while (keptOuter < 64 && outer.call<std::vector<double>>("store", ONE_MIB_OF_REALS)) ++keptOuter;
    EXPECT_EQ(keptOuter, passed);
    ASSERT_TRUE(callee.call<void>("forget"));
    ASSERT_TRUE(outer.call<void>("forget"));
    innerFailure.clear();
    EXPECT_EQ(outer.call<double>("pass", ONE_MIB_OF_REALS).value(), 131072);
    EXPECT_EQ(innerFailure, "");
}

TEST(Limits, TimeLimitZeroIsNoneAndNegativeIsRefused) {
    Engine engine;
    Script script = compiled(engine, R"(
        function real spin() { real i; for (i = 0; i < 3000000; i += 1) {} return i; }
        spin();
    )");
    Instance unlimited(script, {.timeLimitSeconds = 0});
    ASSERT_TRUE(unlimited.run());
    EXPECT_EQ(unlimited.call<double>("spin").value(), 3000000);
    Instance negative(script, {.timeLimitSeconds = -1});
    EXPECT_EQ(negative.run().error().message, "The time limit is negative.");
    EXPECT_EQ(negative.run().error().message, "The time limit is negative.");
}

// A stop (here a cancel) raised inside a host function ends the call that is running, whether
// the function lets it pass, drops it, meets it while unwinding, or cannot throw at all; and
// it is used up there, so the next call runs.
TEST(Limits, AStopEndsTheRunningCallWhateverTheHostFunctionDoes) {
    struct NotesWorkWhenDestroyed {
        ~NotesWorkWhenDestroyed() { Norv::noteHostWork(size_t{1} << 30); }
    };
    Engine engine;
    Instance* running = nullptr;
    engine.addFunction("swallow", [&running] {
        running->cancel();
        try {
            Norv::noteHostWork(size_t{1} << 30);
        } catch (...) {
        }
    });
    engine.addFunction("unwind", [&running] {
        running->cancel();
        NotesWorkWhenDestroyed guard;
        throw Norv::ScriptError("Failed on purpose.");
    });
    engine.addFunction("quiet", [&running]() noexcept {
        running->cancel();
        Norv::noteHostWork(size_t{1} << 30);
    });
    Instance instance(compiled(engine, R"(
        real after;
        function real call_swallow() { swallow(); after = 1; return 1; }
        function real call_unwind() { unwind(); after = 2; return 2; }
        function real call_quiet() { quiet(); after = 3; return 3; }
        function real get_after() { return after; }
    )"));
    running = &instance;
    ASSERT_TRUE(instance.run());
    for (const char* name : {"call_swallow", "call_unwind", "call_quiet"}) {
        auto result = instance.call<double>(name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().message, "Script cancelled.") << name;
        EXPECT_EQ(result.error().trace, std::vector<std::string>{name});
        EXPECT_EQ(instance.call<double>("get_after").value(), 0) << name;
    }
}

// Growth of the heap in use, after one round to warm up whatever is made once.
TEST(Limits, RepeatedCompileAndCallKeepsNothing) {
    Engine engine;
    engine.addFunction("host", [](const std::string& s) { return s + "!"; });
    auto cycle = [&engine] {
        auto script = engine.compile(R"(
            string[] names;
            names = ["a", "b"];
            function string f(real x, real[] a) { return host(names[x] + to_string(a)); }
        )");
        ASSERT_TRUE(script);
        Instance instance(script.value());
        ASSERT_TRUE(instance.run());
        EXPECT_EQ(instance.call<std::string>("f", 1.0, std::vector<double>{1, 2}).value(), "b[1,2]!");
        EXPECT_FALSE(instance.call<std::string>("f", 9.0, std::vector<double>{}));
    };
    cycle();
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) cycle();
    size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 16 * 1024) << "heap grew from " << before << " to " << after;
}

}  // namespace
