#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/stc/stc.h>

namespace Norv {

// The studio's script editor: line numbers, the current line, brace matching, indentation
// after "{", comments toggled by line, and the marks that the analysis leaves (colours and
// errors). Its own positions count bytes of UTF-8 text.
class CodeEditor : public wxStyledTextCtrl {
public:
    // The styles a stretch of text can have; the engine's token classes follow Plain in order.
    enum Style : int { Plain, Keyword, Type, Function, Builtin, Variable, Parameter, Number, String, Comment, Operator };

    struct ErrorMark {
        int from = 0;  // bytes
        int to = 0;
        wxString message;
    };

    explicit CodeEditor(wxWindow* parent);

    std::string utf8Text();
    // Replaces the whole text as a fresh document: nothing to undo, and unmodified.
    void loadText(std::string_view utf8);

    // One style byte per byte of the text, as the text was when they were made.
    void applyStyles(std::string styles);
    // Underlines each error and marks its line in the margin, replacing the previous marks.
    void markErrors(const std::vector<ErrorMark>& errors);
    // The message of the error marked at `position`, or empty.
    wxString errorAt(int position) const;
    // The message of the first error marked on `line`, or empty.
    wxString errorOnLine(int line) const;
    // Moves the caret to the next marked error after it, from the top again past the last.
    bool goToNextError();

    void toggleComment();
    // `line` counts from 1.
    void goToLine(int line);
    int fontPoints() const;
    void setFontPoints(int points);

private:
    void setUpStyles();
    void setUpMargins();
    void onUpdateUi(wxStyledTextEvent& event);
    void onCharAdded(wxStyledTextEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void indentNewLine(int line);
    void outdentClosingBrace(int line);
    int nextErrorFrom(int position);

    std::vector<wxString> errorMessages;  // by the error indicator's value less one
};

}  // namespace Norv
