#pragma once

#include "app/InputBlocker.h"
#include "norv/Norv.h"

#include <string>

#include <wx/font.h>
#include <wx/frame.h>

class wxCommandEvent;
class wxTextCtrl;

namespace Norv {

class OutputPane;
class ScriptEditor;
class ReferenceFrame;

// The main window: the script editor, the four buttons and the output pane. It owns the one
// engine of the process, extended with the script-visible print.
class MainFrame : public wxFrame {
public:
    MainFrame();

    // Called by the reference window when the user closes it.
    void closeReferenceWindow();

    // Built anew on each request, so a new reference window always matches the registry.
    std::string referenceText() const;

    const wxFont& textFont() const { return font; }

private:
    friend class MainFrameProbe;  // the GUI tests' window onto the controls

    void createControls();
    void addButton(wxWindow* panel, wxSizer* sizer, const wxString& label,
                   void (MainFrame::*handler)(wxCommandEvent&));
    template <class Pane>
    Pane* addTextPane(wxWindow* panel, wxSizer* sizer, const wxString& text, long style);
    void bindShortcuts(int executeId);

    void onExecute(wxCommandEvent& event);
    void executeScript();
    void onClearScript(wxCommandEvent& event);
    void onClearOutput(wxCommandEvent& event);
    void onShowReference(wxCommandEvent& event);

    void appendOutput(const wxString& text);
    void reportError(const Error& error);

    wxFont font;
    ScriptEditor* editor = nullptr;
    OutputPane* output = nullptr;
    ReferenceFrame* referenceFrame = nullptr;
    Engine engine;
    InputBlocker inputBlocker;
};

}  // namespace Norv
