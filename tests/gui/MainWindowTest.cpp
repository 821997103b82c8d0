/*
 * Tests the main window from outside: scripts go into the editor, buttons and shortcuts are
 * triggered, and the two text panes are read back. The tests share the single window the
 * application opened, and the fixture resets its contents before each one. Expected results come
 * from other sources than the window, such as a separate engine for error reports and a prime
 * search in C++. Dialogs are answered by a hook, and the tests of shortcuts send simulated key
 * presses, which need the focus in the editor.
 */
#include "GuiTesting.h"

#include "app/TextConversion.h"

#include <regex>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

namespace Norv {

namespace {

using namespace GuiTesting;

// Compared character for character with the editor's text after start-up. Its range, 100000 to
// 100100, is also the one expectedPrimeLines searches, so the two must change together.
const char* const SAMPLE_SCRIPT =
    "function real is_priem(real x) {\n"
    "    if(x<2) return false;\n"
    "    if(x<4) return true;\n"
    "    if(x%2==0) return false;\n"
    "    real i;\n"
    "    for(i = 3; sqr(i)<=x; i += 2) {\n"
    "        if(x%i==0) return false;\n"
    "    }\n"
    "    return true;\n"
    "}\n"
    "\n"
    "real a, begin, end;\n"
    "begin = 100000;\n"
    "end = begin+100;\n"
    "for(a = begin; a<=end; a += 1) {\n"
    "    if(is_priem(a)) {\n"
    "        print(to_string(a)+\" is priem\");\n"
    "    }\n"
    "}\n";

std::vector<std::string> linesOf(const wxTextCtrl& pane) {
    std::vector<std::string> lines;
    // Empty tokens are kept, including the one after a final line break, so "a\n" gives "a" and
    // "". The tests count lines on that basis.
    wxStringTokenizer tokens(pane.GetValue(), "\n", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens()) lines.push_back(tokens.GetNextToken().utf8_string());
    return lines;
}

bool isTimingLine(const std::string& line, const char* phase) {
    // The time differs from run to run, so any number is accepted, but the whole line has to
    // match.
    return std::regex_match(line, std::regex(std::string(phase) + " in [0-9]+ ms\\."));
}

std::vector<std::string> expectedPrimeLines() {
    std::vector<std::string> lines;
    for (int n = 100000; n <= 100100; ++n) {
        bool prime = n % 2 != 0;
        // Odd divisors suffice, since even numbers are ruled out above. The search ends at the
        // square root, here at 315, because 317 * 317 = 100489 is beyond the range.
        for (int d = 3; prime && d * d <= n; d += 2) prime = n % d != 0;
        if (prime) lines.push_back(std::to_string(n) + " is priem");
    }
    return lines;
}

// What the engine reports for `source` when run outside the window, with a print that
// discards its argument.
Error engineReport(const std::string& source) {
    Engine engine;
    engine.addFunction("print", [](std::string_view) {});
    Result<Script> script = engine.compile(source);
    // A script that does not compile is not run, so the result is the compile error, the run-time
    // error, or an empty Error when both stages succeed.
    if (!script) return script.error();
    Instance instance(script.value());
    Result<void> ran = instance.run();
    return ran ? Error{} : ran.error();
}

std::pair<long, long> selectionOf(const wxTextCtrl& pane) {
    long from = -1, to = -1;
    pane.GetSelection(&from, &to);
    return {from, to};
}

// The error's stretch is highlighted, the text just around it is not, and the caret stands at
// its start with nothing selected, so the next key typed cannot replace it.
void expectErrorMarked(wxTextCtrl& editor, const Error& report) {
    const auto background = [&editor](long position) {
        wxTextAttr style;
        // Text without a background of its own counts as having the editor's colour, so unmarked
        // positions compare equal to it.
        return editor.GetStyle(position, style) && style.HasBackgroundColour()
                   ? style.GetBackgroundColour()
                   : editor.GetBackgroundColour();
    };
    // The stretch is half open: with position 10 and length 3, characters 10 to 12 are marked, and
    // 9 and 13 are not. The length must be at least 1, or to - 1 would lie before the stretch.
    const long from = long(report.position), to = long(report.position + report.length);
    EXPECT_EQ(selectionOf(editor), std::make_pair(from, from));
    EXPECT_EQ(editor.GetInsertionPoint(), from);
    EXPECT_NE(background(from), editor.GetBackgroundColour());
    EXPECT_EQ(background(to - 1), background(from));
    // An error at the very first character has nothing before it to look at.
    if (from > 0) {
        EXPECT_EQ(background(from - 1), editor.GetBackgroundColour());
    }
    EXPECT_EQ(background(to), editor.GetBackgroundColour());
}

// Answers the "Clear script" question and checks that it is the expected one.
class AnswerClearScript : public wxExpectModalBase<wxMessageDialog, AnswerClearScript> {
public:
    explicit AnswerClearScript(int answer) : answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), "Are you sure?");
        EXPECT_EQ(dialog->GetCaption(), "Clear script");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxNO_DEFAULT);
        return answer_;
    }

private:
    int answer_;
};

class MainWindowTest : public testing::Test {
protected:
    // What an earlier test left behind is removed here. A closed window is destroyed with a delay,
    // so settle has to run before the test starts.
    void SetUp() override {
        frame.closeReferenceWindow();
        probe.editor().SetValue(initialScript());
        probe.output().Clear();
        settle();
    }

    // The click calls the button's handler directly and then yields, so tests can read the output
    // as soon as this returns.
    void execute(const std::string& source) {
        probe.editor().SetValue(wxString::FromUTF8(source));
        probe.click(Execute);
    }

    MainFrame& frame = mainFrame();
    // Built from frame, so it has to be declared after it.
    MainFrameProbe probe{frame};
};

TEST_F(MainWindowTest, StartsWithTheSampleScriptAndTheButtonRow) {
    EXPECT_EQ(frame.GetTitle(), "Norv Demo");
    EXPECT_EQ(initialScript(), wxString(SAMPLE_SCRIPT));
    EXPECT_TRUE(probe.output().IsEmpty());
    EXPECT_FALSE(probe.output().IsEditable());
    EXPECT_TRUE(probe.editor().IsEditable());

    std::vector<wxString> labels;
    for (wxButton* button : probe.buttons()) labels.push_back(button->GetLabel());
    // The order matters beyond looks: click takes the Button values as indices into this row.
    EXPECT_EQ(labels, (std::vector<wxString>{"Execute", "Clear script", "Clear output", "Show reference"}));
    // The stretch spacer keeps "Show reference" at the right edge of the row.
    const wxButton& last = *probe.buttons().back();
    EXPECT_EQ(last.GetRect().GetRight(), probe.editor().GetRect().GetRight());

    // print is the last function of the registry.
    EXPECT_NE(probe.engine().referenceText().find("void print(string)\n\nConstants:"), std::string::npos);
}

TEST_F(MainWindowTest, TextPanesUseOneFixedWidthFont) {
    const wxFont& font = frame.textFont();
    EXPECT_EQ(font.GetPointSize(), 9);
    EXPECT_EQ(probe.editor().GetFont(), font);
    EXPECT_EQ(probe.output().GetFont(), font);
    wxClientDC dc(&probe.editor());
    dc.SetFont(font);
    // Narrow and wide letters take the same width only in a fixed-width font.
    EXPECT_EQ(dc.GetTextExtent("iiiiiiii").x, dc.GetTextExtent("MMMMMMMM").x);
}

TEST_F(MainWindowTest, ExecutingTheSampleListsThePrimesBetweenTimingLines) {
    probe.click(Execute);
    const std::vector<std::string> lines = linesOf(probe.output());
    const std::vector<std::string> primes = expectedPrimeLines();
    // The five extra lines are the two timing lines, an empty line on each side of the primes and
    // the empty token after the last line break. The range holds six primes, so 11 lines are
    // expected.
    ASSERT_EQ(lines.size(), primes.size() + 5) << probe.output().GetValue();
    EXPECT_TRUE(isTimingLine(lines[0], "Parsed")) << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 3), primes);
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_TRUE(isTimingLine(lines[lines.size() - 2], "Executed")) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "");  // the text ends with a line break

    const std::string path = saveScreenshot(frame, "main-window.png");
    ASSERT_FALSE(path.empty());
    // The PNG handler has to be registered before wxImage can load the file; wxImage takes
    // ownership of it.
    wxImage::AddHandler(new wxPNGHandler);
    wxImage shot(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetSize(), frame.GetClientSize());
}

TEST_F(MainWindowTest, ExecutingAgainClearsThePreviousOutput) {
    execute("print(\"once\");\n");
    execute("print(\"twice\");\n");
    const std::vector<std::string> lines = linesOf(probe.output());
    // One printed line between the same five others as for the sample; output left over from the
    // first run would make it more.
    ASSERT_EQ(lines.size(), 6u) << probe.output().GetValue();
    EXPECT_EQ(lines[2], "twice");
}

// The error lies below the editor's first screenful, after characters outside the ASCII range:
// the highlight counts characters, and the editor scrolls to it with a line of context above.
TEST_F(MainWindowTest, SyntaxErrorShowsOnlyTheReportAndMarksItsStretch) {
    // The three characters in the quotes take 2, 3 and 4 bytes in UTF-8. A position counted in
    // bytes would therefore lie 6 too far for everything after them.
    std::string source = "string s;\ns = \"\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E\";\nreal x;\n";
    for (int i = 0; i < 40; ++i) source += "x = x + 1;\n";
    source += "x = (1 + ;\n";
    const Error report = engineReport(source);
    ASSERT_EQ(report.text.rfind("Error: ", 0), 0u);
    // The lines before the faulty one hold 469 characters, so this makes sure that the error was
    // not reported near the top.
    ASSERT_GT(report.position, 400u);
    execute(source);
    // The whole text is compared, so a timing line next to the report would fail the test.
    EXPECT_EQ(probe.output().GetValue(), toWxString(report.text) + "\n");
    wxTextCtrl& editor = probe.editor();
    expectErrorMarked(editor, report);
    // The text view scrolls once it has laid out the new text, which takes a few frames.
    const auto inViewWithContext = [&] {
        const wxPoint shown = editor.PositionToCoords(report.position);
        const int line = editor.GetCharHeight();
        // One line fits above the error's line, and its own line and one more fit below its top
        // edge.
        return shown.y >= line && shown.y + 2 * line <= editor.GetClientSize().y;
    };
    EXPECT_TRUE(yieldUntil(inViewWithContext, 3000)) << editor.PositionToCoords(report.position).y;
    EXPECT_FALSE(saveScreenshot(frame, "error-highlight.png").empty());

    editor.WriteText("x");  // typing removes the highlight and replaces nothing
    // Exactly one character more: the typed one went in and none was lost.
    EXPECT_EQ(editor.GetValue().length(), wxString::FromUTF8(source).length() + 1);
    wxTextAttr style;
    ASSERT_TRUE(editor.GetStyle(report.position, style));
    EXPECT_TRUE(!style.HasBackgroundColour() || style.GetBackgroundColour() == editor.GetBackgroundColour());
}

TEST_F(MainWindowTest, RunTimeErrorFollowsTheOutputPrintedBeforeIt) {
    // The array is empty, so reading a[3] fails between the two prints, and "after" must not
    // appear.
    const std::string source = "print(\"before \xE2\x9C\x93\");\nreal[] a;\nprint(to_string(a[3]));\nprint(\"after\");\n";
    const Error report = engineReport(source);
    ASSERT_EQ(report.text.rfind("Error: ", 0), 0u);
    // expectErrorMarked looks at the last character of the stretch, so there has to be one.
    ASSERT_GT(report.length, 0u);
    execute(source);
    const std::vector<std::string> lines = linesOf(probe.output());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(isTimingLine(lines[0], "Parsed")) << lines[0];
    // Matched against the end of the output, so neither "after" nor a second timing line may
    // follow the report.
    const wxString expectedRest = wxString::FromUTF8("\nbefore \xE2\x9C\x93\n") + toWxString(report.text) + "\n";
    EXPECT_TRUE(probe.output().GetValue().EndsWith(expectedRest)) << probe.output().GetValue();
    expectErrorMarked(probe.editor(), report);
}

// NUL, an encoded surrogate and stray bytes would make the toolkit drop or truncate the text.
TEST_F(MainWindowTest, TextTheToolkitWouldRejectIsShownWithReplacementCharacters) {
    // 55296 is 0xD800, the first surrogate, which is not a character by itself. The print of "c"
    // shows that the text after the replaced parts survives.
    execute("print(\"a\" + chr(0) + \"b\");\nprint(chr(55296));\nprint(\"c\");\n");
    const wxString text = probe.output().GetValue();
    EXPECT_NE(text.Find(wxString(L"\na\uFFFDb\n\uFFFD\nc\n")), wxNOT_FOUND) << text;
}

TEST_F(MainWindowTest, ClearOutputEmptiesTheOutputPane) {
    execute("print(\"something\");\n");
    ASSERT_FALSE(probe.output().IsEmpty());
    probe.click(ClearOutput);
    EXPECT_TRUE(probe.output().IsEmpty());
    EXPECT_EQ(probe.editor().GetValue(), "print(\"something\");\n");
}

TEST_F(MainWindowTest, ClearScriptAsksFirst) {
    // The macro also fails the test if the click opens no dialog. Answering No has to leave the
    // script as it was.
    wxTEST_DIALOG(probe.click(ClearScript), AnswerClearScript(wxID_NO));
    EXPECT_EQ(probe.editor().GetValue(), initialScript());
    wxTEST_DIALOG(probe.click(ClearScript), AnswerClearScript(wxID_YES));
    EXPECT_TRUE(probe.editor().IsEmpty());
}

// The keys arrive through the X server, as the user presses them.
TEST_F(MainWindowTest, ClearedScriptComesBackWithUndo) {
    wxTextCtrl& editor = probe.editor();
    wxTEST_DIALOG(probe.click(ClearScript), AnswerClearScript(wxID_YES));
    ASSERT_TRUE(editor.IsEmpty());
    wxUIActionSimulator keyboard;
    editor.SetFocus();
    keyboard.MouseMove(editor.GetScreenRect().GetPosition() + wxPoint(20, 20));
    // The focus and the pointer have to be on the editor before the first key is sent.
    settle();
    const auto press = [&](int key, int modifiers) {
        keyboard.Char(key, modifiers);
        settle();
    };
    press('z', wxMOD_CONTROL);
    EXPECT_EQ(editor.GetValue(), initialScript());
    press('y', wxMOD_CONTROL);
    EXPECT_TRUE(editor.IsEmpty());
    // Undone again so that the second redo shortcut, Ctrl+Shift+Z, has something to bring back.
    press('z', wxMOD_CONTROL);
    EXPECT_EQ(editor.GetValue(), initialScript());
    press('z', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(editor.IsEmpty());
}

// The shortcuts arrive as real key presses through the X server.
TEST_F(MainWindowTest, ControlEnterAndF5Execute) {
    wxUIActionSimulator keyboard;
    probe.editor().SetFocus();
    probe.editor().SetInsertionPoint(0);
    keyboard.MouseMove(probe.editor().GetScreenRect().GetPosition() + wxPoint(20, 20));
    settle();
    for (int key : {int(WXK_RETURN), int(WXK_F5)}) {
        // Emptied for each key, so new output can come only from the key just pressed.
        probe.output().Clear();
        keyboard.Char(key, key == WXK_RETURN ? wxMOD_CONTROL : wxMOD_NONE);
        EXPECT_TRUE(yieldUntil([this] { return !probe.output().IsEmpty(); }, 5000)) << key;
        // The shortcut must not reach the text as well: a line break typed by Ctrl+Enter would
        // show up here.
        EXPECT_EQ(probe.editor().GetValue(), initialScript());
    }
}

}  // namespace

}  // namespace Norv
