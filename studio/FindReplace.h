#pragma once

#include <wx/fdrepdlg.h>

namespace Norv {

class CodeEditor;

// Find and replace in the editor through the toolkit's dialog; one dialog at a time.
class FindReplace {
public:
    explicit FindReplace(CodeEditor& editor);

    void showFind();
    void showReplace();
    // Finds the last searched text again after the caret, from the top past the end.
    bool findNext();

private:
    void show(int style, const wxString& title);
    void remember(const wxFindDialogEvent& event);
    void onFind(wxFindDialogEvent& event);
    void onReplace(wxFindDialogEvent& event);
    void onReplaceAll(wxFindDialogEvent& event);
    void onClose(wxFindDialogEvent& event);
    int searchFlags() const;
    bool selectionMatches();

    CodeEditor& editor;
    wxFindReplaceData data{wxFR_DOWN};
    wxFindReplaceDialog* dialog = nullptr;
};

}  // namespace Norv
