/*
 * Copies the window's geometry, the editor's font size and the recent files between the live
 * objects and the global wxConfig, with the same keys in both directions. An absent size or font
 * entry leaves what the caller has already set up. The configuration's current path moves to the
 * recent files' group for that list alone and goes back to the root afterwards.
 */
#include "studio/Settings.h"

#include "studio/CodeEditor.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/toplevel.h>

namespace Norv {

namespace {

const char* const WINDOW_X = "/Window/X";
const char* const WINDOW_Y = "/Window/Y";
const char* const WINDOW_WIDTH = "/Window/Width";
const char* const WINDOW_HEIGHT = "/Window/Height";
const char* const WINDOW_MAXIMIZED = "/Window/Maximized";
const char* const FONT_POINTS = "/Editor/FontPoints";
const char* const RECENT_FILES = "/RecentFiles";
constexpr int SMALLEST_SIDE = 200;

// A place saved on a display that is gone, or a size too small to use, is not restored.
void restoreGeometry(wxTopLevelWindow& window, wxConfigBase& config) {
    // The zero defaults for width and height fail the size test below, so a first start keeps the
    // window's initial size.
    const wxRect saved(int(config.ReadLong(WINDOW_X, -1)), int(config.ReadLong(WINDOW_Y, -1)),
                       int(config.ReadLong(WINDOW_WIDTH, 0)), int(config.ReadLong(WINDOW_HEIGHT, 0)));
    if (saved.width >= SMALLEST_SIDE && saved.height >= SMALLEST_SIDE &&
        wxDisplay::GetFromPoint(saved.GetTopLeft()) != wxNOT_FOUND)
        window.SetSize(saved);
    // Maximised last, so that leaving that state returns to the size just set.
    if (config.ReadBool(WINDOW_MAXIMIZED, false)) window.Maximize();
}

}  // namespace

void restoreSettings(wxTopLevelWindow& window, CodeEditor& editor, wxFileHistory& recent) {
    wxConfigBase* config = wxConfigBase::Get();
    restoreGeometry(window, *config);
    if (config->HasEntry(FONT_POINTS)) editor.setFontPoints(int(config->ReadLong(FONT_POINTS, 0)));
    config->SetPath(RECENT_FILES);
    recent.Load(*config);
    config->SetPath("/");
}

void saveSettings(const wxTopLevelWindow& window, const CodeEditor& editor, wxFileHistory& recent) {
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(WINDOW_MAXIMIZED, window.IsMaximized());
    // The rectangle of a maximised or minimised window is not the one to come back to, so the last
    // normal one stays stored.
    if (!window.IsMaximized() && !window.IsIconized()) {
        const wxRect rect = window.GetRect();
        config->Write(WINDOW_X, rect.x);
        config->Write(WINDOW_Y, rect.y);
        config->Write(WINDOW_WIDTH, rect.width);
        config->Write(WINDOW_HEIGHT, rect.height);
    }
    config->Write(FONT_POINTS, editor.fontPoints());
    config->DeleteGroup(RECENT_FILES);
    config->SetPath(RECENT_FILES);
    recent.Save(*config);
    config->SetPath("/");
    config->Flush();
}

}  // namespace Norv
