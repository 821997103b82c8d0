#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include <wx/string.h>

namespace Norv {

// The editor's undo and redo, as whole-text snapshots. Changes less than a second apart form
// one step, so an undo takes back a burst of typing rather than one letter.
class EditHistory {
public:
    using Clock = std::chrono::steady_clock;

    struct State {
        wxString text;
        long caret = 0;
    };

    explicit EditHistory(State initial);

    // Records the text as it is after a change made at `when`.
    void record(State now, Clock::time_point when);
    // Makes the next change a step of its own, even in the middle of a burst.
    void breakStep() { mergeable = false; }
    // The state to go back or forward to, or null when there is none.
    const State* undo();
    const State* redo();

private:
    std::vector<State> steps;
    size_t current = 0;
    Clock::time_point lastChange;
    bool mergeable = false;
};

}  // namespace Norv
