#pragma once

#include "studio/CodeEditor.h"
#include "studio/EditorAssistant.h"
#include "studio/OutputConsole.h"
#include "studio/ReferenceWindow.h"
#include "studio/StudioFrame.h"

#include <filesystem>
#include <functional>
#include <string>

#include <wx/toplevel.h>
#include <wx/uiaction.h>

namespace Norv {

// The tests' view of the studio window's private parts.
class StudioProbe {
public:
    explicit StudioProbe(StudioFrame& frame) : frame_(frame) {}

    StudioFrame& frame() const { return frame_; }
    CodeEditor& editor() const { return *frame_.editor; }
    OutputConsole& output() const { return *frame_.output; }
    // From Run until the window has shown how the run ended.
    bool running() const { return frame_.running; }
    const Engine& engine() const { return frame_.engine; }
    EditorAssistant& assistant() const { return *frame_.assistant; }
    ReferenceWindow* reference() const { return frame_.reference; }
    const std::optional<std::filesystem::path>& file() const { return frame_.file; }
    const std::vector<std::filesystem::path>& examples() const { return frame_.examples; }
    wxFileHistory& recent() const { return frame_.recent; }
    wxString status(int field) const { return frame_.GetStatusBar()->GetStatusText(field); }

private:
    StudioFrame& frame_;
};

namespace StudioTesting {

// The studio window that the application's own start-up opened.
StudioFrame& studioFrame();
// The script named on the command line, and the folder for the tests' files.
const std::filesystem::path& startFile();
const std::filesystem::path& workFolder();
// The script the start file holds.
extern const char* const START_SCRIPT;

void settle();
bool yieldUntil(const std::function<bool()>& done, int milliseconds);
// Writes a PNG of the window and what pops up over it, as the X server shows them; returns its
// path or an empty string.
std::string saveScreenshot(wxTopLevelWindow& window, const std::string& name);

// Real key presses and clicks through the X server. The server without a window manager sends
// keys to the window under the pointer, so the pointer goes there first.
class User {
public:
    void pointAt(wxWindow& window, wxPoint offset = {30, 20});
    void clickAt(wxWindow& window, wxPoint offset);
    void click();
    void press(int key, int modifiers = wxMOD_NONE);
    void type(const char* text);

private:
    wxUIActionSimulator simulator;
};

}  // namespace StudioTesting

}  // namespace Norv
