#include "CheckMark.h"

#include <algorithm>
#include <string>

#include <gtk/gtk.h>

namespace
{

// The largest scale of any monitor: a window can move to any of them.
int LargestScale()
{
    int largest = 1;
    GdkDisplay* display = gdk_display_get_default();
    const int count = display ? gdk_display_get_n_monitors(display) : 0;
    for ( int i = 0; i < count; ++i )
    {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if ( monitor )
            largest = std::max(largest, gdk_monitor_get_scale_factor(monitor));
    }
    return largest;
}

// The theme GTK loads: GTK_THEME wins over the setting (and never shows in
// it), and may name a variant after a colon, as in "Adwaita:dark".
std::string ThemeInEffect()
{
    const char* forced = g_getenv("GTK_THEME");
    if ( forced && *forced )
    {
        const std::string theme = forced;
        return theme.substr(0, theme.find(':'));
    }

    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
    const std::string theme = name ? name : "";
    g_free(name);
    return theme;
}

} // anonymous namespace

// The default theme draws the mark from an SVG, which loads the SVG renderer
// (about 6.7 MiB) for that one glyph. The theme ships the same mark as a PNG
// of 16 pixels: the same picture only at scale 1, and only in that theme (its
// dark variant included; another theme draws a mark of its own).
void UseBitmapCheckMark()
{
    if ( LargestScale() != 1 || ThemeInEffect() != "Adwaita" )
        return;

    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
        "check:checked {"
        " -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/"
        "theme/Adwaita/assets/check-symbolic.symbolic.png\")); }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
        GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}
