/*
 * Makes GTK draw the focus ring at once, without waiting for a key press.
 */
#include "FocusRing.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

void ShowFocusRing(wxTopLevelWindow* window)
{
    if ( auto* widget = static_cast<GtkWidget*>(window->GetHandle()) )
        gtk_window_set_focus_visible(GTK_WINDOW(widget), TRUE);
}
