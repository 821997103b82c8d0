#pragma once

#include <wx/eventfilter.h>

namespace Norv {

// Swallows the user's keys and clicks while a script runs, and those still queued when it
// ends, which would otherwise act afterwards (a second Execute, a Clear output wiping the
// results). It watches every event of the application from construction to destruction.
class InputBlocker : public wxEventFilter {
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    int FilterEvent(wxEvent& event) override;

    // Blocks input for its lifetime, with a busy cursor; input queued when it ends is
    // swallowed too, up to the moment the event loop next runs dry.
    class Run {
    public:
        explicit Run(InputBlocker& blocker);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        InputBlocker& blocker;
    };

private:
    enum class State { Open, Blocking, Draining };
    State state = State::Open;
};

}  // namespace Norv
