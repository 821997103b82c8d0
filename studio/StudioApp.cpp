#include "studio/StudioApp.h"

#include "norv/Engine.h"
#include "studio/StudioFrame.h"

// The factory only; the entry point lives in Main.cpp so that the GUI tests can start this
// same application object under their own main().
wxIMPLEMENT_APP_NO_MAIN(Norv::StudioApp);

namespace Norv {

bool StudioApp::OnInit() {
    SetAppName("norv-studio");
    seedProcessRandom();
    std::optional<std::filesystem::path> file;
    if (argc > 1) file = std::filesystem::path(argv[1].utf8_string());
    auto* frame = new StudioFrame(file);
    frame->Show();
    SetTopWindow(frame);
    return true;
}

}  // namespace Norv
