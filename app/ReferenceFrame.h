#pragma once

#include <wx/frame.h>

class wxCloseEvent;

namespace Norv {

class MainFrame;

// The window listing every operator, function and constant; at most one is open at a time.
class ReferenceFrame : public wxFrame {
public:
    explicit ReferenceFrame(MainFrame* parent);

private:
    void onClose(wxCloseEvent& event);

    MainFrame* mainFrame;
};

}  // namespace Norv
