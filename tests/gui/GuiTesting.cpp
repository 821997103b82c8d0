/*
 * Drives the demo's window for the tests: it finds the buttons, sends them clicks, lets pending
 * events run and saves pictures of a window. Much of the window's work is done in events, so the
 * helpers yield to the toolkit before a test looks at the result; captureScreenshot leaves that
 * out and takes the screen as it is.
 */
#include "GuiTesting.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/utils.h>

namespace Norv {

std::vector<wxButton*> MainFrameProbe::buttons() const {
    std::vector<wxButton*> row;
    // The buttons are siblings of the editor; other children fail the cast and are skipped.
    for (wxWindow* child : frame_.editor->GetParent()->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child)) row.push_back(button);
    return row;
}

// Sends the click the way the toolkit does, so the frame's handler is reached through the
// button's own event propagation.
void MainFrameProbe::click(size_t index) const {
    // at() throws for an index past the end of the row.
    wxButton* button = buttons().at(index);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
    wxYield();
}

namespace GuiTesting {

MainFrame& mainFrame() { return *dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()); }

void settle() {
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
}

bool yieldUntil(const std::function<bool()>& done, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        // The condition is asked before the clock, so it gets one more chance after the last wait,
        // and one that already holds succeeds even with a time of 0.
        if (std::chrono::steady_clock::now() > deadline) return false;
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

std::string saveScreenshot(wxTopLevelWindow& window, const std::string& name) {
    window.Raise();
    window.Refresh();
    window.Update();
    settle();
    return captureScreenshot(window, name);
}

std::string captureScreenshot(const wxTopLevelWindow& window, const std::string& name) {
    std::filesystem::create_directories(screenshotDirectory());
    const std::string path = screenshotDirectory() + "/" + name;
    // The X server knows the top-level window by its title.
    const std::string command =
        "import -window '" + window.GetTitle().utf8_string() + "' '" + path + "'";
    // The path is returned only if the command exits with 0.
    return std::system(command.c_str()) == 0 ? path : std::string();
}

}  // namespace GuiTesting

}  // namespace Norv
