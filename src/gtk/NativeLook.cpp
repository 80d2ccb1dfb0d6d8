#include "NativeLook.h"

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <system_error>

#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "ProgramIcon.h"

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

void ChooseBackend()
{
    // A Wayland session usually has an X11 display beside it, and only there
    // does RandR list the monitor's modes and can the window stay on top and
    // be centred.
    // Chosen here rather than through GDK_BACKEND, which the game would inherit.
    gdk_set_allowed_backends("x11,*");
}

void PrepareLooks()
{
    // Pango sets up fontconfig on a thread of its own as soon as its font
    // map exists, beside GTK loading its theme, which takes longer; the first
    // text would wait for it. Measured side by side, starting it here takes
    // some 10 % off the time to the mapped window.
    pango_cairo_font_map_get_default();
    UsePngCheckMark(LargestScale());
}

// The toolkit's own XPM reader converts every pixel through wxString: measured
// side by side, GDK's reader takes some 13 % off the time to the mapped window.
// It needs no display, so it runs on a thread of its own, which saves some 6 %
// more than decoding on the GUI thread.
std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm)
{
    const auto decode = [xpm] {
        return gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm));
    };
    std::shared_ptr<std::future<GdkPixbuf*>> decoding;
    try
    {
        decoding = std::make_shared<std::future<GdkPixbuf*>>(
            std::async(std::launch::async, decode));
    }
    catch ( const std::system_error& )
    {
        decoding = std::make_shared<std::future<GdkPixbuf*>>(
            std::async(std::launch::deferred, decode));
    }
    return [decoding, xpm] {
        GdkPixbuf* pixbuf = decoding->get();
        if ( !pixbuf )
            return ProgramIcon(xpm);
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(pixbuf)); // the bitmap owns the pixbuf
        return wxIconBundle(icon);
    };
}

// GTK moves the focus with Tab and presses the focused button with Enter
// among the frame's own children, where a panel would only add a level for a
// screen reader to read.
wxWindow* MakeControlsParent(wxFrame* frame)
{
    return frame;
}

void FitToControls(wxFrame* frame, wxWindow* WXUNUSED(parent), wxSizer* sizer)
{
    frame->SetSizerAndFit(sizer, true);
}

// A screen reader takes a text as the label of the control created right
// after it; the mnemonic link makes the relation explicit.
void TieLabel(wxStaticText* label, wxWindow* control)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()),
                                  control->GetHandle());
}

// GTK sizes a list to fit the widest of its rows, measuring every one while
// the window is shown: with the thirty-odd sizes of a real monitor, some
// milliseconds of start-up. The list's width is fixed anyway, and every row
// is one line of the same font.
void MeasureShownEntryOnly(wxChoice* list)
{
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(list->GetHandle()));
    if ( shown && GTK_IS_CELL_VIEW(shown) )
        gtk_cell_view_set_fit_model(GTK_CELL_VIEW(shown), FALSE);
}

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

// The toolkit does not always know where the focus is; GTK does.
KeptFocus::KeptFocus(wxWindow* window) : m_window(window)
{
    GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
    if ( focused )
        m_focused = g_object_ref(focused);
}

KeptFocus::~KeptFocus()
{
    auto* const focused = static_cast<GtkWidget*>(m_focused);
    if ( !focused )
        return;
    GtkWindow* const window = GTK_WINDOW(m_window->GetHandle());
    if ( gtk_window_get_focus(window) != focused &&
         gtk_widget_get_toplevel(focused) == GTK_WIDGET(window) )
        gtk_widget_grab_focus(focused);
    g_object_unref(focused);
}

void ShowFocusRing(wxTopLevelWindow* window)
{
    if ( auto* widget = static_cast<GtkWidget*>(window->GetHandle()) )
        gtk_window_set_focus_visible(GTK_WINDOW(widget), TRUE);
}

namespace
{

// The innermost of parent's windows whose widget holds focus.
wxWindow* Holding(wxWindow* parent, GtkWidget* focus)
{
    for ( wxWindow* child : parent->GetChildren() )
    {
        if ( child->IsTopLevel() )
            continue;
        if ( wxWindow* inner = Holding(child, focus) )
            return inner;
        auto* widget = static_cast<GtkWidget*>(child->GetHandle());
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

namespace
{

// The toolkit's message boxes are GTK's own dialogs, run modally.
GtkDialog* OpenMessage()
{
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for ( GList* item = windows; item; item = item->next )
    {
        GtkWidget* widget = static_cast<GtkWidget*>(item->data);
        if ( GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget) &&
             gtk_window_get_modal(GTK_WINDOW(widget)) )
            found = GTK_DIALOG(widget);
    }
    g_list_free(windows);
    return found;
}

} // anonymous namespace

bool IsMessageOpen()
{
    return OpenMessage() != nullptr;
}

void AnswerMessage(bool accept)
{
    if ( GtkDialog* dialog = OpenMessage() )
        gtk_dialog_response(dialog, accept ? GTK_RESPONSE_OK : GTK_RESPONSE_DELETE_EVENT);
}
