#pragma once

#include "norv/Norv.h"
#include "studio/ScriptRunner.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxCloseEvent;
class wxCommandEvent;
class wxMenu;
class wxStyledTextEvent;
class wxUpdateUIEvent;

namespace Norv {

class CodeEditor;
class EditorAssistant;
class FindReplace;
class OutputConsole;
class ReferenceWindow;

// The studio's main window: the editor above the output, menus, a toolbar to run and stop,
// and a status bar. It owns the engine, the runner and the file being edited.
class StudioFrame : public wxFrame {
public:
    // Opens `file` when one is given.
    explicit StudioFrame(const std::optional<std::filesystem::path>& file = std::nullopt);
    ~StudioFrame() override;

    // Opens a script after asking about unsaved changes; false when nothing was opened.
    bool openScript(const std::filesystem::path& path);

private:
    friend class StudioProbe;  // the GUI tests' window onto the parts

    void createMenus();
    wxMenu* createFileMenu();
    wxMenu* createEditMenu();
    wxMenu* createViewMenu();
    wxMenu* createRunMenu();
    void createToolBar();
    void createPanes();
    void fillExamplesMenu(wxMenu& menu);
    void bindCommands();

    // Files.
    bool confirmDiscard();
    bool loadFile(const std::filesystem::path& path);
    bool save();
    bool saveAs();
    bool writeTo(const std::filesystem::path& path);
    void updateTitle();
    void onNew(wxCommandEvent& event);
    void onOpen(wxCommandEvent& event);
    void onOpenRecent(wxCommandEvent& event);
    void onOpenExample(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    // Editing.
    void onGoToLine(wxCommandEvent& event);
    void onEditorUpdate(wxStyledTextEvent& event);
    void showCaretStatus();

    // Running.
    void onRun(wxCommandEvent& event);
    void onStop(wxCommandEvent& event);
    void onOutputTimer(wxTimerEvent& event);
    void onRunFinished(const std::optional<Error>& error);
    void goToScriptPlace(int line, int column);

    void onShowReference(wxCommandEvent& event);

    Engine engine;
    ScriptRunner runner{engine};
    CodeEditor* editor = nullptr;
    OutputConsole* output = nullptr;
    ReferenceWindow* reference = nullptr;
    std::unique_ptr<FindReplace> finder;
    std::unique_ptr<EditorAssistant> assistant;
    wxFileHistory recent;
    std::vector<std::filesystem::path> examples;  // by menu id from EXAMPLE_FIRST
    std::optional<std::filesystem::path> file;
    wxTimer outputTimer;
    bool running = false;  // from Run until the window has taken the run's end
};

}  // namespace Norv
