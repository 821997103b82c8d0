#include "app/EditHistory.h"

#include <utility>

namespace Norv {

namespace {

constexpr EditHistory::Clock::duration BURST = std::chrono::seconds(1);
// Each step holds the whole script, so the oldest ones are dropped.
constexpr size_t MAX_STEPS = 200;

}  // namespace

EditHistory::EditHistory(State initial) { steps.push_back(std::move(initial)); }

void EditHistory::record(State now, Clock::time_point when) {
    if (now.text == steps[current].text) return;
    if (mergeable && when - lastChange < BURST && current > 0) {
        steps[current] = std::move(now);
    } else {
        steps.resize(current + 1);  // a new change ends what could be redone
        steps.push_back(std::move(now));
        if (steps.size() > MAX_STEPS) steps.erase(steps.begin());
        current = steps.size() - 1;
    }
    lastChange = when;
    mergeable = true;
}

const EditHistory::State* EditHistory::undo() {
    mergeable = false;
    if (current == 0) return nullptr;
    return &steps[--current];
}

const EditHistory::State* EditHistory::redo() {
    mergeable = false;
    if (current + 1 >= steps.size()) return nullptr;
    return &steps[++current];
}

}  // namespace Norv
