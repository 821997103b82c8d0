#pragma once

#include <wx/app.h>

namespace Norv {

// The demo's application object: seeds the random generator and opens the main window.
class Application : public wxApp {
public:
    bool OnInit() override;
};

}  // namespace Norv

wxDECLARE_APP(Norv::Application);
