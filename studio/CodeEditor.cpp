#include "studio/CodeEditor.h"

#include <algorithm>
#include <string_view>

namespace Norv {

namespace {

constexpr int BASE_POINTS = 10;
constexpr int INDENT = 4;
constexpr int NUMBER_MARGIN = 0;
constexpr int ERROR_MARGIN = 1;
constexpr int ERROR_MARKER = 0;
constexpr int ERROR_INDICATOR = 8;  // the first indicator that no lexer uses
constexpr int MATCHED_BRACE = wxSTC_STYLE_BRACELIGHT;
const wxColour ERROR_COLOUR(220, 30, 30);
const wxColour CURRENT_LINE(244, 246, 252);

struct StyleColour {
    CodeEditor::Style style;
    wxColour colour;
    bool bold = false;
    bool italic = false;
};

const StyleColour STYLE_COLOURS[] = {
    {CodeEditor::Keyword, wxColour(0, 0, 180), true},
    {CodeEditor::Type, wxColour(0, 120, 140), true},
    {CodeEditor::Function, wxColour(120, 70, 0)},
    {CodeEditor::Builtin, wxColour(130, 30, 160)},
    {CodeEditor::Variable, wxColour(20, 20, 20)},
    {CodeEditor::Parameter, wxColour(40, 90, 40)},
    {CodeEditor::Number, wxColour(190, 90, 0)},
    {CodeEditor::String, wxColour(160, 30, 30)},
    {CodeEditor::Comment, wxColour(120, 120, 120), false, true},
    {CodeEditor::Operator, wxColour(70, 70, 70)},
};

bool isBrace(int character) { return character > 0 && std::string_view("(){}[]").find(char(character)) != std::string_view::npos; }

}  // namespace

CodeEditor::CodeEditor(wxWindow* parent) : wxStyledTextCtrl(parent, wxID_ANY) {
    SetLexer(wxSTC_LEX_CONTAINER);  // colours come from the analysis, not from a lexer
    SetCodePage(wxSTC_CP_UTF8);
    SetEOLMode(wxSTC_EOL_LF);
    SetTabWidth(INDENT);
    SetIndent(INDENT);
    SetUseTabs(false);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    SetCaretLineVisible(true);
    SetCaretLineBackground(CURRENT_LINE);
    SetMouseDwellTime(500);
    SetScrollWidth(1);  // grows with the longest line shown
    SetScrollWidthTracking(true);
    setUpStyles();
    setUpMargins();
    Bind(wxEVT_STC_UPDATEUI, &CodeEditor::onUpdateUi, this);
    Bind(wxEVT_STC_CHARADDED, &CodeEditor::onCharAdded, this);
    Bind(wxEVT_KEY_DOWN, &CodeEditor::onKeyDown, this);
}

// The toolkit cannot take Ctrl+/ as a menu shortcut, so the editor answers it itself.
void CodeEditor::onKeyDown(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == '/') return toggleComment();
    event.Skip();
}

void CodeEditor::setUpStyles() {
    const wxFont font(BASE_POINTS, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                      false, "Liberation Mono");
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleClearAll();
    for (const StyleColour& entry : STYLE_COLOURS) {
        StyleSetForeground(entry.style, entry.colour);
        StyleSetBold(entry.style, entry.bold);
        StyleSetItalic(entry.style, entry.italic);
    }
    StyleSetBackground(MATCHED_BRACE, wxColour(200, 230, 255));
    StyleSetBold(MATCHED_BRACE, true);
    StyleSetForeground(wxSTC_STYLE_BRACEBAD, ERROR_COLOUR);
    StyleSetBold(wxSTC_STYLE_BRACEBAD, true);
    IndicatorSetStyle(ERROR_INDICATOR, wxSTC_INDIC_SQUIGGLE);
    IndicatorSetForeground(ERROR_INDICATOR, ERROR_COLOUR);
}

void CodeEditor::setUpMargins() {
    SetMarginType(NUMBER_MARGIN, wxSTC_MARGIN_NUMBER);
    SetMarginWidth(NUMBER_MARGIN, TextWidth(wxSTC_STYLE_LINENUMBER, "_99999"));
    SetMarginType(ERROR_MARGIN, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(ERROR_MARGIN, 1 << ERROR_MARKER);
    SetMarginWidth(ERROR_MARGIN, 14);
    MarkerDefine(ERROR_MARKER, wxSTC_MARK_CIRCLE, ERROR_COLOUR, ERROR_COLOUR);
}

std::string CodeEditor::utf8Text() {
    const wxCharBuffer text = GetTextRaw();
    return std::string(text.data(), size_t(GetLength()));
}

void CodeEditor::loadText(std::string_view utf8) {
    ClearAll();
    AddTextRaw(utf8.data(), int(utf8.size()));
    EmptyUndoBuffer();
    SetSavePoint();
    GotoPos(0);
}

void CodeEditor::applyStyles(std::string styles) {
    if (int(styles.size()) != GetLength()) return;  // made for another text
    StartStyling(0);
    SetStyleBytes(int(styles.size()), styles.data());
}

// Each error's indicator value is its message's index plus one, so the message goes with the
// underline when the text around it changes.
void CodeEditor::markErrors(const std::vector<ErrorMark>& errors) {
    SetIndicatorCurrent(ERROR_INDICATOR);
    IndicatorClearRange(0, GetLength());
    MarkerDeleteAll(ERROR_MARKER);
    errorMessages.clear();
    for (const ErrorMark& error : errors) {
        errorMessages.push_back(error.message);
        // An error at the end of the text covers nothing; the character before it is marked.
        int from = std::min(error.from, GetLength());
        int to = std::min(std::max(error.to, from), GetLength());
        if (from == to) {
            if (to < GetLength()) to = PositionAfter(to);
            else from = PositionBefore(from);
        }
        SetIndicatorValue(int(errorMessages.size()));
        IndicatorFillRange(from, to - from);
        MarkerAdd(LineFromPosition(from), ERROR_MARKER);
    }
}

wxString CodeEditor::errorAt(int position) const {
    auto* self = const_cast<CodeEditor*>(this);  // the control's queries are not const
    const int value = self->IndicatorValueAt(ERROR_INDICATOR, position);
    if (value <= 0 || size_t(value) > errorMessages.size()) return {};
    return errorMessages[size_t(value) - 1];
}

wxString CodeEditor::errorOnLine(int line) const {
    auto* self = const_cast<CodeEditor*>(this);
    const int end = self->GetLineEndPosition(line);
    // From run to run of the indicator, not character by character: a line can be long.
    for (int position = self->PositionFromLine(line); position < end;) {
        wxString message = errorAt(position);
        if (!message.empty()) return message;
        const int next = self->IndicatorEnd(ERROR_INDICATOR, position);
        if (next <= position) break;
        position = next;
    }
    return {};
}

// The start of the first error run after `position`, or -1.
int CodeEditor::nextErrorFrom(int position) {
    const int length = GetLength();
    if (IndicatorValueAt(ERROR_INDICATOR, position) != 0) position = IndicatorEnd(ERROR_INDICATOR, position);
    if (position < length && IndicatorValueAt(ERROR_INDICATOR, position) == 0)
        position = IndicatorEnd(ERROR_INDICATOR, position);
    return position < length && IndicatorValueAt(ERROR_INDICATOR, position) != 0 ? position : -1;
}

bool CodeEditor::goToNextError() {
    int next = nextErrorFrom(GetCurrentPos());
    if (next < 0) next = IndicatorValueAt(ERROR_INDICATOR, 0) != 0 ? 0 : nextErrorFrom(0);
    if (next < 0) return false;
    GotoPos(next);
    EnsureCaretVisible();
    return true;
}

void CodeEditor::toggleComment() {
    const bool selected = GetSelectionStart() != GetSelectionEnd();
    const int first = LineFromPosition(GetSelectionStart());
    int last = LineFromPosition(GetSelectionEnd());
    // A selection ending at the start of a line does not take that line in.
    if (last > first && GetSelectionEnd() == PositionFromLine(last)) --last;
    bool allCommented = true;
    int column = INT32_MAX;
    for (int line = first; line <= last; ++line) {
        const wxString text = GetLine(line).Strip(wxString::both);
        if (text.empty()) continue;
        allCommented = allCommented && text.StartsWith("//");
        column = std::min(column, GetLineIndentation(line));
    }
    if (column == INT32_MAX) return;
    BeginUndoAction();
    for (int line = last; line >= first; --line) {
        if (GetLine(line).Strip(wxString::both).empty()) continue;
        const int start = GetLineIndentPosition(line);
        if (allCommented) {
            const int length = GetCharAt(start + 2) == ' ' ? 3 : 2;
            DeleteRange(start, length);
        } else {
            InsertText(FindColumn(line, column), "// ");
        }
    }
    EndUndoAction();
    // The lines stay selected, so that the same keys toggle them back.
    if (selected) SetSelection(PositionFromLine(first), PositionFromLine(last + 1));
}

void CodeEditor::goToLine(int line) {
    const int target = std::clamp(line, 1, GetLineCount()) - 1;
    GotoLine(target);
    VerticalCentreCaret();
}

int CodeEditor::fontPoints() const { return BASE_POINTS + GetZoom(); }

void CodeEditor::setFontPoints(int points) { SetZoom(std::clamp(points - BASE_POINTS, -8, 30)); }

void CodeEditor::onUpdateUi(wxStyledTextEvent& event) {
    event.Skip();
    int caret = GetCurrentPos();
    if (caret > 0 && isBrace(GetCharAt(caret - 1))) --caret;
    else if (!isBrace(GetCharAt(caret))) return BraceHighlight(wxSTC_INVALID_POSITION, wxSTC_INVALID_POSITION);
    const int match = BraceMatch(caret);
    if (match == wxSTC_INVALID_POSITION) BraceBadLight(caret);
    else BraceHighlight(caret, match);
}

void CodeEditor::onCharAdded(wxStyledTextEvent& event) {
    event.Skip();
    const int line = GetCurrentLine();
    if (event.GetKey() == '\n') indentNewLine(line);
    else if (event.GetKey() == '}') outdentClosingBrace(line);
}

// A new line starts where the line above started, one step further in after an opening brace.
void CodeEditor::indentNewLine(int line) {
    if (line == 0) return;
    const wxString above = GetLine(line - 1).Strip(wxString::both);
    int indent = GetLineIndentation(line - 1);
    if (above.EndsWith("{")) indent += INDENT;
    SetLineIndentation(line, indent);
    GotoPos(GetLineIndentPosition(line));
}

// A "}" typed as the first thing on its line lines up with the line of its "{".
void CodeEditor::outdentClosingBrace(int line) {
    const int brace = GetCurrentPos() - 1;
    if (GetLineIndentPosition(line) != brace) return;
    const int open = BraceMatch(brace);
    if (open == wxSTC_INVALID_POSITION) return;
    SetLineIndentation(line, GetLineIndentation(LineFromPosition(open)));
    GotoPos(GetLineIndentPosition(line) + 1);
}

}  // namespace Norv
