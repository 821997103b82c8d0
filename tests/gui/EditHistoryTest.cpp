/*
 * Checks the undo history against hand-made times, so that no test has to wait for a pause. Each
 * test gives the history a first state, records texts with caret positions at offsets from T0, and
 * then walks through the steps with undo and redo, which return the state reached, or null when
 * there is none in that direction.
 */
#include "app/EditHistory.h"

#include <gtest/gtest.h>

namespace Norv {

namespace {

using namespace std::chrono_literals;
using State = EditHistory::State;

const EditHistory::Clock::time_point T0{};

wxString textOf(const State* state) { return state ? state->text : wxString("<none>"); }

TEST(EditHistoryTest, TypingInOneBurstIsOneStepAndAPauseStartsAnother) {
    EditHistory history({"", 0});
    history.record({"a", 1}, T0);
    history.record({"ab", 2}, T0 + 300ms);
    history.record({"abc", 3}, T0 + 600ms);
    // This comes 2.4 s after the previous change, while the gaps before were 300 ms, so it starts
    // a second step.
    history.record({"abc d", 5}, T0 + 3s);
    EXPECT_EQ(textOf(history.undo()), "abc");
    EXPECT_EQ(textOf(history.undo()), "");
    EXPECT_EQ(history.undo(), nullptr);
    EXPECT_EQ(textOf(history.redo()), "abc");
    EXPECT_EQ(textOf(history.redo()), "abc d");
    EXPECT_EQ(history.redo(), nullptr);
}

TEST(EditHistoryTest, ABrokenStepStandsAloneEvenInABurst) {
    EditHistory history({"script", 0});
    history.record({"script!", 7}, T0);
    history.breakStep();
    history.record({"", 0}, T0 + 10ms);  // the clear
    history.breakStep();
    history.record({"x", 1}, T0 + 20ms);
    EXPECT_EQ(textOf(history.undo()), "");
    const State* beforeClear = history.undo();
    ASSERT_NE(beforeClear, nullptr);
    EXPECT_EQ(beforeClear->text, "script!");
    EXPECT_EQ(beforeClear->caret, 7);
}

TEST(EditHistoryTest, AChangeAfterUndoEndsWhatCouldBeRedone) {
    EditHistory history({"one", 0});
    history.record({"two", 0}, T0);
    EXPECT_EQ(textOf(history.undo()), "one");
    history.record({"three", 0}, T0 + 10ms);
    EXPECT_EQ(history.redo(), nullptr);
    // Had "three" been merged into the state it followed, there would be no "one" to go back to.
    EXPECT_EQ(textOf(history.undo()), "one");
}

TEST(EditHistoryTest, AnUnchangedTextRecordsNothing) {
    EditHistory history({"same", 0});
    // The caret differs but the text does not, and that must not make a step.
    history.record({"same", 2}, T0);
    EXPECT_EQ(history.undo(), nullptr);
}

}  // namespace

}  // namespace Norv
