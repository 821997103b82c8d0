/*
 * Drives ScriptRunner as a window would: start a script, poll takeOutput while it runs, and learn
 * of its end through a callback. The fixture turns that callback into a future, so a test can wait
 * with a time limit. An empty error means the script ran to its end; a stopped run ends with an
 * error of its own.
 */
#include "studio/ScriptRunner.h"

#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

namespace Norv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ScriptRunnerTest : public testing::Test {
protected:
    // Starts `source` and gives the run's end as a future.
    std::future<std::optional<Error>> start(const std::string& source) {
        // The callback shares ownership of the promise, which therefore outlives this function;
        // capturing a std::promise directly would also make the callback impossible to copy.
        auto promise = std::make_shared<std::promise<std::optional<Error>>>();
        auto ended = promise->get_future();
        EXPECT_TRUE(runner.start(source, [promise](std::optional<Error> error) { promise->set_value(error); }));
        return ended;
    }

    // Everything the run writes, until it ends.
    std::string outputUntilEnd(std::future<std::optional<Error>>& ended, std::optional<Error>& error) {
        // Output is drained every 5 ms, since a run whose output nobody takes may pause and never
        // end. The last takeOutput, after wait(), collects what was written since the final poll.
        std::string output;
        while (ended.wait_for(5ms) != std::future_status::ready) output += runner.takeOutput();
        error = ended.get();
        runner.wait();
        return output + runner.takeOutput();
    }

    // Declared before the runner that refers to it, so it is built first and destroyed last.
    Engine engine;
    ScriptRunner runner{engine};
};

TEST_F(ScriptRunnerTest, WritesTheOutputBetweenTheDemosTimingLines) {
    auto ended = start("real i;\nfor(i = 1; i <= 3; i += 1) print(to_string(i));\n");
    std::optional<Error> error;
    const std::string output = outputUntilEnd(ended, error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(std::regex_match(output, std::regex("Parsed in [0-9]+ ms\\.\n\n1\n2\n3\n\nExecuted in [0-9]+ ms\\.\n")))
        << output;
    EXPECT_FALSE(runner.running());
}

TEST_F(ScriptRunnerTest, ReportsErrorsWithTheirPlace) {
    // Lines count from 1 and columns from 0: in "x = ;" the semicolon is at column 4, and in the
    // third line of the other script the "[" is at column 17.
    const struct {
        const char* source;
        const char* output;
        const char* message;
        uint32_t line, column;
    } cases[] = {
        {"real x;\nx = ;\n", "", "Unexpected semicolon.", 2, 4},
        {"print(\"before\");\nreal[] a;\nprint(to_string(a[3]));\n", "before\n", "Index out of bounds.", 3, 17},
    };
    for (const auto& c : cases) {
        auto ended = start(c.source);
        std::optional<Error> error;
        const std::string output = outputUntilEnd(ended, error);
        ASSERT_TRUE(error) << c.source;
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
        // The closing timing line belongs to successful runs only.
        EXPECT_EQ(output.find("Executed in"), std::string::npos);
    }
}

TEST_F(ScriptRunnerTest, StopCancelsAnEndlessLoopAtOnce) {
    auto ended = start("print(\"started\");\nwhile(1) {}\n");
    // Seeing the first line proves that the script is past compiling, so the stop below reaches a
    // running loop.
    std::string output;
    while (output.find("started") == std::string::npos) output += runner.takeOutput();
    EXPECT_TRUE(runner.running());
    EXPECT_FALSE(runner.start("print(\"second\");", [](std::optional<Error>) {})) << "one run at a time";
    const auto stopped = Clock::now();
    runner.stop();
    ASSERT_EQ(ended.wait_for(2s), std::future_status::ready);
    EXPECT_LT(Clock::now() - stopped, 900ms);
    const std::optional<Error> error = ended.get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Script cancelled.");
}

// A script printing without end, with nobody taking its output, waits for the window instead
// of filling memory, and a stop still ends it.
TEST_F(ScriptRunnerTest, AFloodOfOutputWaitsForTheWindowAndStillStops) {
    auto ended = start("while(1) print(\"flood flood flood flood flood flood flood flood\");\n");
    // Gives the script time to fill whatever it may buffer; the bound below is 5 * 1048576 =
    // 5242880 bytes.
    std::this_thread::sleep_for(300ms);
    const std::string taken = runner.takeOutput();
    EXPECT_LE(taken.size(), size_t{5} << 20);
    runner.stop();
    ASSERT_EQ(ended.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(ended.get()->message, "Script cancelled.");
}

TEST_F(ScriptRunnerTest, AStopBeforeTheRunStartsCancelsIt) {
    auto ended = start("real x;\nwhile(1) {}\n");
    // Whichever phase the stop meets, the run must end with the same message.
    runner.stop();  // possibly still compiling
    ASSERT_EQ(ended.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(ended.get()->message, "Script cancelled.");
    // The future becomes ready inside the callback, when the run may not be fully over, and a
    // start during a run is refused.
    runner.wait();
    auto next = start("print(\"again\");\n");
    std::optional<Error> error;
    EXPECT_NE(outputUntilEnd(next, error).find("again\n"), std::string::npos);
    EXPECT_FALSE(error) << "a stop reaches only the run it was meant for";
}

}  // namespace
}  // namespace Norv
