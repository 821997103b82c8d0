/*
 * Ties the editor, the output pane, the script engine and the files on disk together in one
 * window. Menu and toolbar entries share command ids, which bindCommands connects to handlers here
 * or to lambdas that pass the command on. Replacing the text goes through confirmDiscard first,
 * and the file name and title follow only once the new text is in. A run goes to the runner's own
 * thread, a timer moves its output to the pane, and its end is posted back to the window's thread,
 * where `running` is changed.
 */
#include "studio/StudioFrame.h"

#include "app/PaintThrottle.h"
#include "app/TextConversion.h"
#include "studio/CodeEditor.h"
#include "studio/EditorAssistant.h"
#include "studio/FindReplace.h"
#include "studio/OutputConsole.h"
#include "studio/ReferenceWindow.h"
#include "studio/ScriptDropTarget.h"
#include "studio/ScriptFile.h"
#include "studio/Settings.h"

#include <algorithm>
#include <chrono>

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace Norv {

namespace {

// Ids above wxID_HIGHEST keep clear of the wx stock ids used beside them. The examples get a block
// of 100 ids, so that one range binding serves the whole submenu.
enum CommandId : int {
    ID_RUN = wxID_HIGHEST + 1,
    ID_STOP,
    ID_GO_TO_LINE,
    ID_TOGGLE_COMMENT,
    ID_FIND_NEXT,
    ID_NEXT_ERROR,
    ID_COMPLETE,
    ID_CLEAR_OUTPUT,
    ID_REFERENCE,
    ID_EXAMPLE_FIRST,
    ID_EXAMPLE_LAST = ID_EXAMPLE_FIRST + 99,
};

enum StatusField : int { MESSAGE_FIELD, RUN_FIELD, CARET_FIELD };

const char* const TITLE_SUFFIX = " - Norv Studio";
const char* const UNTITLED = "Untitled";
const char* const SAVE_CHANGES = "Save the changes to %s?";
const char* const CANNOT_OPEN = "%s cannot be opened.\n\n%s";
const char* const CANNOT_SAVE = "%s cannot be saved.\n\n%s";
const char* const SCRIPT_FILES = "Norv scripts (*.norv)|*.norv|All files (*)|*";
const char* const RUNNING = "Running";
const wxSize INITIAL_SIZE(900, 700);

// Names pass between wxString and path as UTF-8, whatever the locale's encoding.
std::filesystem::path pathOf(const wxString& name) { return std::filesystem::path(name.utf8_string()); }
wxString nameOf(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

// The example scripts shipped with the studio, by name.
std::vector<std::filesystem::path> findExamples() {
    std::vector<std::filesystem::path> found;
    // With an error code to fill, a missing directory gives an empty list instead of an exception.
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(NORV_EXAMPLES_DIR, code))
        if (entry.path().extension() == ".norv") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

StudioFrame::StudioFrame(const std::optional<std::filesystem::path>& start)
    : wxFrame(nullptr, wxID_ANY, wxString(UNTITLED) + TITLE_SUFFIX, wxDefaultPosition, INITIAL_SIZE),
      outputTimer(this) {
    // The order matters: the menus attach the recent list, which restoreSettings then fills; the
    // status bar exists before the assistant, whose callback writes to it; and loadFile needs the
    // assistant for its analysis.
    createPanes();
    createMenus();
    createToolBar();
    CreateStatusBar(3);
    const int widths[] = {-1, 90, 130};
    SetStatusWidths(3, widths);
    finder = std::make_unique<FindReplace>(*editor);
    assistant = std::make_unique<EditorAssistant>(*editor, engine, [this] { showCaretStatus(); });
    bindCommands();
    restoreSettings(*this, *editor, recent);
    if (start) loadFile(*start);
    updateTitle();
    // Covers the start without a file, or with one that failed to load, where loadFile has run no
    // analysis.
    assistant->analyseNow();
    editor->SetFocus();
}

// Defined here, where FindReplace and EditorAssistant are complete types, as the unique_ptr
// members need; the header only declares them.
StudioFrame::~StudioFrame() = default;

void StudioFrame::createPanes() {
    auto* split = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH);
    editor = new CodeEditor(split);
    output = new OutputConsole(split, [this](int line, int column) { goToScriptPlace(line, column); });
    split->SetMinimumPaneSize(60);
    // The editor takes 70% of a change in height and the output the rest: 100 pixels more give 70
    // and 30.
    split->SetSashGravity(0.7);
    split->SplitHorizontally(editor, output, -220);  // from the bottom
    // Only the first of several dropped files is opened, and the result tells the drop target
    // whether it was.
    const auto openDropped = [this](const wxArrayString& paths) {
        return !paths.empty() && openScript(pathOf(paths[0]));
    };
    // A window owns its drop target, so the two panes cannot share one; the null editor makes the
    // output pane take files but no text.
    editor->SetDropTarget(new ScriptDropTarget(editor, openDropped));
    output->SetDropTarget(new ScriptDropTarget(nullptr, openDropped));
}

void StudioFrame::createMenus() {
    auto* bar = new wxMenuBar;
    bar->Append(createFileMenu(), "&File");
    bar->Append(createEditMenu(), "&Edit");
    bar->Append(createViewMenu(), "&View");
    bar->Append(createRunMenu(), "&Run");
    auto* help = new wxMenu;
    help->Append(ID_REFERENCE, "&Reference\tF1");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

wxMenu* StudioFrame::createFileMenu() {
    auto* menu = new wxMenu;
    menu->Append(wxID_NEW, "&New\tCtrl+N");
    menu->Append(wxID_OPEN, "&Open...\tCtrl+O");
    auto* recentMenu = new wxMenu;
    // Files that the history loads or adds later appear in this submenu by themselves.
    recent.UseMenu(recentMenu);
    menu->AppendSubMenu(recentMenu, "Open &Recent");
    auto* examplesMenu = new wxMenu;
    fillExamplesMenu(*examplesMenu);
    menu->AppendSubMenu(examplesMenu, "&Examples");
    menu->AppendSeparator();
    menu->Append(wxID_SAVE, "&Save\tCtrl+S");
    menu->Append(wxID_SAVEAS, "Save &As...\tCtrl+Shift+S");
    menu->AppendSeparator();
    menu->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    return menu;
}

void StudioFrame::fillExamplesMenu(wxMenu& menu) {
    examples = findExamples();
    // Scripts past the id block would get ids with no binding, so the list is cut to 100. The
    // entry with id ID_EXAMPLE_FIRST + 3 opens examples[3], so menu and vector must keep the same
    // order.
    if (examples.size() > size_t(ID_EXAMPLE_LAST - ID_EXAMPLE_FIRST + 1))
        examples.resize(size_t(ID_EXAMPLE_LAST - ID_EXAMPLE_FIRST + 1));
    for (size_t i = 0; i < examples.size(); ++i)
        menu.Append(ID_EXAMPLE_FIRST + int(i), nameOf(examples[i].stem()));
    if (examples.empty()) menu.Append(wxID_ANY, "(none)")->Enable(false);
}

wxMenu* StudioFrame::createEditMenu() {
    auto* menu = new wxMenu;
    menu->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    menu->Append(wxID_REDO, "&Redo\tCtrl+Y");
    menu->AppendSeparator();
    menu->Append(wxID_CUT, "Cu&t\tCtrl+X");
    menu->Append(wxID_COPY, "&Copy\tCtrl+C");
    menu->Append(wxID_PASTE, "&Paste\tCtrl+V");
    menu->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    menu->AppendSeparator();
    menu->Append(wxID_FIND, "&Find...\tCtrl+F");
    menu->Append(ID_FIND_NEXT, "Find &Next\tF3");
    menu->Append(wxID_REPLACE, "R&eplace...\tCtrl+H");
    menu->Append(ID_GO_TO_LINE, "&Go to Line...\tCtrl+G");
    menu->AppendSeparator();
    menu->Append(ID_TOGGLE_COMMENT, "Toggle C&omment\tCtrl+/");
    menu->Append(ID_COMPLETE, "Complete &Word\tCtrl+Space");
    menu->Append(ID_NEXT_ERROR, "Next &Error\tF8");
    return menu;
}

wxMenu* StudioFrame::createViewMenu() {
    auto* menu = new wxMenu;
    menu->Append(wxID_ZOOM_IN, "Zoom &In\tCtrl++");
    menu->Append(wxID_ZOOM_OUT, "Zoom &Out\tCtrl+-");
    menu->Append(wxID_ZOOM_100, "&Normal Size\tCtrl+0");
    menu->AppendSeparator();
    menu->Append(ID_CLEAR_OUTPUT, "&Clear Output");
    return menu;
}

wxMenu* StudioFrame::createRunMenu() {
    auto* menu = new wxMenu;
    menu->Append(ID_RUN, "&Run\tF5");
    menu->Append(ID_STOP, "&Stop\tShift+F5");
    return menu;
}

void StudioFrame::createToolBar() {
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT);
    // A tool carries the id of its menu entry, and wx sends both clicks as the same event type, so
    // one binding serves both.
    const auto icon = [](const wxArtID& id) { return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR); };
    bar->AddTool(wxID_NEW, "New", icon(wxART_NEW), "New script");
    bar->AddTool(wxID_OPEN, "Open", icon(wxART_FILE_OPEN), "Open a script");
    bar->AddTool(wxID_SAVE, "Save", icon(wxART_FILE_SAVE), "Save the script");
    bar->AddSeparator();
    bar->AddTool(ID_RUN, "Run", icon(wxART_GO_FORWARD), "Run the script (F5)");
    bar->AddTool(ID_STOP, "Stop", icon(wxART_STOP), "Stop the running script (Shift+F5)");
    bar->AddSeparator();
    bar->AddTool(ID_REFERENCE, "Reference", icon(wxART_HELP_BOOK), "The language reference (F1)");
    bar->Realize();
}

// Edit commands act on whichever pane has the focus; the output pane takes copying only.
void StudioFrame::bindCommands() {
    Bind(wxEVT_MENU, &StudioFrame::onNew, this, wxID_NEW);
    Bind(wxEVT_MENU, &StudioFrame::onOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { save(); }, wxID_SAVE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { saveAs(); }, wxID_SAVEAS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    // wxFileHistory numbers its entries from wxID_FILE1 and keeps nine by default, which this
    // range covers.
    Bind(wxEVT_MENU, &StudioFrame::onOpenRecent, this, wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_MENU, &StudioFrame::onOpenExample, this, ID_EXAMPLE_FIRST, ID_EXAMPLE_LAST);
    Bind(wxEVT_CLOSE_WINDOW, &StudioFrame::onClose, this);

    // Anything but the output pane falls back to the editor, so copying and selecting have a
    // target even when neither pane has the focus.
    const auto focused = [this]() -> wxStyledTextCtrl* {
        return FindFocus() == output ? static_cast<wxStyledTextCtrl*>(output) : editor;
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->Undo(); }, wxID_UNDO);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->Redo(); }, wxID_REDO);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->Cut(); }, wxID_CUT);
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { focused()->Copy(); }, wxID_COPY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->Paste(); }, wxID_PASTE);
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { focused()->SelectAll(); }, wxID_SELECTALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { finder->showFind(); }, wxID_FIND);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { if (!finder->findNext()) wxBell(); }, ID_FIND_NEXT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { finder->showReplace(); }, wxID_REPLACE);
    Bind(wxEVT_MENU, &StudioFrame::onGoToLine, this, ID_GO_TO_LINE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->toggleComment(); }, ID_TOGGLE_COMMENT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { assistant->complete(); }, ID_COMPLETE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { if (!editor->goToNextError()) wxBell(); }, ID_NEXT_ERROR);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->ZoomIn(); }, wxID_ZOOM_IN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->ZoomOut(); }, wxID_ZOOM_OUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { editor->SetZoom(0); }, wxID_ZOOM_100);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { output->clear(); }, ID_CLEAR_OUTPUT);

    Bind(wxEVT_MENU, &StudioFrame::onRun, this, ID_RUN);
    Bind(wxEVT_MENU, &StudioFrame::onStop, this, ID_STOP);
    // wx asks again when it is idle, so menu and toolbar follow `running` without being told: Run
    // is enabled exactly when Stop is not.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!running); }, ID_RUN);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(running); }, ID_STOP);
    Bind(wxEVT_TIMER, &StudioFrame::onOutputTimer, this, outputTimer.GetId());
    Bind(wxEVT_MENU, &StudioFrame::onShowReference, this, ID_REFERENCE);

    editor->Bind(wxEVT_STC_UPDATEUI, &StudioFrame::onEditorUpdate, this);
    // The save point is where the text counts as unmodified; crossing it either way, by typing,
    // undoing or saving, switches the star in the title.
    editor->Bind(wxEVT_STC_SAVEPOINTREACHED, [this](wxStyledTextEvent&) { updateTitle(); });
    editor->Bind(wxEVT_STC_SAVEPOINTLEFT, [this](wxStyledTextEvent&) { updateTitle(); });
}

// Files ----------------------------------------------------------------------------------

// Save, discard or keep editing; Cancel is the default, so a stray Enter loses nothing.
bool StudioFrame::confirmDiscard() {
    if (!editor->GetModify()) return true;
    const wxString name = file ? nameOf(file->filename()) : wxString(UNTITLED);
    wxMessageDialog ask(this, wxString::Format(SAVE_CHANGES, name), "Norv Studio",
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    ask.SetYesNoCancelLabels("&Save", "Do&n't Save", "&Cancel");
    switch (ask.ShowModal()) {
    // A save that fails or is cancelled in the file dialog counts as a refusal, so the caller does
    // not throw the text away.
    case wxID_YES: return save();
    case wxID_NO: return true;
    default: return false;
    }
}

bool StudioFrame::openScript(const std::filesystem::path& path) { return confirmDiscard() && loadFile(path); }

// A file that cannot be read as a script leaves the editor and the file name as they were.
bool StudioFrame::loadFile(const std::filesystem::path& path) {
    FileText read = readScriptFile(path);
    if (!read.error.empty()) {
        wxMessageBox(wxString::Format(CANNOT_OPEN, nameOf(path), wxString::FromUTF8(read.error)), "Open",
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    editor->loadText(read.text);
    assistant->analyseNow();
    // Made absolute, so that a later change of working directory does not redirect saving or the
    // recent entry.
    file = std::filesystem::absolute(path);
    recent.AddFileToHistory(nameOf(*file));
    updateTitle();
    return true;
}

bool StudioFrame::save() { return file ? writeTo(*file) : saveAs(); }

bool StudioFrame::saveAs() {
    wxFileDialog ask(this, "Save script as", file ? nameOf(file->parent_path()) : wxString(),
                     file ? nameOf(file->filename()) : wxString("script.norv"), SCRIPT_FILES,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ask.ShowModal() != wxID_OK) return false;
    // `file` changes in writeTo only after the write has succeeded, so a failed Save As leaves the
    // script tied to its old file.
    return writeTo(pathOf(ask.GetPath()));
}

bool StudioFrame::writeTo(const std::filesystem::path& path) {
    const std::string failure = writeScriptFile(path, editor->utf8Text());
    if (!failure.empty()) {
        wxMessageBox(wxString::Format(CANNOT_SAVE, nameOf(path), wxString::FromUTF8(failure)), "Save",
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    // `path` may refer to the value inside `file` when save() calls; absolute builds a new path
    // before the assignment touches it.
    file = std::filesystem::absolute(path);
    recent.AddFileToHistory(nameOf(*file));
    editor->SetSavePoint();
    updateTitle();
    return true;
}

void StudioFrame::updateTitle() {
    const wxString name = file ? nameOf(file->filename()) : wxString(UNTITLED);
    // An edited a.norv shows as "*a.norv - Norv Studio".
    SetTitle((editor->GetModify() ? "*" : "") + name + TITLE_SUFFIX);
}

void StudioFrame::onNew(wxCommandEvent&) {
    if (!confirmDiscard()) return;
    editor->loadText({});
    assistant->analyseNow();
    // Without a file, the next save asks for a name.
    file.reset();
    updateTitle();
}

void StudioFrame::onOpen(wxCommandEvent&) {
    // Asked before the dialog appears, and loadFile is then called directly, as openScript would
    // ask a second time.
    if (!confirmDiscard()) return;
    wxFileDialog ask(this, "Open script", file ? nameOf(file->parent_path()) : wxString(), wxString(),
                     SCRIPT_FILES, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (ask.ShowModal() == wxID_OK) loadFile(pathOf(ask.GetPath()));
}

void StudioFrame::onOpenRecent(wxCommandEvent& event) {
    const size_t index = size_t(event.GetId() - wxID_FILE1);
    // Nine ids are bound but the list may be shorter, so the index is checked before use.
    if (index < recent.GetCount()) openScript(pathOf(recent.GetHistoryFile(index)));
}

void StudioFrame::onOpenExample(wxCommandEvent& event) {
    const size_t index = size_t(event.GetId() - ID_EXAMPLE_FIRST);
    if (index < examples.size()) openScript(examples[index]);
}

// A run still going is stopped and waited for, so that nothing it posts can reach a window
// that is gone.
void StudioFrame::onClose(wxCloseEvent& event) {
    // A close that cannot be vetoed goes ahead without asking.
    if (event.CanVeto() && !confirmDiscard()) return event.Veto();
    // Stopping comes before waiting, as the script may be blocked on a full output buffer that no
    // timer tick can empty while this thread waits; stop wakes it.
    runner.stop();
    runner.wait();
    assistant->shutdown();
    outputTimer.Stop();
    // Reads the live window and editor, so it must come before Destroy.
    saveSettings(*this, *editor, recent);
    if (reference) reference->Destroy();
    Destroy();
}

// Editing --------------------------------------------------------------------------------

void StudioFrame::onGoToLine(wxCommandEvent&) {
    // The user counts lines from 1, the editor from 0. Cancelling gives -1, which the test below
    // drops.
    const long line = wxGetNumberFromUser("Line number:", wxEmptyString, "Go to Line",
                                          editor->GetCurrentLine() + 1, 1, editor->GetLineCount(), this);
    if (line > 0) editor->goToLine(int(line));
}

void StudioFrame::onEditorUpdate(wxStyledTextEvent& event) {
    event.Skip();
    showCaretStatus();
}

// The caret's place, and the message of an error on its line.
void StudioFrame::showCaretStatus() {
    const int caret = editor->GetCurrentPos();
    const int line = editor->LineFromPosition(caret);
    SetStatusText(wxString::Format("Ln %d, Col %d", line + 1, editor->GetColumn(caret) + 1), CARET_FIELD);
    const wxString message = editor->errorOnLine(line);
    // This runs on editor updates, so an unchanged message is not set again, which spares a
    // repaint.
    if (GetStatusBar()->GetStatusText(MESSAGE_FIELD) != message) SetStatusText(message, MESSAGE_FIELD);
}

// Running --------------------------------------------------------------------------------

// The text is taken as it is now; editing during the run does not reach it. A run counts as
// going until the window has taken its end, so a new one cannot mix with what is left of it.
void StudioFrame::onRun(wxCommandEvent&) {
    if (running) return;
    output->clear();
    // The callback runs on the script's thread, which must not touch windows; CallAfter queues
    // onRunFinished for the window's thread. It cannot overtake the lines below, as queued calls
    // run only once this handler has returned to the event loop.
    const bool started = runner.start(editor->utf8Text(), [this](std::optional<Error> error) {
        CallAfter([this, error = std::move(error)] { onRunFinished(error); });
    });
    if (!started) return;
    running = true;
    SetStatusText(RUNNING, RUN_FIELD);
    // Rounded up, so that the interval is not shorter than a frame: 16.7 ms would become 17, not
    // 16.
    outputTimer.Start(int(std::chrono::ceil<std::chrono::milliseconds>(PaintThrottle::FRAME).count()));
}

// Only asks the run to end; `running` falls when onRunFinished arrives.
void StudioFrame::onStop(wxCommandEvent&) { runner.stop(); }

// Taking the output also wakes a script that waits for room in the buffer.
void StudioFrame::onOutputTimer(wxTimerEvent&) { output->write(runner.takeOutput()); }

void StudioFrame::onRunFinished(const std::optional<Error>& error) {
    running = false;
    outputTimer.Stop();
    // What was written since the last tick is taken first, so the error stands below everything
    // printed before it.
    output->write(runner.takeOutput());
    // Without a line above 0 there is no place to jump to, and the text is written plain.
    if (error && error->line > 0) output->writeLink(error->text + "\n", int(error->line), int(error->column));
    else if (error) output->write(error->text + "\n");
    SetStatusText(wxEmptyString, RUN_FIELD);
}

// The report counts columns in characters; the editor counts bytes.
void StudioFrame::goToScriptPlace(int line, int column) {
    const int target = std::clamp(line, 1, editor->GetLineCount()) - 1;
    const int start = editor->PositionFromLine(target);
    const int end = editor->GetLineEndPosition(target);
    // Past the end of the document the control answers 0.
    int position = editor->PositionRelative(start, column);
    // A 0 is a real answer only for column 0 of the first line; otherwise it marks a place past
    // the text, and the caret goes to the line's end.
    if (position < start || (position == 0 && column > 0)) position = end;
    // A column beyond the line would otherwise land on a later one. In "éab" three characters make
    // four bytes, so column 3 is start + 4.
    editor->GotoPos(std::min(position, end));
    editor->VerticalCentreCaret();
    editor->SetFocus();
}

void StudioFrame::onShowReference(wxCommandEvent&) {
    // One reference window is kept and brought back; closing it clears the pointer, so the next
    // request builds a new one.
    if (!reference) {
        reference = new ReferenceWindow(this, toWxString(engine.referenceText()), editor->StyleGetFont(wxSTC_STYLE_DEFAULT));
        reference->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
            reference->Destroy();
            reference = nullptr;
        });
    }
    reference->Show();
    reference->Iconize(false);
    reference->Raise();
}

}  // namespace Norv
