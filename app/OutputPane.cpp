#include "app/OutputPane.h"

#include <wx/evtloop.h>

namespace Norv {

OutputPane::OutputPane(wxWindow* parent, wxWindowID id, const wxString& text,
                       const wxPoint& position, const wxSize& size, long style,
                       const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, text, position, size, style, validator, name) {}

void OutputPane::write(const wxString& text) {
    pending += text;
    if (throttle.due()) paint();
}

void OutputPane::flush() {
    if (!pending.empty()) {
        AppendText(pending);
        pending.clear();
    }
    ShowPosition(GetLastPosition());
}

void OutputPane::Clear() {
    pending.clear();
    wxTextCtrl::Clear();
}

// A scrolled text view lays itself out, scrolls and paints in steps that the event loop runs;
// a plain Update() repaints only what is already laid out, which after a scroll is stale. So
// the loop is run here, for the window's own layout and painting events only: clicks and keys
// stay queued, so nothing the user does can start work inside a run.
void OutputPane::paint() {
    flush();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

}  // namespace Norv
