#include "main.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <system_error>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "MainFrame.h"

#include "resources/icon.xpm"

namespace
{

// The toolkit's own XPM reader converts every pixel through wxString: measured
// side by side, GDK's reader takes some 13 % off the time to the mapped window.
// It needs no display, so it runs on a thread of its own, which saves some 6 %
// more than decoding on the GUI thread.
std::future<GdkPixbuf*> StartDecodingIcon()
{
    const auto decode = [] {
        return gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(icon_xpm));
    };
    try
    {
        return std::async(std::launch::async, decode);
    }
    catch ( const std::system_error& )
    {
        return std::async(std::launch::deferred, decode);
    }
}

wxIcon LauncherIcon(std::future<GdkPixbuf*>& decoding)
{
    wxIcon icon;
    GdkPixbuf* pixbuf = decoding.get();
    if ( pixbuf )
        icon.CopyFromBitmap(wxBitmap(pixbuf)); // the bitmap owns the pixbuf
    else
        icon = wxIcon(icon_xpm);
    return icon;
}

// The value of an environment variable, decoded as UTF-8 where it is not
// ASCII: the toolkit's own lookup decodes in the process's C locale and
// loses such a value, so a snap directory named in UTF-8 would vanish.
bool GetVariable(const char* name, wxString& value)
{
    const char* raw = std::getenv(name);
    if ( !raw )
        return false;
    value = wxString(raw, wxConvWhateverWorks);
    return true;
}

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

// The default theme draws the check box's mark from an SVG, and loading the
// SVG renderer for that one glyph costs more memory and time than the rest
// of the window. The theme ships the same mark as a PNG of 16 pixels: the
// same picture only at scale 1, and only in that theme (its dark variant
// included; another theme draws a mark of its own).
void UsePngCheckMark(int scale)
{
    if ( scale != 1 || ThemeInEffect() != "Adwaita" )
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

} // anonymous namespace

bool Application::Initialize(int& argc, wxChar** argv)
{
    // A Wayland session usually has an X11 display beside it, and only there
    // does RandR list the monitor's modes and can the window stay on top and
    // be centred.
    // Chosen here rather than through GDK_BACKEND, which the game would inherit.
    gdk_set_allowed_backends("x11,*");
    return wxApp::Initialize(argc, argv);
}

bool Application::OnInit()
{
    // Two jobs that need no window run beside GTK loading its theme below,
    // which takes longer than both: Pango sets up fontconfig on a thread of
    // its own as soon as its font map exists (the first text would wait for
    // it; measured side by side, starting it here takes some 10 % off the time
    // to the mapped window), and the icon is decoded on another.
    pango_cairo_font_map_get_default();
    auto icon = StartDecodingIcon();

    wxString gameDir;

    wxString userData;
    if ( GetVariable("SNAP_USER_DATA", userData) )
    {
        std::cout << "SNAP_USER_DATA detected, Change working directory to: "
                  << userData.mb_str(wxConvWhateverWorks) << std::endl;
        wxSetWorkingDirectory(userData);
    }
    if ( GetVariable("SNAP", gameDir) )
    {
        std::cout << "SNAP detected, Set executable directory to: "
                  << gameDir.mb_str(wxConvWhateverWorks) << std::endl;
    }

    wxImage::AddHandler(new wxPNGHandler);
    delete wxLog::SetActiveTarget(new wxLogStream(&std::cout, wxConvWhateverWorks));
    UsePngCheckMark(LargestScale());

    auto* frame = new MainFrame();
    frame->m_executableDir = gameDir;
    frame->SetIcon(LauncherIcon(icon));
    frame->Initialize();
    frame->LoadSettings();
    frame->Show(true);
    return true;
}

wxIMPLEMENT_APP(Application);
