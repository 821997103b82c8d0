/*
 * Drives the studio window with simulated input and lets the toolkit catch up before a test looks
 * at the result. The pointer and key helpers send their input and then settle, which handles
 * pending events for about a tenth of a second; yieldUntil waits for a condition instead. The
 * application object and its top window must exist before these functions are used.
 */
#include "StudioTesting.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <cstdlib>

#include <wx/app.h>
#include <wx/utils.h>

namespace Norv::StudioTesting {

StudioFrame& studioFrame() { return *dynamic_cast<StudioFrame*>(wxTheApp->GetTopWindow()); }

void settle() {
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
}

bool yieldUntil(const std::function<bool()>& done, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

std::string saveScreenshot(wxTopLevelWindow& window, const std::string& name) {
    window.Refresh();
    window.Update();
    settle();
    const std::filesystem::path folder = workFolder().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    // The screen where the window is, so that the popups over it (completion lists, call tips)
    // are in the picture too.
    const wxRect area = window.GetScreenRect();
    // The crop is written as WIDTHxHEIGHT+X+Y: a window of 820 by 640 at (10, 20) gives
    // 820x640+10+20.
    const std::string command = "import -window root -crop " + std::to_string(area.width) + "x" +
                                std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                                std::to_string(area.y) + " +repage '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

void User::pointAt(wxWindow& window, wxPoint offset) {
    simulator.MouseMove(window.GetScreenRect().GetPosition() + offset);
    settle();
}

void User::clickAt(wxWindow& window, wxPoint offset) {
    pointAt(window, offset);
    click();
}

void User::click() {
    simulator.MouseClick();
    settle();
}

void User::press(int key, int modifiers) {
    simulator.Char(key, modifiers);
    settle();
}

// The simulator types printable characters only; a line break is a press of Enter.
void User::type(const char* text) {
    // For "a\nb" the first round types a and presses Enter, the second types b; the minimum keeps
    // the cut inside the text when no line break is left.
    for (std::string_view rest = text; !rest.empty();) {
        const size_t line = std::min(rest.find('\n'), rest.size());
        if (line > 0) simulator.Text(std::string(rest.substr(0, line)).c_str());
        if (line < rest.size()) simulator.Char(WXK_RETURN);
        rest.remove_prefix(std::min(line + 1, rest.size()));
    }
    settle();
}

}  // namespace Norv::StudioTesting
