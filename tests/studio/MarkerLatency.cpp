// Measures, in the real window, the time from a key that breaks a line of a long script to the
// error's marker in the margin, and from the key to the character in the editor. Not a test:
// run it under a virtual X server with the script to measure, for example
//   xvfb-run -a build/tests/studio/norv_studio_marker_latency long.norv

#include "StudioTesting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/uiaction.h>

namespace Norv::StudioTesting {

const char* const START_SCRIPT = "";
namespace {
std::filesystem::path script;
}
const std::filesystem::path& startFile() { return script; }
const std::filesystem::path& workFolder() { return script; }

}  // namespace Norv::StudioTesting

namespace {

using namespace Norv;
using namespace Norv::StudioTesting;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 15;
constexpr int ERROR_MARKERS = 1 << 0;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A "#" typed at the start of a line in the middle of the script is an invalid character.
void measure(StudioProbe& probe) {
    CodeEditor& editor = probe.editor();
    User user;
    wxUIActionSimulator keys;
    yieldUntil([&probe] { return probe.assistant().current() != nullptr; }, 30000);
    const int line = editor.GetLineCount() / 2;
    std::vector<double> toKey, toMarker, toClear;
    for (int round = 0; round < ROUNDS; ++round) {
        editor.GotoLine(line);
        user.pointAt(editor);
        const int length = editor.GetLength();
        const Clock::time_point pressed = Clock::now();
        keys.Char('#');
        yieldUntil([&] { return editor.GetLength() > length; }, 5000);
        toKey.push_back(millisecondsSince(pressed));
        yieldUntil([&] { return editor.MarkerNext(0, ERROR_MARKERS) == line; }, 10000);
        toMarker.push_back(millisecondsSince(pressed));
        const Clock::time_point deleted = Clock::now();
        keys.Char(WXK_BACK);
        yieldUntil([&] { return editor.MarkerNext(0, ERROR_MARKERS) < 0; }, 10000);
        toClear.push_back(millisecondsSince(deleted));
    }
    std::printf("%d lines, %d bytes, %d rounds (medians, min to max)\n", editor.GetLineCount(), editor.GetLength(), ROUNDS);
    std::printf("key to character in the editor: %.1f ms (%.1f to %.1f)\n", median(toKey),
                *std::min_element(toKey.begin(), toKey.end()), *std::max_element(toKey.begin(), toKey.end()));
    std::printf("key to error marker: %.1f ms (%.1f to %.1f)\n", median(toMarker),
                *std::min_element(toMarker.begin(), toMarker.end()), *std::max_element(toMarker.begin(), toMarker.end()));
    std::printf("fix to marker gone: %.1f ms\n", median(toClear));

    std::vector<double> analyses;
    const std::string text = editor.utf8Text();
    for (int round = 0; round < ROUNDS; ++round) {
        const Clock::time_point start = Clock::now();
        probe.engine().analyze(text);
        analyses.push_back(millisecondsSince(start));
    }
    std::printf("one analysis of the script alone: %.1f ms\n", median(analyses));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 64;
    }
    Norv::StudioTesting::script = std::filesystem::absolute(argv[1]);
    if (!wxEntryStart(argc, argv)) return 2;
    if (!wxTheApp->CallOnInit()) return 2;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        settle();
        StudioProbe probe(studioFrame());
        measure(probe);
        probe.editor().SetSavePoint();
    }
    studioFrame().Close();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
