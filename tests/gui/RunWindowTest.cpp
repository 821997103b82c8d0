// What the window does while a script runs: the output is painted as it comes, the window is
// busy, and the user's keys and clicks made meanwhile do nothing, then or afterwards.

#include "GuiTesting.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace Norv {

namespace {

using namespace GuiTesting;

// Iterations of an empty loop that take about a tenth of a second of processor time in this
// build: a sanitizer build runs the same loop tens of times slower than a release build, and a
// fixed count would either tick too fast to see or run out of time.
long tenthOfASecond() {
    constexpr long PROBE = 2'000'000;
    Engine engine;
    engine.addFunction("print", [](std::string_view) {});
    Result<Script> script = engine.compile("real j;\nfor(j = 0; j < " + std::to_string(PROBE) + "; j += 1) {}\n");
    Instance instance(script.value(), {});
    const std::clock_t start = std::clock();
    EXPECT_TRUE(instance.run());
    const double seconds = std::max(double(std::clock() - start) / CLOCKS_PER_SEC, 1e-3);
    return std::max(100'000L, long(PROBE * 0.1 / seconds));
}

// Four lines about a tenth of a second of processor time apart, then as long again without
// output, so input made at the last line is still queued when the run ends.
const std::string& tickingScript() {
    static const std::string script = [] {
        const std::string loop = "    for(j = 0; j < " + std::to_string(tenthOfASecond()) + "; j += 1) {}\n";
        return "real i, j;\n"
               "for(i = 1; i <= 4; i += 1) {\n" +
               loop +
               "    print(\"tick \" + to_string(i));\n"
               "}\n" +
               loop;
    }();
    return script;
}

bool hasInk(const wxImage& image, const wxRect& area) {
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128) return true;
    return false;
}

wxString lastLine(const wxTextCtrl& pane) {
    wxString text = pane.GetValue();
    text.Trim();
    return text.AfterLast('\n');
}

// What the test saw from inside the run.
struct Sighting {
    std::string screenshot;
    bool lineShown = false;
    bool restCleared = false;
    bool busy = false;
};

class RunWindowTest : public testing::Test {
protected:
    // The screenshots see what covers the main window, so no reference window may be open.
    void SetUp() override {
        frame.closeReferenceWindow();
        frame.Raise();
        probe.output().Clear();
        settle();
    }

    void execute(const std::string& source) {
        probe.editor().SetValue(wxString::FromUTF8(source));
        probe.click(Execute);
    }

    // Checks the pane on screen, from inside the print that wrote "tick 3": the line before
    // it, painted by the previous print, shows, and the pane below it is blank.
    Sighting look() {
        Sighting seen;
        seen.busy = wxIsBusy();
        seen.screenshot = captureScreenshot(frame, "second-run-progress.png");
        wxImage shot(wxString::FromUTF8(seen.screenshot), wxBITMAP_TYPE_PNG);
        if (!shot.IsOk()) return seen;
        wxTextCtrl& output = probe.output();
        const long tick2 = output.GetValue().Find("tick 2");
        const wxPoint line = frame.ScreenToClient(output.ClientToScreen(output.PositionToCoords(tick2)));
        const wxRect pane(frame.ScreenToClient(output.GetScreenPosition()), output.GetClientSize());
        const int height = output.GetCharHeight();
        const int left = pane.GetLeft() + 2, width = pane.GetWidth() - 24;
        seen.lineShown = hasInk(shot, wxRect(left, line.y, width, height));
        seen.restCleared =
            !hasInk(shot, wxRect(left, line.y + 2 * height, width, pane.GetBottom() - 4 - line.y - 2 * height));
        return seen;
    }

    MainFrame& frame = mainFrame();
    MainFrameProbe probe{frame};
};

// A first run overflows the pane; the second must still paint each line as it comes. The timer
// fires inside the event loop that the painting runs, that is inside a print.
TEST_F(RunWindowTest, OutputIsPaintedWhileTheScriptRuns) {
    std::string first = "real i;\nfor(i = 0; i < 40; i += 1) print(\"first run, a line wider than the pane: \" + to_string(i) + \" ----------------------------------------\");\n";
    execute(first);
    settle();
    wxImage::AddHandler(new wxPNGHandler);

    std::optional<Sighting> seen;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!seen && lastLine(probe.output()) == "tick 3") seen = look();
    });
    watch.Start(10);
    execute(tickingScript());
    watch.Stop();

    ASSERT_TRUE(seen) << "no print was painted during the run";
    ASSERT_FALSE(seen->screenshot.empty());
    EXPECT_TRUE(seen->lineShown);
    EXPECT_TRUE(seen->restCleared) << "the first run's output is still on screen";
    EXPECT_TRUE(seen->busy);
    EXPECT_FALSE(wxIsBusy());
}

// Clicks on "Clear output" and "Execute" and a key typed into the editor, all made during the
// run, are neither acted on then nor replayed when it ends.
TEST_F(RunWindowTest, InputMadeDuringARunDoesNothing) {
    int clicksSeen = 0;
    const auto countClick = [&clicksSeen](wxCommandEvent& event) {
        ++clicksSeen;
        event.Skip();
    };
    frame.Bind(wxEVT_BUTTON, countClick);

    bool done = false;
    wxUIActionSimulator user;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done || lastLine(probe.output()) != "tick 4") return;
        done = true;
        for (size_t button : {ClearOutput, Execute}) {
            user.MouseMove(probe.buttons()[button]->GetScreenRect().GetPosition() + wxPoint(10, 10));
            user.MouseClick();
        }
        user.MouseMove(probe.editor().GetScreenRect().GetPosition() + wxPoint(20, 20));
        user.MouseClick();
        user.Char('x');
    });
    watch.Start(10);
    execute(tickingScript());
    watch.Stop();
    settle();
    frame.Unbind(wxEVT_BUTTON, countClick);

    ASSERT_TRUE(done);
    EXPECT_EQ(clicksSeen, 1);  // the test's own click that started the run
    EXPECT_EQ(probe.editor().GetValue(), wxString::FromUTF8(tickingScript()));
    EXPECT_TRUE(probe.output().GetValue().Contains("tick 4\n\nExecuted in ")) << probe.output().GetValue();
}

}  // namespace

}  // namespace Norv
