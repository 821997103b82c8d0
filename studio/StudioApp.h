#pragma once

#include <wx/app.h>

namespace Norv {

// The studio's application object: seeds the random generator and opens the main window,
// with the file named on the command line if there is one.
class StudioApp : public wxApp {
public:
    bool OnInit() override;
};

}  // namespace Norv

wxDECLARE_APP(Norv::StudioApp);
