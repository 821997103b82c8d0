/*
 * Fills a read-only text control once, at construction, with the engine's reference text in the
 * main frame's font. Closing is handed to the main frame, which clears its pointer so that the
 * next request builds a fresh window.
 */
#include "app/ReferenceFrame.h"

#include "app/MainFrame.h"
#include "app/TextConversion.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace Norv {

ReferenceFrame::ReferenceFrame(MainFrame* parent)
    : wxFrame(parent, wxID_ANY, "Norv reference", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame"),
      mainFrame(parent) {
    Bind(wxEVT_CLOSE_WINDOW, &ReferenceFrame::onClose, this, GetId());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(this, wxID_ANY, toWxString(mainFrame->referenceText()),
                                wxDefaultPosition, wxSize(400, 400),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP,
                                wxDefaultValidator, "text");
    text->SetFont(mainFrame->textFont());
    text->SetInsertionPoint(0);
    sizer->Add(text, 1, wxEXPAND, 0);
    // Fits the frame around the text control's 400 by 400 size, which also becomes its minimum.
    SetSizerAndFit(sizer);
}

// The main window destroys this one and forgets it; the default handling is not wanted.
void ReferenceFrame::onClose(wxCloseEvent&) { mainFrame->closeReferenceWindow(); }

}  // namespace Norv
