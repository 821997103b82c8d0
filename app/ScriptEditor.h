#pragma once

#include "app/EditHistory.h"

#include <wx/textctrl.h>

namespace Norv {

// The script editor: a text control with undo (Ctrl+Z) and redo (Ctrl+Y, Ctrl+Shift+Z), and
// a highlight for the stretch of an error.
class ScriptEditor : public wxTextCtrl {
public:
    ScriptEditor(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                 const wxSize& size, long style, const wxValidator& validator, const wxString& name);

    // Clearing is one step of its own, so one undo brings the whole script back.
    void Clear() override;

    // Highlights [from, to) and puts the caret at `from`, scrolled into view with a line of
    // context. Unlike a selection, the highlight is not replaced by the next key typed; it
    // goes with the next change of the text.
    void markError(long from, long to);
    void unmarkError();

private:
    void onText(wxCommandEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void restore(const EditHistory::State* state);
    void showWithContext(long position);

    EditHistory history;
    bool marked = false;
};

}  // namespace Norv
