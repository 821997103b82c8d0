#pragma once

#include "app/MainFrame.h"
#include "app/OutputPane.h"
#include "app/ScriptEditor.h"
#include "app/ReferenceFrame.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace Norv {

// The tests' view of the main window's private parts.
class MainFrameProbe {
public:
    explicit MainFrameProbe(MainFrame& frame) : frame_(frame) {}

    MainFrame& frame() const { return frame_; }
    wxTextCtrl& editor() const { return *frame_.editor; }
    wxTextCtrl& output() const { return *frame_.output; }
    ReferenceFrame* referenceFrame() const { return frame_.referenceFrame; }
    const Engine& engine() const { return frame_.engine; }

    // The buttons of the button row in their order on screen.
    std::vector<wxButton*> buttons() const;
    // Clicks the button at `index` of the row (0 "Execute" .. 3 "Show reference").
    void click(size_t index) const;

private:
    MainFrame& frame_;
};

namespace GuiTesting {

enum Button : size_t { Execute, ClearScript, ClearOutput, ShowReference };

// The main window that the application's own start-up created.
MainFrame& mainFrame();
// The editor's text right after start-up.
const wxString& initialScript();
// Where screenshots go (created on demand).
const std::string& screenshotDirectory();

// Runs the event loop's pending work a few times, so sizing, painting and delayed destruction
// have happened.
void settle();
// Processes events until `done` holds or `milliseconds` have passed; returns `done`'s value.
bool yieldUntil(const std::function<bool()>& done, int milliseconds);
// Writes a PNG of a top-level window as the X server shows it; returns the file's path, or
// an empty string when that failed.
std::string saveScreenshot(wxTopLevelWindow& window, const std::string& name);
// The same without painting first: the window exactly as it is on screen at this moment.
std::string captureScreenshot(const wxTopLevelWindow& window, const std::string& name);

}  // namespace GuiTesting

}  // namespace Norv
