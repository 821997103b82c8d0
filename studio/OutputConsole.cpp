#include "studio/OutputConsole.h"

#include "app/TextConversion.h"

namespace Norv {

namespace {

// Output past this is dropped from the top, whole lines at a time, down to half of it: a
// script may print for as long as its time limit lets it, far more than anyone reads.
constexpr int MAX_BYTES = 16 << 20;

}  // namespace

OutputConsole::OutputConsole(wxWindow* parent, LinkHandler onLink_)
    : wxStyledTextCtrl(parent, wxID_ANY), onLink(std::move(onLink_)) {
    const wxFont font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                      "Liberation Mono");
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleClearAll();
    StyleSetForeground(Link, wxColour(0, 60, 200));
    StyleSetUnderline(Link, true);
    StyleSetHotSpot(Link, true);
    SetMarginWidth(1, 0);
    SetReadOnly(true);
    SetUndoCollection(false);
    SetCaretLineVisible(false);
    SetScrollWidth(1);  // grows with the longest line shown
    SetScrollWidthTracking(true);
    Bind(wxEVT_STC_HOTSPOT_CLICK, &OutputConsole::onHotspotClick, this);
}

void OutputConsole::write(std::string_view utf8) { append(utf8, Plain); }

void OutputConsole::writeLink(std::string_view utf8, int line, int column) {
    link = {GetLength(), line, column};
    append(utf8, Link);
}

void OutputConsole::clear() {
    SetReadOnly(false);
    ClearAll();
    SetReadOnly(true);
    link = {};
}

// Script output can hold bytes that are not UTF-8; they show as U+FFFD, as in the demo.
void OutputConsole::append(std::string_view utf8, int style) {
    if (utf8.empty()) return;
    const int from = GetLength();
    SetReadOnly(false);
    AppendText(toWxString(utf8));
    SetReadOnly(true);
    StartStyling(from);
    SetStyling(GetLength() - from, style);
    if (GetLength() > MAX_BYTES) dropOldest();
    GotoPos(GetLength());
}

void OutputConsole::dropOldest() {
    const int cut = PositionFromLine(LineFromPosition(GetLength() - MAX_BYTES / 2) + 1);
    SetReadOnly(false);
    DeleteRange(0, cut);
    SetReadOnly(true);
    link.from -= cut;
    if (link.from < 0) link = {};
}

void OutputConsole::onHotspotClick(wxStyledTextEvent& event) {
    if (link.line > 0 && onLink) CallAfter([this] { onLink(link.line, link.column); });
    event.Skip();
}

}  // namespace Norv
