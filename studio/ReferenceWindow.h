#pragma once

#include <functional>

#include <wx/frame.h>

class wxSearchCtrl;
class wxTextCtrl;
class wxCommandEvent;

namespace Norv {

// The language reference (every operator, function and constant, as the demo's reference
// window shows it) with a search box: Enter, or typing, moves to the next line that contains
// the text, ignoring case, from the top again past the end.
class ReferenceWindow : public wxFrame {
public:
    ReferenceWindow(wxWindow* parent, const wxString& text, const wxFont& font);

    // Selects the next occurrence of `query` after the selection; false when there is none.
    bool findNext(const wxString& query, bool fromSelectionStart);

    wxSearchCtrl& searchBox() const { return *search; }
    wxTextCtrl& textView() const { return *text; }

private:
    void onSearchText(wxCommandEvent& event);
    void onSearchEnter(wxCommandEvent& event);

    wxSearchCtrl* search = nullptr;
    wxTextCtrl* text = nullptr;
    wxString folded;  // the text in lower case, searched instead of it
};

}  // namespace Norv
