/*
 * Tests the studio window that the application opened at start-up, by sending it keys, clicks and
 * events and then comparing its texts, title and files through StudioProbe. The fixture's tests
 * share this one window, so SetUp brings back the start script and an empty output before each of
 * them; the window's size and font are not reset there. The start-up test stays outside the
 * fixture, because SetUp would reopen the script and hide what the command line had done. Expected
 * message boxes are answered by Answer, so no user is needed.
 */
#include "StudioTesting.h"

#include "app/TextConversion.h"
#include "studio/Settings.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/config.h>
#include <wx/fdrepdlg.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/msgdlg.h>
#include <wx/srchctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

namespace Norv {

namespace {

using namespace StudioTesting;
using namespace std::chrono_literals;

// Reads in binary mode, so that the tests compare the exact bytes on disk; a file that cannot be
// opened gives an empty string.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives UTF-8 bytes, which is why the expected texts in the tests can be plain byte strings.
std::string textOf(wxStyledTextCtrl& pane) { return pane.GetText().utf8_string(); }

// Answers a message box after checking that it is the one expected.
class Answer : public wxExpectModalBase<wxMessageDialog, Answer> {
public:
    Answer(int answer, const char* messageStart, long style)
        : answer_(answer), messageStart_(messageStart), style_(style) {}

protected:
    // The returned value becomes the result of ShowModal, so the window goes on as if the user had
    // pressed that button. Only the start of the message is compared, and the style check looks at
    // the wanted bits alone, so other flags on the box do not matter.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_TRUE(dialog->GetMessage().StartsWith(messageStart_)) << dialog->GetMessage();
        EXPECT_EQ(dialog->GetMessageDialogStyle() & style_, style_);
        return answer_;
    }

private:
    int answer_;
    wxString messageStart_;
    long style_;
};

// Answer wants all of these bits present, so a box whose default is not Cancel fails the check.
const long SAVE_QUESTION = wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT;

// The state right after start-up, before any test has touched the window.
TEST(StudioStartTest, OpensTheFileNamedOnTheCommandLine) {
    StudioFrame& frame = studioFrame();
    StudioProbe probe(frame);
    EXPECT_EQ(textOf(probe.editor()), START_SCRIPT);
    EXPECT_EQ(probe.file(), std::filesystem::absolute(startFile()));
    EXPECT_EQ(frame.GetTitle(), "greeting.norv - Norv Studio");
    EXPECT_FALSE(probe.editor().GetModify());
    // Entry 0 of the file history is the newest one.
    EXPECT_EQ(probe.recent().GetHistoryFile(0).utf8_string(), std::filesystem::absolute(startFile()).string());
    EXPECT_FALSE(saveScreenshot(frame, "studio-main-window.png").empty());
}

class StudioWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The reference test leaves its window open, and it could cover the studio window or take
        // the keys of the next test.
        if (probe.reference()) probe.reference()->Close();
        // A test may have saved over the start file, so it is written anew before it is opened.
        std::ofstream(startFile(), std::ios::binary) << START_SCRIPT;
        // Marks the text as saved, so that what the last test typed does not count as unsaved
        // changes when the script is opened.
        probe.editor().SetSavePoint();
        ASSERT_TRUE(frame.openScript(startFile()));
        probe.output().clear();
        frame.Raise();
        settle();
    }

    // Replaces the text in the editor only; the file on disk keeps the start script. The caret
    // goes to the start, so whatever a test types next lands in front of the script.
    void setScript(const char* source) {
        probe.editor().SetText(wxString::FromUTF8(source));
        probe.editor().GotoPos(0);
    }

    // F5 pressed in the editor; waits for the run's end.
    void runWithF5() {
        // Keys go to the window under the pointer, so F5 would miss the editor without this.
        user.pointAt(probe.editor());
        user.press(WXK_F5);
        ASSERT_TRUE(yieldUntil([this] { return !probe.running(); }, 10000));
        settle();
    }

    StudioFrame& frame = studioFrame();
    // Built from frame, which therefore has to stay declared before it.
    StudioProbe probe{frame};
    User user;
};

TEST_F(StudioWindowTest, RunShowsTheOutputBetweenTheDemosTimingLines) {
    setScript("real i;\nfor(i = 1; i <= 3; i += 1) print(\"line \" + to_string(i));\n");
    runWithF5();
    // The whole output has to match, so a stray line anywhere fails the test; the times are left
    // open as digits because they differ from run to run.
    EXPECT_TRUE(std::regex_match(textOf(probe.output()),
                                 std::regex("Parsed in [0-9]+ ms\\.\n\nline 1\nline 2\nline 3\n\nExecuted in [0-9]+ ms\\.\n")))
        << textOf(probe.output());
}

// Where the toolbar shows the tool with `label`, in the toolbar's coordinates; the toolkit's
// own tool items know, the wrapper does not tell.
wxPoint toolCentre(wxToolBar& bar, const wxString& label) {
    auto* toolbar = static_cast<GtkWidget*>(bar.GetHandle());
    if (GTK_IS_BIN(toolbar)) toolbar = gtk_bin_get_child(GTK_BIN(toolbar));  // inside an event box
    if (!GTK_IS_TOOLBAR(toolbar)) return {-1, -1};
    // The wrapper's position also serves as the toolkit's item index, which relies on both holding
    // the tools in the same order. A missing label or an item that cannot be located ends in (-1,
    // -1), which the caller tests for.
    for (size_t position = 0; position < bar.GetToolsCount(); ++position) {
        if (bar.GetToolByPos(int(position))->GetLabel() != label) continue;
        GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), int(position));
        int x = 0, y = 0;
        if (!item || !gtk_widget_translate_coordinates(GTK_WIDGET(item), toolbar, 0, 0, &x, &y)) break;
        // An item that begins at x = 100 and is 40 wide gives 120.
        return {x + gtk_widget_get_allocated_width(GTK_WIDGET(item)) / 2,
                y + gtk_widget_get_allocated_height(GTK_WIDGET(item)) / 2};
    }
    return {-1, -1};
}

// The loop runs on its own thread: the window takes typing meanwhile, the edit does not reach
// the run, and Shift+F5, or the Stop button, ends it within a fraction of a second.
TEST_F(StudioWindowTest, AnEndlessLoopRunsWhileTheWindowAnswersAndStops) {
    wxToolBar& bar = *frame.GetToolBar();
    const wxPoint stopButton = toolCentre(bar, "Stop");
    ASSERT_GE(stopButton.x, 0);
    // The first round stops the run with Shift+F5, the second with the toolbar button.
    for (bool byButton : {false, true}) {
        setScript("print(\"looping\");\nwhile(1) {}\n");
        probe.output().clear();
        user.pointAt(probe.editor());
        user.press(WXK_F5);
        // Only the script's own output proves that the run has reached the loop; typing before
        // that would not show that the window answers during a run.
        ASSERT_TRUE(yieldUntil([this] { return textOf(probe.output()).find("looping") != std::string::npos; }, 5000));
        EXPECT_TRUE(probe.running());
        user.type("// typed during the run\n");
        EXPECT_EQ(textOf(probe.editor()), "// typed during the run\nprint(\"looping\");\nwhile(1) {}\n");
        if (!byButton) {
            EXPECT_FALSE(saveScreenshot(frame, "studio-running.png").empty());
        }

        // The pointer is moved before the clock is read, because pointAt settles for about a tenth
        // of a second that is no part of stopping.
        if (byButton) user.pointAt(bar, stopButton);
        const auto pressed = std::chrono::steady_clock::now();
        if (byButton) {
            user.click();
        } else {
            user.press(WXK_F5, wxMOD_SHIFT);
        }
        ASSERT_TRUE(yieldUntil([this] { return !probe.running(); }, 2000)) << byButton;
        // The time includes the settling after the click or key press, at least 100 ms, so the
        // limit cannot be drawn much tighter.
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, 900ms) << byButton;
        settle();
        EXPECT_NE(textOf(probe.output()).find("Error: Script cancelled."), std::string::npos) << textOf(probe.output());
        EXPECT_EQ(textOf(probe.output()).find("Executed in"), std::string::npos);
    }
}

// The run-time error's report is a link; a click on it puts the caret at the error's line and
// column, counted in characters although the line holds wider ones before the error.
TEST_F(StudioWindowTest, AnErrorInTheOutputLeadsToItsPlace) {
    // The two wide characters, of two and three bytes, are in the string on the second line. The
    // error is on the fourth: the array is empty, and position 27, counted from 0, is the bracket
    // of a[2].
    setScript("string s;\ns = \"\xC3\xA4\xE2\x82\xAC\";\nreal[] a;\nprint(s); print(to_string(a[2]));\n");
    runWithF5();
    ASSERT_GE(probe.output().linkPosition(), 0) << textOf(probe.output());
    EXPECT_NE(textOf(probe.output()).find("Line 4, pos 27:"), std::string::npos) << textOf(probe.output());
    // Puts the caret away from the error, so that only the click can have brought it there.
    probe.editor().GotoPos(0);

    OutputConsole& output = probe.output();
    const int link = output.linkPosition();
    // A position scrolled out of view has no point that could be clicked, so the link's line is
    // brought into view first.
    output.ScrollToLine(output.LineFromPosition(link));
    settle();
    // Eight pixels in and half a line down hits the link's first letters instead of the corner
    // where its text begins.
    user.clickAt(output, output.PointFromPosition(link) + wxPoint(8, output.TextHeight(0) / 2));
    settle();
    CodeEditor& editor = probe.editor();
    EXPECT_EQ(editor.GetCurrentLine(), 3);
    EXPECT_EQ(editor.GetCurrentPos(), editor.PositionRelative(editor.PositionFromLine(3), 27));
    EXPECT_FALSE(saveScreenshot(frame, "studio-error-link.png").empty());
}

// A script may print far more than anyone reads; the pane keeps the end of it, whole lines.
TEST_F(StudioWindowTest, TheOutputKeepsItsLastPartOnly) {
    OutputConsole& output = probe.output();
    const std::string line(1023, 'x');
    std::string block;
    for (int i = 0; i < 1024; ++i) block += line + "\n";  // 1 MiB
    // Each line is 1024 bytes with its line break, so 17 blocks make 17 MiB, one more than the
    // pane may hold. Some text must have been dropped, and the lower bound of 7 MiB catches a cut
    // that drops too much.
    for (int i = 0; i < 17; ++i) output.write(block);
    output.writeLink("Error: the last line.\n", 1, 0);
    EXPECT_LE(output.GetLength(), 16 << 20);
    EXPECT_GE(output.GetLength(), 7 << 20);
    EXPECT_EQ(output.GetLineText(0), wxString(line)) << "no line is cut";
    EXPECT_TRUE(output.GetText().EndsWith(wxString(line) + "\nError: the last line.\n"));
    // The link's position has to fit the shortened text, not the count of all bytes ever written.
    EXPECT_EQ(output.GetTextRange(output.linkPosition(), output.linkPosition() + 6), "Error:");
    output.clear();
}

TEST_F(StudioWindowTest, TypingMarksTheTitleAndCtrlSSavesAsUtf8) {
    user.pointAt(probe.editor());
    user.type("// caf");
    probe.editor().AddText(wxString::FromUTF8("\xC3\xA9\n"));  // the simulator types ASCII only
    EXPECT_EQ(frame.GetTitle(), "*greeting.norv - Norv Studio");
    user.press('s', wxMOD_CONTROL);
    // The accented letter must arrive as its two UTF-8 bytes, in front of the untouched script.
    EXPECT_EQ(contentsOf(startFile()), std::string("// caf\xC3\xA9\n") + START_SCRIPT);
    EXPECT_EQ(frame.GetTitle(), "greeting.norv - Norv Studio");
}

// Cancel is the default answer, and it leaves the window, the text and the file as they were.
TEST_F(StudioWindowTest, ClosingOrNewWithUnsavedChangesAsksAndCancelKeepsThem) {
    user.pointAt(probe.editor());
    user.type("x");
    const std::string edited = textOf(probe.editor());
    // wxTEST_DIALOG also fails when no box appears, so a window that closed without asking would
    // be noticed.
    wxTEST_DIALOG(user.press('q', wxMOD_CONTROL), Answer(wxID_CANCEL, "Save the changes to greeting.norv?", SAVE_QUESTION));
    wxTEST_DIALOG(user.press('n', wxMOD_CONTROL), Answer(wxID_CANCEL, "Save the changes to greeting.norv?", SAVE_QUESTION));
    EXPECT_TRUE(frame.IsShown());
    EXPECT_EQ(textOf(probe.editor()), edited);
    EXPECT_TRUE(probe.editor().GetModify());
    EXPECT_EQ(contentsOf(startFile()), START_SCRIPT);

    // With No the edit is dropped: the editor becomes empty and untitled, while the file still
    // holds the start script.
    wxTEST_DIALOG(user.press('n', wxMOD_CONTROL), Answer(wxID_NO, "Save the changes", SAVE_QUESTION));
    EXPECT_EQ(textOf(probe.editor()), "");
    EXPECT_EQ(frame.GetTitle(), "Untitled - Norv Studio");
    EXPECT_EQ(contentsOf(startFile()), START_SCRIPT);
}

TEST_F(StudioWindowTest, AFileThatIsNotUtf8IsRefusedAndNothingChanges) {
    const std::filesystem::path latin1 = workFolder() / "latin1.norv";
    // In UTF-8 the byte E9 opens a sequence of three bytes, but a quotation mark follows it, so
    // the text is invalid.
    std::ofstream(latin1, std::ios::binary) << "print(\"caf\xE9\");\n";
    wxTEST_DIALOG(EXPECT_FALSE(frame.openScript(latin1)),
                  Answer(wxID_OK, (latin1.string() + " cannot be opened.\n\nIt is not UTF-8 text").c_str(),
                         wxOK | wxICON_ERROR));
    EXPECT_EQ(textOf(probe.editor()), START_SCRIPT);
    EXPECT_EQ(probe.file(), std::filesystem::absolute(startFile()));
    EXPECT_EQ(frame.GetTitle(), "greeting.norv - Norv Studio");
}

// A new line after "{" goes one step in, a "}" typed first on its line comes back out, and
// Ctrl+/ comments the lines out and in again.
TEST_F(StudioWindowTest, IndentsAfterABraceAndTogglesComments) {
    setScript("");
    user.pointAt(probe.editor());
    // The four spaces expected below are never typed: Enter after the opening brace adds them, and
    // the closing brace takes them away from its own line.
    user.type("if (1) {\nprint(\"in\");\n}\n");
    EXPECT_EQ(textOf(probe.editor()), "if (1) {\n    print(\"in\");\n}\n");
    probe.editor().SelectAll();
    user.press('/', wxMOD_CONTROL);
    EXPECT_EQ(textOf(probe.editor()), "// if (1) {\n//     print(\"in\");\n// }\n");
    user.press('/', wxMOD_CONTROL);
    EXPECT_EQ(textOf(probe.editor()), "if (1) {\n    print(\"in\");\n}\n");
    user.press('z', wxMOD_CONTROL);
    EXPECT_EQ(textOf(probe.editor()), "// if (1) {\n//     print(\"in\");\n// }\n") << "undo takes back the toggle";
}

// The dialog's buttons send these events; a replacement that contains the searched text is not
// searched again, and one undo takes the whole replacement back.
TEST_F(StudioWindowTest, ReplaceAllAndFindNextFromTheDialog) {
    setScript("real ab;\nab = ab + 1;\n");
    user.pointAt(probe.editor());
    user.press('h', wxMOD_CONTROL);
    wxFindReplaceDialog* dialog = nullptr;
    // The probe gives no access to the dialog, so it is looked up among the application's open
    // top-level windows.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<wxFindReplaceDialog*>(window)) dialog = found;
    ASSERT_NE(dialog, nullptr);
    const auto send = [dialog](wxEventType type, const char* find, const char* replace) {
        // The event carries the dialog's id and object as one from its buttons would, so it takes
        // the same way to the window's handlers.
        wxFindDialogEvent event(type, dialog->GetId());
        event.SetEventObject(dialog);
        event.SetFindString(find);
        event.SetReplaceString(replace);
        event.SetFlags(wxFR_DOWN | wxFR_MATCHCASE | wxFR_WHOLEWORD);
        dialog->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_FIND_REPLACE_ALL, "ab", "abc_ab");
    EXPECT_EQ(textOf(probe.editor()), "real abc_ab;\nabc_ab = abc_ab + 1;\n");
    user.pointAt(probe.editor());
    user.press('z', wxMOD_CONTROL);
    EXPECT_EQ(textOf(probe.editor()), "real ab;\nab = ab + 1;\n");

    probe.editor().GotoPos(0);
    send(wxEVT_FIND, "ab", "");
    // The word stands at 5, 9 and 14. The search from the top selects 5, two presses of F3 go over
    // 9 to 14, and the third finds nothing below and wraps to 5.
    EXPECT_EQ(probe.editor().GetSelectionStart(), 5);
    user.press(WXK_F3);
    user.press(WXK_F3);
    EXPECT_EQ(probe.editor().GetSelectionStart(), 14);
    user.press(WXK_F3);
    EXPECT_EQ(probe.editor().GetSelectionStart(), 5) << "from the top again";
    dialog->Close();
    settle();
}

TEST_F(StudioWindowTest, TheReferenceOpensWithF1AndItsSearchFindsAName) {
    user.pointAt(probe.editor());
    user.press(WXK_F1);
    ReferenceWindow* reference = probe.reference();
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->IsShown());
    EXPECT_EQ(reference->textView().GetValue(), toWxString(probe.engine().referenceText()));
    // Setting the value sends a text event as typing does, so the search runs without a key press.
    // The capitals show that it ignores case.
    reference->searchBox().SetValue("STRING_REPLACE_FIRST");
    settle();
    long from = 0, to = 0;
    reference->textView().GetSelection(&from, &to);
    EXPECT_EQ(reference->textView().GetRange(from, to), "string_replace_first");
    EXPECT_FALSE(saveScreenshot(*reference, "studio-reference.png").empty());
    EXPECT_FALSE(reference->findNext("no such name anywhere", false));
}

TEST_F(StudioWindowTest, TheExamplesMenuOpensTheShippedScripts) {
    std::vector<std::filesystem::path> shipped;
    std::error_code missing;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception; the test then still compares the lists before it is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(NORV_EXAMPLES_DIR, missing))
        if (entry.path().extension() == ".norv") shipped.push_back(entry.path());
    // A directory is listed in no fixed order, so the paths are sorted before they are compared
    // with the menu's.
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(probe.examples(), shipped);
    if (shipped.empty()) GTEST_SKIP() << "no examples in " << NORV_EXAMPLES_DIR;
    wxMenuBar& menus = *frame.GetMenuBar();
    const int id = menus.FindMenuItem("File", shipped.front().stem().string());
    ASSERT_NE(id, wxNOT_FOUND);
    // The command is sent straight to the window, which avoids opening the menu on the screen.
    wxCommandEvent choose(wxEVT_MENU, id);
    frame.ProcessWindowEvent(choose);
    EXPECT_EQ(textOf(probe.editor()), contentsOf(shipped.front()));
    EXPECT_EQ(probe.file(), shipped.front());
}

// A new window starts with the size, the font size and the recent files the last one kept.
TEST_F(StudioWindowTest, SettingsCarryOverToTheNextWindow) {
    frame.SetSize(wxSize(820, 640));
    probe.editor().setFontPoints(14);
    settle();
    // The settings have to be saved before the second window is created, since it is expected to
    // start from them.
    saveSettings(frame, probe.editor(), probe.recent());
    auto* next = new StudioFrame();
    StudioProbe nextProbe(*next);
    EXPECT_EQ(next->GetSize(), wxSize(820, 640));
    EXPECT_EQ(nextProbe.editor().fontPoints(), 14);
    EXPECT_EQ(nextProbe.recent().GetHistoryFile(0), probe.recent().GetHistoryFile(0));
    // A top-level window is ended with Destroy, not delete, so that wxWidgets can finish its
    // pending events first.
    next->Destroy();
    // SetUp does not touch the font, so the size is put back here for the tests that follow.
    probe.editor().setFontPoints(10);
    settle();
}

}  // namespace

}  // namespace Norv
