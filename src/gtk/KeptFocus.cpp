/*
 * Holds the window's GTK focus widget from construction to destruction, then gives it the focus
 * back if it was lost.
 */
#include "KeptFocus.h"

#include <wx/window.h>

#include <gtk/gtk.h>

// The toolkit does not always know where the focus is; GTK does.
KeptFocus::KeptFocus(wxWindow* window) : m_window(window)
{
    GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
    // The reference keeps the pointer valid even if the widget is destroyed meanwhile.
    if ( focused )
        m_focused = g_object_ref(focused);
}

KeptFocus::~KeptFocus()
{
    auto* const focused = static_cast<GtkWidget*>(m_focused);
    if ( !focused )
        return;
    GtkWindow* const window = GTK_WINDOW(m_window->GetHandle());
    // A widget taken out of the window meanwhile has another toplevel and gets no focus.
    if ( gtk_window_get_focus(window) != focused &&
         gtk_widget_get_toplevel(focused) == GTK_WIDGET(window) )
        gtk_widget_grab_focus(focused);
    g_object_unref(focused);
}
