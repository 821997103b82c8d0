/*
 * Runs find and replace on the editor's text through a dialog whose events are handled here. The
 * find and replace events first copy the dialog's texts and options into one shared record, and
 * searches read only that record, so a search can be repeated with no dialog open. A search sets
 * flags and a target range in the editor and turns the match into the selection, from which the
 * next search starts.
 */
#include "studio/FindReplace.h"

#include "studio/CodeEditor.h"

namespace Norv {

FindReplace::FindReplace(CodeEditor& editor_) : editor(editor_) {}

void FindReplace::showFind() { show(0, "Find"); }

void FindReplace::showReplace() { show(wxFR_REPLACEDIALOG, "Replace"); }

void FindReplace::show(int style, const wxString& title) {
    if (dialog) dialog->Destroy();
    // Selected text becomes the search text; with nothing selected, the previous one stays.
    if (editor.GetSelectionStart() != editor.GetSelectionEnd()) data.SetFindString(editor.GetSelectedText());
    dialog = new wxFindReplaceDialog(&editor, &data, title, style);
    dialog->Bind(wxEVT_FIND, &FindReplace::onFind, this);
    dialog->Bind(wxEVT_FIND_NEXT, &FindReplace::onFind, this);
    dialog->Bind(wxEVT_FIND_REPLACE, &FindReplace::onReplace, this);
    dialog->Bind(wxEVT_FIND_REPLACE_ALL, &FindReplace::onReplaceAll, this);
    dialog->Bind(wxEVT_FIND_CLOSE, &FindReplace::onClose, this);
    dialog->Show();
}

int FindReplace::searchFlags() const {
    int flags = 0;
    if (data.GetFlags() & wxFR_MATCHCASE) flags |= wxSTC_FIND_MATCHCASE;
    if (data.GetFlags() & wxFR_WHOLEWORD) flags |= wxSTC_FIND_WHOLEWORD;
    return flags;
}

bool FindReplace::findNext() {
    const wxString text = data.GetFindString();
    if (text.empty()) return false;
    const bool down = data.GetFlags() & wxFR_DOWN;
    const int length = editor.GetLength();
    // Starting at the far side of the selection keeps the match just found from being found again.
    // Upwards, the target's start lies behind its end, which makes the control search backwards:
    // from 40 it covers 40 to 0, then the text's end to 40.
    const int caret = down ? editor.GetSelectionEnd() : editor.GetSelectionStart();
    editor.SetSearchFlags(searchFlags());
    // Search on from the caret, then wrap around to the other end.
    editor.SetTargetRange(caret, down ? length : 0);
    int found = editor.SearchInTarget(text);
    if (found < 0) {
        editor.SetTargetRange(down ? 0 : length, caret);
        found = editor.SearchInTarget(text);
    }
    if (found < 0) return false;
    editor.SetSelection(editor.GetTargetStart(), editor.GetTargetEnd());
    editor.EnsureCaretVisible();
    return true;
}

// The dialog's last texts and options, kept for F3 and the next dialog.
void FindReplace::remember(const wxFindDialogEvent& event) {
    data.SetFindString(event.GetFindString());
    data.SetReplaceString(event.GetReplaceString());
    data.SetFlags(event.GetFlags());
}

void FindReplace::onFind(wxFindDialogEvent& event) {
    remember(event);
    if (!findNext()) wxBell();
}

// Searches inside the selection alone and requires the match to fill it: with "cats" selected, a
// search for "cat" ends one byte short and does not count.
bool FindReplace::selectionMatches() {
    const int from = editor.GetSelectionStart(), to = editor.GetSelectionEnd();
    if (from == to) return false;
    editor.SetSearchFlags(searchFlags());
    editor.SetTargetRange(from, to);
    return editor.SearchInTarget(data.GetFindString()) == from && editor.GetTargetEnd() == to;
}

// Replaces the selected match, if the selection is one, and selects the next.
void FindReplace::onReplace(wxFindDialogEvent& event) {
    remember(event);
    if (selectionMatches()) {
        editor.SetTargetRange(editor.GetSelectionStart(), editor.GetSelectionEnd());
        editor.ReplaceTarget(data.GetReplaceString());
        // An empty selection behind the new text lets a downward search go on after it.
        editor.SetSelection(editor.GetTargetEnd(), editor.GetTargetEnd());
    }
    if (!findNext()) wxBell();
}

void FindReplace::onReplaceAll(wxFindDialogEvent& event) {
    remember(event);
    const wxString text = data.GetFindString();
    if (text.empty()) return;
    editor.SetSearchFlags(searchFlags());
    // Groups all the replacements into a single undo step.
    editor.BeginUndoAction();
    int from = 0;
    while (true) {
        // The length is read anew since each replacement can change it. Replacing "a" with "aa" in
        // "aba" searches from 0, 2 and 5, and ends with "aabaa".
        editor.SetTargetRange(from, editor.GetLength());
        if (editor.SearchInTarget(text) < 0) break;
        editor.ReplaceTarget(data.GetReplaceString());
        from = editor.GetTargetEnd();  // past the replacement, which may contain the text again
    }
    editor.EndUndoAction();
}

void FindReplace::onClose(wxFindDialogEvent&) {
    dialog->Destroy();
    // Cleared so that the next show() does not destroy this dialog a second time.
    dialog = nullptr;
}

}  // namespace Norv
