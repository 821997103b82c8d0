// What the engine's analysis brings into the editor: colours, error marks while typing,
// completion, signature help and hover, all driven by real keys and pointer moves.

#include "StudioTesting.h"

#include <gtest/gtest.h>
#include <wx/stc/stc.h>

namespace Norv {

namespace {

using namespace StudioTesting;

constexpr int ERROR_MARKERS = 1 << 0;

class AssistantTest : public testing::Test {
protected:
    void SetUp() override {
        probe.editor().SetSavePoint();
        frame.Raise();
        settle();
    }
    void TearDown() override {
        probe.editor().AutoCompCancel();
        probe.editor().CallTipCancel();
        probe.editor().SetSavePoint();
    }

    // Puts a script in the editor and waits for its analysis.
    void show(const char* source) {
        probe.editor().SetText(wxString::FromUTF8(source));
        probe.editor().GotoPos(probe.editor().GetLength());
        ASSERT_TRUE(analysed());
    }
    bool analysed() {
        return yieldUntil([this] { return probe.assistant().current() != nullptr; }, 5000);
    }
    int firstMarkedLine() { return probe.editor().MarkerNext(0, ERROR_MARKERS); }

    StudioFrame& frame = studioFrame();
    StudioProbe probe{frame};
    User user;
};

TEST_F(AssistantTest, ColoursComeFromTheEnginesTokens) {
    show("// note\nfunction real twice(real x) { return x * 2; }\nstring s;\ns = \"a\" + to_string(twice(1.5));\nprint(s);\n");
    CodeEditor& editor = probe.editor();
    const auto styleOf = [&editor](const char* text) {
        editor.SetTargetRange(0, editor.GetLength());
        const int at = editor.SearchInTarget(text);
        return at < 0 ? -1 : editor.GetStyleAt(at);
    };
    const struct {
        const char* text;
        int style;
    } cases[] = {
        {"// note", CodeEditor::Comment},   {"function", CodeEditor::Keyword}, {"real", CodeEditor::Type},
        {"twice", CodeEditor::Function},    {"x)", CodeEditor::Parameter},     {"return", CodeEditor::Keyword},
        {"2;", CodeEditor::Number},         {"s;", CodeEditor::Variable},      {"\"a\"", CodeEditor::String},
        {"to_string", CodeEditor::Builtin}, {"+", CodeEditor::Operator},
    };
    for (const auto& c : cases) EXPECT_EQ(styleOf(c.text), c.style) << c.text;
    EXPECT_FALSE(saveScreenshot(frame, "studio-highlighting.png").empty());
}

// Typed keys, no run: the error is underlined and marked in the margin after a short pause,
// its message shows in the status bar on its line, and F8 goes to it.
TEST_F(AssistantTest, TypingAnErrorMarksItWithoutRunning) {
    show("real x;\nx = 1;\n\nprint(to_string(x));\n");
    EXPECT_EQ(firstMarkedLine(), -1);
    probe.editor().GotoLine(2);
    user.pointAt(probe.editor());
    user.type("x = y;");
    ASSERT_TRUE(yieldUntil([this] { return firstMarkedLine() == 2; }, 5000));
    EXPECT_EQ(probe.output().GetLength(), 0) << "nothing ran";
    const wxString message = probe.editor().errorAt(probe.editor().PositionFromLine(2) + 4);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(probe.status(0), message);
    EXPECT_FALSE(saveScreenshot(frame, "studio-error-marker.png").empty());

    probe.editor().GotoPos(0);
    user.press(WXK_F8);
    EXPECT_EQ(probe.editor().GetCurrentPos(), probe.editor().PositionFromLine(2) + 4);

    user.press(WXK_END);
    for (int i = 0; i < 3; ++i) user.press(WXK_BACK);  // through "x =", wrong in other ways
    user.type(" 1;");
    ASSERT_TRUE(yieldUntil([this] { return firstMarkedLine() == -1; }, 5000))
        << "the fixed line loses its mark: " << probe.editor().GetText();
}

TEST_F(AssistantTest, EveryErrorOfTheScriptIsMarked) {
    show("real a;\na = b;\nstring s;\ns = 1;\nprint(s);\n");
    std::vector<int> lines;
    for (int line = firstMarkedLine(); line >= 0; line = probe.editor().MarkerNext(line + 1, ERROR_MARKERS))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<int>{1, 3}));
}

// The list narrows as the name is typed; string_repeat is gone once "l" follows.
TEST_F(AssistantTest, TypingTheStartOfABuiltinOffersItAndTabTakesIt) {
    show("string s;\n");
    user.pointAt(probe.editor());
    user.type("s = string_repl");
    ASSERT_TRUE(yieldUntil([this] { return probe.editor().AutoCompActive(); }, 5000));
    EXPECT_EQ(probe.editor().AutoCompGetCurrentText(), "string_replace");
    user.press(WXK_TAB);
    EXPECT_EQ(probe.editor().GetText(), "string s;\ns = string_replace");
}

TEST_F(AssistantTest, CtrlSpaceCompletesTheScriptsOwnNames) {
    show("real counter, count_max;\n");
    user.pointAt(probe.editor());
    user.type("cou");
    probe.editor().AutoCompCancel();
    user.press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(yieldUntil([this] { return probe.editor().AutoCompActive(); }, 5000));
    user.press(WXK_RETURN);
    EXPECT_EQ(probe.editor().GetText(), "real counter, count_max;\ncount_max") << "sorted, count_max comes first";
}

TEST_F(AssistantTest, AnOpeningParenthesisShowsTheOverloadsUntilTheCallCloses) {
    show("string s;\n");
    user.pointAt(probe.editor());
    user.type("s = string_part(\"abc\",");
    ASSERT_TRUE(yieldUntil([this] { return probe.editor().CallTipActive(); }, 5000));
    EXPECT_FALSE(saveScreenshot(frame, "studio-signature-help.png").empty());
    user.type(" 1)");
    EXPECT_FALSE(probe.editor().CallTipActive());
}

// The pointer resting on a name shows what the engine says of it.
TEST_F(AssistantTest, RestingThePointerOnANameShowsItsDeclaration) {
    show("real total;\ntotal = 3;\n");
    CodeEditor& editor = probe.editor();
    user.pointAt(editor, editor.PointFromPosition(editor.PositionFromLine(1) + 2) + wxPoint(0, editor.TextHeight(1) / 2));
    ASSERT_TRUE(yieldUntil([&editor] { return editor.CallTipActive(); }, 3000));
    EXPECT_FALSE(saveScreenshot(frame, "studio-hover.png").empty());
}

}  // namespace

}  // namespace Norv
