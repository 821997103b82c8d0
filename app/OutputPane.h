#pragma once

#include "app/PaintThrottle.h"

#include <wx/textctrl.h>

namespace Norv {

// The read-only pane that shows what a script prints, painted while the script still runs.
// Text written during a run is collected and handed to the control once per frame: each
// hand-over costs the toolkit far more than the text itself.
class OutputPane : public wxTextCtrl {
public:
    OutputPane(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
               const wxSize& size, long style, const wxValidator& validator, const wxString& name);

    // Appends text at the end; it is on screen within a frame.
    void write(const wxString& text);
    // Hands all text written so far to the control, shown at its end, without painting: the
    // event loop paints it once the run is over.
    void flush();
    // Hands all text over and paints the pane now. Runs the event loop for the window's own
    // events, so only call it while an InputBlocker::Run holds the user's input back.
    void paint();
    // Empties the pane and drops the text not yet handed over.
    void Clear() override;

private:
    wxString pending;
    PaintThrottle throttle;
};

}  // namespace Norv
