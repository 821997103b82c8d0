#include "app/MainFrame.h"

#include "app/OutputPane.h"
#include "app/ReferenceFrame.h"
#include "app/ScriptEditor.h"
#include "app/TextPadding.h"
#include "app/TextConversion.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

namespace Norv {

namespace {

constexpr int TIME_LIMIT_SECONDS = 5;
constexpr int MARGIN = 8;
// Room between a pane's border and its text, so that the first column does not touch the frame.
constexpr int TEXT_PADDING = 4;
constexpr int BUTTON_GAP = 4;
const wxSize TEXT_PANE_SIZE(500, 220);

const char* const SAMPLE_SCRIPT =
    "function real is_priem(real x) {\n"
    "    if(x<2) return false;\n"
    "    if(x<4) return true;\n"
    "    if(x%2==0) return false;\n"
    "    real i;\n"
    "    for(i = 3; sqr(i)<=x; i += 2) {\n"
    "        if(x%i==0) return false;\n"
    "    }\n"
    "    return true;\n"
    "}\n"
    "\n"
    "real a, begin, end;\n"
    "begin = 100000;\n"
    "end = begin+100;\n"
    "for(a = begin; a<=end; a += 1) {\n"
    "    if(is_priem(a)) {\n"
    "        print(to_string(a)+\" is priem\");\n"
    "    }\n"
    "}\n";

// Courier New resolves through fontconfig's metric aliases (to Liberation Mono where that is
// installed). Pango reads the face as a family list, so a machine with neither falls back to
// its generic monospace family instead of fontconfig's proportional default.
wxFont makeTextFont() {
    return wxFont(9, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  "Courier New,monospace", wxFONTENCODING_DEFAULT);
}

}  // namespace

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Norv Demo", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame"),
      font(makeTextFont()) {
    createControls();
    engine.addFunction("print", [this](std::string_view text) { appendOutput(toWxString(text) + "\n"); });
}

void MainFrame::createControls() {
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->AddSpacer(MARGIN);
    editor = addTextPane<ScriptEditor>(panel, panelSizer, SAMPLE_SCRIPT, 0);
    editor->SetInsertionPoint(0);  // open the script at its top, not its end

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    addButton(panel, buttons, "Execute", &MainFrame::onExecute);
    bindShortcuts(buttons->GetItem(size_t{0})->GetWindow()->GetId());
    buttons->AddSpacer(BUTTON_GAP);
    addButton(panel, buttons, "Clear script", &MainFrame::onClearScript);
    buttons->AddSpacer(BUTTON_GAP);
    addButton(panel, buttons, "Clear output", &MainFrame::onClearOutput);
    buttons->AddSpacer(MARGIN);
    buttons->AddStretchSpacer(1);  // pushes "Show reference" to the right edge
    addButton(panel, buttons, "Show reference", &MainFrame::onShowReference);
    panelSizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, MARGIN);
    panelSizer->AddSpacer(MARGIN);

    output = addTextPane<OutputPane>(panel, panelSizer, wxEmptyString, wxTE_READONLY);
    panel->SetSizerAndFit(panelSizer);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
}

void MainFrame::addButton(wxWindow* panel, wxSizer* sizer, const wxString& label,
                          void (MainFrame::*handler)(wxCommandEvent&)) {
    auto* button = new wxButton(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    sizer->Add(button, 0, 0, 0);
    Bind(wxEVT_BUTTON, handler, this, button->GetId());
}

// A multi-line pane in the text font, followed by the bottom margin.
template <class Pane>
Pane* MainFrame::addTextPane(wxWindow* panel, wxSizer* sizer, const wxString& text, long style) {
    auto* pane = new Pane(panel, wxID_ANY, text, wxDefaultPosition, TEXT_PANE_SIZE,
                          wxTE_MULTILINE | wxTE_PROCESS_TAB | style | wxTE_DONTWRAP,
                          wxDefaultValidator, "text");
    pane->SetFont(font);
    padText(*pane, TEXT_PADDING);
    sizer->Add(pane, 1, wxEXPAND | wxLEFT | wxRIGHT, MARGIN);
    sizer->AddSpacer(MARGIN);
    return pane;
}

// Ctrl+Enter and F5 run the script without leaving the editor. The table is consulted before
// the editor sees the key, so Ctrl+Enter does not also insert a line break.
void MainFrame::bindShortcuts(int executeId) {
    wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, WXK_RETURN, executeId},
        {wxACCEL_CTRL, WXK_NUMPAD_ENTER, executeId},
        {wxACCEL_NORMAL, WXK_F5, executeId},
    };
    SetAcceleratorTable(wxAcceleratorTable(std::size(entries), entries));
    Bind(wxEVT_MENU, &MainFrame::onExecute, this, executeId);
}

// Compiling, or setting up a run, can still fail for lack of resources (memory, the compiler's
// thread). The window reports that like any other error rather than letting it end the program
// and take the user's unsaved script with it.
void MainFrame::onExecute(wxCommandEvent&) {
    InputBlocker::Run busy(inputBlocker);
    try {
        executeScript();
    } catch (const std::exception& error) {
        appendOutput(toWxString(std::string("Error: Internal exception (") + error.what() + ").\n"));
    }
    output->flush();
}

void MainFrame::executeScript() {
    const std::string source = editor->GetValue().utf8_string();
    editor->unmarkError();
    output->Clear();
    output->paint();

    wxStopWatch watch;
    Result<Script> script = engine.compile(source);
    if (!script) return reportError(script.error());
    appendOutput(wxString::Format("Parsed in %ld ms.\n\n", watch.Time()));

    watch.Start(0);
    // Runs continue the process-wide random sequence seeded at start-up.
    Instance instance(script.value(), {.timeLimitSeconds = TIME_LIMIT_SECONDS, .processRandom = true});
    if (Result<void> ran = instance.run(); !ran) return reportError(ran.error());
    appendOutput(wxString::Format("\nExecuted in %ld ms.\n", watch.Time()));
}

// Shows the error text and marks the offending stretch in the editor. Both controls count
// characters, as the report does; the clamp covers a stretch reaching past the end of text.
void MainFrame::reportError(const Error& error) {
    appendOutput(toWxString(error.text) + "\n");
    const long last = editor->GetLastPosition();
    const long from = std::min<long>(error.position, last);
    const long to = std::min<long>(from + error.length, last);
    editor->markError(from, to);
}

void MainFrame::onClearScript(wxCommandEvent&) {
    // "No" is the default, so that Enter or Space cannot wipe the script by accident.
    if (wxMessageBox("Are you sure?", "Clear script", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                     this) == wxYES)
        editor->Clear();
}

void MainFrame::onClearOutput(wxCommandEvent&) {
    output->Clear();
    output->Update();
}

void MainFrame::onShowReference(wxCommandEvent&) {
    if (referenceFrame) {
        referenceFrame->Iconize(false);
        referenceFrame->SetFocus();
        return;
    }
    referenceFrame = new ReferenceFrame(this);
    referenceFrame->Show();
}

void MainFrame::closeReferenceWindow() {
    if (!referenceFrame) return;
    referenceFrame->Destroy();
    referenceFrame = nullptr;
}

std::string MainFrame::referenceText() const { return engine.referenceText(); }

void MainFrame::appendOutput(const wxString& text) { output->write(text); }

}  // namespace Norv
