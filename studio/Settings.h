#pragma once

class wxFileHistory;
class wxTopLevelWindow;

namespace Norv {

class CodeEditor;

// What the studio keeps between sessions in the user's configuration: the window's size and
// place, the editor's font size and the recent files.
void restoreSettings(wxTopLevelWindow& window, CodeEditor& editor, wxFileHistory& recent);
void saveSettings(const wxTopLevelWindow& window, const CodeEditor& editor, wxFileHistory& recent);

}  // namespace Norv
