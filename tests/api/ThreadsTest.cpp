// The threading rules of the public API, run under ThreadSanitizer by the test command: one
// engine and its compiled scripts shared by several threads, each with instances of its own,
// and cancels arriving from other threads.
#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Norv::Engine;
using Norv::Instance;
using Norv::Script;

constexpr int THREADS = 4;
constexpr int RUNS_PER_THREAD = 40;

// The digits are random but the length of the result is not: for n = 50, i % 3 picks "alpha" and
// "beta" 17 times each and "" 16 times, so tag gets 17 * 5 + 17 * 4 + 50 digits = 203 characters.
constexpr const char* SHARED_SCRIPT = R"(
    string[] words; real[][] grid; real[] empty;
    words = ["alpha", "beta", ""];
    grid = array_fill(3, array_fill(3, 0));
    function string work(real n) {
        string s;
        real i;
        for (i = 0; i < n; i += 1) {
            s = s + words[i % 3] + to_string(irandom(0, 9));
            grid[i % 3][0] = grid[i % 3][0] + 1;
            empty = array_resize(empty, 0);
        }
        return tag(string_upper(s));
    }
)";

TEST(Threads, SharedEngineAndScriptOnSeveralThreads) {
    Engine engine;
    std::atomic<int> tagged{0};
    // Scripts call this from several threads at once, so the count they share is atomic.
    engine.addFunction("tag", [&tagged](std::string_view s) {
        ++tagged;
        return std::to_string(s.size());
    });
    auto shared = engine.compile(SHARED_SCRIPT);
    // Checked before a thread exists, because an early return past a joinable std::thread would
    // end the process.
    ASSERT_TRUE(shared) << shared.error().text;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int run = 0; run < RUNS_PER_THREAD; ++run) {
                // Half the runs compile their own script with the shared engine.
                auto own = run % 2 ? engine.compile(SHARED_SCRIPT) : shared;
                // Seeds differ for each pair of thread and run, since run stays below 1000.
                Instance instance(own.value(), {.randomSeed = static_cast<uint32_t>(t * 1000 + run)});
                // Must come before the call: the script's top-level code fills words and grid,
                // which work reads.
                auto result = instance.run();
                auto text = instance.call<std::string>("work", 50.0);
                if (!result || !text || text.value() != "203") ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Each run calls work once and work calls tag once, which makes 4 * 40 = 160.
    EXPECT_EQ(tagged, THREADS * RUNS_PER_THREAD);
}

TEST(Threads, CancelsFromOtherThreads) {
    Engine engine;
    std::atomic<int> started{0};
    engine.addFunction("started", [&started] { ++started; });
    // spin reports its start and then loops without an end of its own, so the call returns only
    // when something stops it.
    auto script = engine.compile("function void spin() { started(); string s; while (1) s = to_string(1); }");
    ASSERT_TRUE(script);
    std::vector<std::unique_ptr<Instance>> instances;
    for (int t = 0; t < THREADS; ++t) {
        instances.push_back(std::make_unique<Instance>(script.value()));
        ASSERT_TRUE(instances.back()->run());
    }
    std::atomic<int> cancelled{0};
    std::vector<std::thread> runners;
    // The lambda refers to the vector's element, which stays in place because the vector is not
    // changed again.
    for (auto& instance : instances)
        runners.emplace_back([&cancelled, &instance] {
            auto result = instance->call<void>("spin");
            if (!result && result.error().message == "Script cancelled.") ++cancelled;
        });
    while (started < THREADS) std::this_thread::yield();
    // The loop above has waited for four calls of started, so by now each runner is inside spin.
    std::thread canceller([&instances] {
        for (auto& instance : instances) instance->cancel();
    });
    canceller.join();
    for (std::thread& runner : runners) runner.join();
    EXPECT_EQ(cancelled, THREADS);
}

}  // namespace
