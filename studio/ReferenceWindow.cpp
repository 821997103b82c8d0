/*
 * Shows a read-only text and steps through the places where a query occurs. Searches run on a
 * lower-case copy, whose offsets serve directly as positions in the text control, so the two must
 * stay in step. The control's selection is the only record of where the search stands.
 */
#include "studio/ReferenceWindow.h"

#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>

namespace Norv {

ReferenceWindow::ReferenceWindow(wxWindow* parent, const wxString& content, const wxFont& font)
    : wxFrame(parent, wxID_ANY, "Norv reference", wxDefaultPosition, wxDefaultSize) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    search = new wxSearchCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER);
    search->SetDescriptiveText("Search the reference");
    // wxTE_NOHIDESEL keeps the match highlighted while the focus is in the search box.
    text = new wxTextCtrl(this, wxID_ANY, content, wxDefaultPosition, wxSize(520, 520),
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_NOHIDESEL);
    text->SetFont(font);
    text->SetInsertionPoint(0);
    folded = content.Lower();
    sizer->Add(search, 0, wxEXPAND | wxALL, 4);
    sizer->Add(text, 1, wxEXPAND, 0);
    SetSizerAndFit(sizer);
    search->Bind(wxEVT_TEXT, &ReferenceWindow::onSearchText, this);
    search->Bind(wxEVT_TEXT_ENTER, &ReferenceWindow::onSearchEnter, this);
    search->Bind(wxEVT_SEARCH, &ReferenceWindow::onSearchEnter, this);
    search->SetFocus();
}

bool ReferenceWindow::findNext(const wxString& query, bool fromSelectionStart) {
    if (query.empty()) return false;
    const wxString needle = query.Lower();
    long from = 0, to = 0;
    text->GetSelection(&from, &to);
    // With "ab" selected at 10 to 12, starting from 10 lets a longer query "abc" match in the same
    // place, while starting from 12 moves on.
    const size_t start = size_t(fromSelectionStart ? from : to);
    size_t found = folded.find(needle, start);
    // The second pass covers the whole text, so a sole match is found again.
    if (found == wxString::npos) found = folded.find(needle);
    if (found == wxString::npos) return false;
    const long end = long(found + needle.length());
    text->SetSelection(long(found), end);
    text->ShowPosition(end);
    return true;
}

// Typing refines the match in place rather than moving past it.
void ReferenceWindow::onSearchText(wxCommandEvent&) {
    // An emptied box also finds nothing, but that is no failed search and stays silent.
    if (!findNext(search->GetValue(), true) && !search->GetValue().empty()) wxBell();
}

void ReferenceWindow::onSearchEnter(wxCommandEvent&) {
    if (!findNext(search->GetValue(), false)) wxBell();
}

}  // namespace Norv
