// Limits and cancel through the public API, and that compiling and calling again and again
// keeps nothing behind.
#include "ApiTestSupport.h"
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <string>
#include <thread>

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
