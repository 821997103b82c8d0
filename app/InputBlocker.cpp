#include "app/InputBlocker.h"

#include <wx/event.h>
#include <wx/utils.h>

namespace Norv {

namespace {

// Keys, mouse buttons, the wheel and pointer moves; not the command events that controls
// send about themselves (text changes), which the program's own changes cause.
bool isUserInput(const wxEvent& event) {
    return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT && !event.IsCommandEvent();
}

}  // namespace

InputBlocker::InputBlocker() { wxEvtHandler::AddFilter(this); }

InputBlocker::~InputBlocker() { wxEvtHandler::RemoveFilter(this); }

// The loop goes idle only once every queued native event has been handled, so the first idle
// event after a run marks the end of the input made during it.
int InputBlocker::FilterEvent(wxEvent& event) {
    if (state == State::Open) return Event_Skip;
    if (state == State::Draining && event.GetEventType() == wxEVT_IDLE) {
        state = State::Open;
        return Event_Skip;
    }
    return isUserInput(event) ? Event_Processed : Event_Skip;
}

InputBlocker::Run::Run(InputBlocker& blocker_) : blocker(blocker_) {
    wxBeginBusyCursor();
    blocker.state = State::Blocking;
}

InputBlocker::Run::~Run() {
    blocker.state = State::Draining;
    wxEndBusyCursor();
}

}  // namespace Norv
