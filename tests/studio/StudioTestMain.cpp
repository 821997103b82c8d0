// Starts the studio's own application object on the display with a script named on its
// command line, runs the window tests, and finally closes the window as the user would.

#include "StudioTesting.h"

#include <cstring>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace Norv::StudioTesting {

namespace {

std::filesystem::path work;
std::filesystem::path start;
bool failedOutsideTests = false;

void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    failedOutsideTests = true;
    ADD_FAILURE_AT(file.utf8_str(), line) << "wxWidgets assertion in " << function << ": " << condition << " " << message;
}

// The work folder is given as --work-dir=PATH; it is emptied first.
void prepareFiles(int argc, char** argv) {
    constexpr const char* OPTION = "--work-dir=";
    work = std::filesystem::current_path() / "studio-work";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], OPTION, std::strlen(OPTION)) == 0) work = argv[i] + std::strlen(OPTION);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    start = work / "greeting.norv";
    std::ofstream(start, std::ios::binary) << START_SCRIPT;
}

// Closing the unmodified window from inside the running event loop must end the loop and
// keep the window's size for the next start.
bool closingEndsTheEventLoopAndKeepsTheSettings() {
    StudioFrame& frame = studioFrame();
    StudioProbe probe(frame);
    probe.editor().SetSavePoint();
    const wxSize size = frame.GetSize();
    wxWeakRef<wxFrame> window(&frame);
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
    const bool ended = !timedOut && !window;
    const bool kept = wxConfigBase::Get()->ReadLong("/Window/Width", 0) == size.x;
    if (!ended) std::cerr << "Closing the studio window did not end the application.\n";
    if (!kept) std::cerr << "The window's size was not kept.\n";
    return ended && kept;
}

}  // namespace

const char* const START_SCRIPT = "string greeting;\ngreeting = \"hello\";\nprint(greeting);\n";

const std::filesystem::path& startFile() { return start; }
const std::filesystem::path& workFolder() { return work; }

}  // namespace Norv::StudioTesting

int main(int argc, char** argv) {
    using namespace Norv::StudioTesting;
    testing::InitGoogleTest(&argc, argv);
    prepareFiles(argc, argv);
    wxSetAssertHandler(failOnAssert);
    std::string program = argv[0], script = startFile().string();
    char* studioArguments[] = {program.data(), script.data(), nullptr};
    int studioCount = 2;
    if (!wxEntryStart(studioCount, studioArguments)) return 2;
    if (!wxTheApp->CallOnInit()) return 2;
    settle();

    int status = 0;
    {
        // The tests call the window's handlers from outside the event loop, so a loop is made
        // active (not run) for what they do with it.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        status = RUN_ALL_TESTS();
    }
    if (!closingEndsTheEventLoopAndKeepsTheSettings() || failedOutsideTests) status = 1;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
