// Starts the demo's own application object on the display, runs the window tests against the
// main window it opened, and finally checks that closing that window ends the event loop.

#include "GuiTesting.h"

#include <cstring>
#include <iostream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace Norv::GuiTesting {

namespace {

std::string screenshotDirectoryPath = "screenshots";
wxString startScript;
bool failedOutsideTests = false;

// In the real program an assertion opens a dialog; here it is a test failure.
void failOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    failedOutsideTests = true;
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wxWidgets assertion in " << function << ": " << condition << " " << message;
}

void readArguments(int argc, char** argv) {
    constexpr const char* OPTION = "--screenshot-dir=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], OPTION, std::strlen(OPTION)) == 0)
            screenshotDirectoryPath = argv[i] + std::strlen(OPTION);
}

// Closes the main window (with a reference window open) from inside the running event loop,
// as the user would; the loop must end by itself and both windows must be gone.
bool closingEndsTheEventLoop() {
    MainFrame& frame = mainFrame();
    MainFrameProbe probe(frame);
    probe.click(ShowReference);
    wxWeakRef<wxFrame> main(&frame);
    wxWeakRef<wxFrame> reference(probe.referenceFrame());

    bool timedOut = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&timedOut](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    watchdog.StartOnce(10000);
    frame.CallAfter([&frame] { frame.Close(); });
    wxTheApp->OnRun();
    watchdog.Stop();

    const bool ended = !timedOut && !main && !reference;
    if (!ended) std::cerr << "Closing the main window did not end the application.\n";
    return ended;
}

}  // namespace

const wxString& initialScript() { return startScript; }
const std::string& screenshotDirectory() { return screenshotDirectoryPath; }

}  // namespace Norv::GuiTesting

int main(int argc, char** argv) {
    using namespace Norv::GuiTesting;
    testing::InitGoogleTest(&argc, argv);
    readArguments(argc, argv);
    wxSetAssertHandler(failOnAssert);
    if (!wxEntryStart(argc, argv)) return 2;
    if (!wxTheApp->CallOnInit()) return 2;
    startScript = Norv::MainFrameProbe(mainFrame()).editor().GetValue();
    settle();

    int status = 0;
    {
        // In the program the window's handlers run inside the event loop; here the tests call
        // them from outside it, so a loop is made active (not run) for what they do with it.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        status = RUN_ALL_TESTS();
    }
    if (!closingEndsTheEventLoop() || failedOutsideTests) status = 1;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
