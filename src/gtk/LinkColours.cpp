#include "LinkColours.h"

#include <wx/hyperlink.h>

#include <gtk/gtk.h>

// The theme's link colours are meant for the theme's own background, not for
// the window's fixed light one; under a dark theme they become unreadable.
// The native link ignores SetNormalColour and friends, but its text follows
// a style sheet of its own.
void UseLinkColours(wxHyperlinkCtrl* link, const char* normal,
                    const char* hover, const char* visited)
{
    GtkWidget* text = gtk_bin_get_child(GTK_BIN(link->GetHandle()));
    if ( !text )
        return;
    const wxString css = wxString::Format(
        "button:link > label { color: %s; }"
        " button:visited > label { color: %s; }"
        " button:link:hover > label, button:visited:hover > label"
        " { color: %s; }",
        normal, visited, hover);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(text),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}
