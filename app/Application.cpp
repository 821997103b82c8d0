#include "app/Application.h"

#include "app/MainFrame.h"
#include "norv/Engine.h"

// The factory only; the entry point lives in Main.cpp so that the GUI tests can start this
// same application object under their own main().
wxIMPLEMENT_APP_NO_MAIN(Norv::Application);

namespace Norv {

bool Application::OnInit() {
    seedProcessRandom();
    auto* frame = new MainFrame();
    frame->Show();
    SetTopWindow(frame);
    return true;
}

}  // namespace Norv
