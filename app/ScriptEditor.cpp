#include "app/ScriptEditor.h"

#include <algorithm>

namespace Norv {

namespace {

const wxColour ERROR_BACKGROUND(255, 200, 200);

bool isUndo(const wxKeyEvent& event) {
    return event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'Z';
}

bool isRedo(const wxKeyEvent& event) {
    const int modifiers = event.GetModifiers();
    const int key = event.GetKeyCode();
    return (modifiers == wxMOD_CONTROL && key == 'Y') ||
           (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'Z');
}

}  // namespace

ScriptEditor::ScriptEditor(wxWindow* parent, wxWindowID id, const wxString& text,
                           const wxPoint& position, const wxSize& size, long style,
                           const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, text, position, size, style, validator, name),
      history({text, 0}) {
    Bind(wxEVT_TEXT, &ScriptEditor::onText, this);
    Bind(wxEVT_KEY_DOWN, &ScriptEditor::onKeyDown, this);
}

void ScriptEditor::Clear() {
    history.breakStep();
    wxTextCtrl::Clear();
    history.breakStep();
}

void ScriptEditor::onText(wxCommandEvent& event) {
    unmarkError();
    history.record({GetValue(), GetInsertionPoint()}, EditHistory::Clock::now());
    event.Skip();
}

void ScriptEditor::onKeyDown(wxKeyEvent& event) {
    if (isUndo(event)) return restore(history.undo());
    if (isRedo(event)) return restore(history.redo());
    event.Skip();
}

// ChangeValue sends no text event, so the history is not told about its own steps.
void ScriptEditor::restore(const EditHistory::State* state) {
    if (!state) return;
    unmarkError();
    ChangeValue(state->text);
    SetInsertionPoint(state->caret);
    ShowPosition(state->caret);
}

void ScriptEditor::markError(long from, long to) {
    unmarkError();
    SetStyle(from, to, wxTextAttr(wxNullColour, ERROR_BACKGROUND));
    marked = true;
    SetInsertionPoint(from);
    ShowPosition(from);
    // The view scrolls only once it has laid the text out; the context is added after that.
    CallAfter([this, from] { showWithContext(from); });
}

void ScriptEditor::unmarkError() {
    if (!marked) return;
    marked = false;
    SetStyle(0, GetLastPosition(), wxTextAttr(wxNullColour, GetBackgroundColour()));
}

// Scrolling the least distance to the line above and then to the line below leaves the
// error's line inside the view with a line of context on either side.
void ScriptEditor::showWithContext(long position) {
    long column = 0, line = 0;
    if (!PositionToXY(position, &column, &line)) return;
    if (line > 0) ShowPosition(XYToPosition(0, line - 1));
    const long below = std::min<long>(line + 1, GetNumberOfLines() - 1);
    ShowPosition(XYToPosition(0, below));
}

}  // namespace Norv
