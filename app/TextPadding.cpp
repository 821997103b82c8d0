#include "app/TextPadding.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace Norv {

void padText([[maybe_unused]] wxTextCtrl& control, [[maybe_unused]] int pixels) {
#ifdef __WXGTK__
    // A multi-line control is a scrolled window holding the text view.
    auto* scrolled = static_cast<GtkWidget*>(control.GetHandle());
    if (!scrolled || !GTK_IS_BIN(scrolled)) return;
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(scrolled));
    if (!view || !GTK_IS_TEXT_VIEW(view)) return;
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), pixels);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), pixels);
#endif
}

}  // namespace Norv
