#pragma once

#include <wx/textctrl.h>

namespace Norv {

// Keeps a multi-line text control's text `pixels` away from its left and right borders. The
// toolkit's own margin setting does not reach multi-line controls on GTK, so the text view
// inside the control is asked directly; elsewhere this does nothing.
void padText(wxTextCtrl& control, int pixels);

}  // namespace Norv
