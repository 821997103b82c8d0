#pragma once

#include <functional>

#include <wx/stc/stc.h>

namespace Norv {

// The read-only pane that shows what a run printed and how it ended, about its last 8 to
// 16 MiB. An error's report is a link: a click on it hands the error's line and column to the
// window.
class OutputConsole : public wxStyledTextCtrl {
public:
    // Line from 1, column from 0 in characters, as the report writes them.
    using LinkHandler = std::function<void(int line, int column)>;

    OutputConsole(wxWindow* parent, LinkHandler onLink);

    // Appends UTF-8 text at the end and shows the end.
    void write(std::string_view utf8);
    // Appends an error's report as a link to its place in the script.
    void writeLink(std::string_view utf8, int line, int column);
    void clear();

    // Where the link is, for the tests: its first byte, or -1 when there is none.
    int linkPosition() const { return link.line > 0 ? link.from : -1; }

private:
    enum Style : int { Plain, Link };

    void append(std::string_view utf8, int style);
    void dropOldest();
    void onHotspotClick(wxStyledTextEvent& event);

    struct Target {
        int from = 0;
        int line = 0;
        int column = 0;
    };
    Target link;
    LinkHandler onLink;
};

}  // namespace Norv
