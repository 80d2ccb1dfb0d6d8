/*
 * Asks GTK for the window's focus widget, then searches the toolkit's window tree for the
 * innermost child holding it.
 */
#include "FocusedControl.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace
{

// The innermost of parent's windows whose widget holds focus.
wxWindow* Holding(wxWindow* parent, GtkWidget* focus)
{
    for ( wxWindow* child : parent->GetChildren() )
    {
        if ( child->IsTopLevel() )
            continue;
        // Descendants are tried first: for a field in a panel, the field is returned, not the
        // panel.
        if ( wxWindow* inner = Holding(child, focus) )
            return inner;
        auto* widget = static_cast<GtkWidget*>(child->GetHandle());
        // A control can consist of several widgets, so focus on an inner one counts too.
        if ( widget && (widget == focus || gtk_widget_is_ancestor(focus, widget)) )
            return child;
    }
    return nullptr;
}

} // anonymous namespace

wxWindow* FocusedControl(wxTopLevelWindow* window)
{
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    GtkWidget* focus = widget ? gtk_window_get_focus(GTK_WINDOW(widget)) : nullptr;
    return focus ? Holding(window, focus) : nullptr;
}
