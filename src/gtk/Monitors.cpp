// The monitors as GTK and the X server's RandR extension see them: the
// toolkit's own mode list holds only the current size on this port.
#include "Monitors.h"

#include <utility>

#include <wx/window.h>

// Last: the X headers define macros (None, Status, Bool) that clash with
// names in the toolkit's headers.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/Xrandr.h>

namespace
{

// The GDK monitor behind the toolkit's display index: the monitor of the same
// index when its geometry agrees, else the first one of that geometry.
GdkMonitor* MonitorAt(GdkDisplay* display, unsigned index, const wxRect& geometry)
{
    const auto at = [&geometry](GdkMonitor* monitor) {
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        return wxRect(area.x, area.y, area.width, area.height) == geometry;
    };
    const int count = gdk_display_get_n_monitors(display);
    if ( static_cast<int>(index) < count )
    {
        GdkMonitor* monitor = gdk_display_get_monitor(display, static_cast<int>(index));
        if ( monitor && at(monitor) )
            return monitor;
    }
    for ( int i = 0; i < count; ++i )
    {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if ( monitor && at(monitor) )
            return monitor;
    }
    return nullptr;
}

// The size of the screen's mode of that id; an empty size when it has none.
wxSize ModeSize(const XRRScreenResources& screen, RRMode id)
{
    for ( int i = 0; i < screen.nmode; ++i )
    {
        if ( screen.modes[i].id == id )
            return wxSize(static_cast<int>(screen.modes[i].width),
                          static_cast<int>(screen.modes[i].height));
    }
    return wxSize();
}

// Whether the X server speaks RandR 1.minor or later.
bool HasRandR(Display* xdisplay, int minor)
{
    int event = 0, error = 0, major = 0, version = 0;
    return XRRQueryExtension(xdisplay, &event, &error) &&
           XRRQueryVersion(xdisplay, &major, &version) &&
           (major > 1 || (major == 1 && version >= minor));
}

void MonitorsChanged(GdkScreen* WXUNUSED(screen), gpointer changed)
{
    (*static_cast<const std::function<void()>*>(changed))();
}

} // anonymous namespace

// The modes of the RandR output behind a monitor, in player order and in
// device pixels, as the player sees them: a monitor turned a quarter offers
// each mode with width and height swapped. The output's first modes are the
// ones it prefers; without any, the mode it runs at comes first. Empty where
// RandR cannot answer: no X11 display, no RandR 1.3, no output behind the
// monitor, or an output without modes.
wxArrayVideoModes PlatformModes(unsigned index, const wxRect& geometry)
{
    wxArrayVideoModes modes;
    GdkDisplay* display = gdk_display_get_default();
    if ( !display || !GDK_IS_X11_DISPLAY(display) )
        return modes;
    GdkMonitor* monitor = MonitorAt(display, index, geometry);
    const RROutput output = monitor ? gdk_x11_monitor_get_output(monitor) : None;
    if ( output == None )
        return modes;

    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    if ( !HasRandR(xdisplay, 3) )
        return modes;

    // An output or CRTC gone since GDK last looked answers with an X error,
    // which would otherwise end the program.
    gdk_x11_display_error_trap_push(display);
    // The current state only: probing the outputs again can take long.
    XRRScreenResources* screen =
        XRRGetScreenResourcesCurrent(xdisplay, DefaultRootWindow(xdisplay));
    XRROutputInfo* info = screen ? XRRGetOutputInfo(xdisplay, screen, output)
                                 : nullptr;
    bool quarterTurn = false;
    RRMode first = None;
    if ( info && info->crtc != None )
    {
        if ( XRRCrtcInfo* crtc = XRRGetCrtcInfo(xdisplay, screen, info->crtc) )
        {
            quarterTurn = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            first = crtc->mode;
            XRRFreeCrtcInfo(crtc);
        }
    }
    if ( info && info->npreferred > 0 )
        first = info->modes[0];
    const auto seen = [quarterTurn](const wxSize& size) {
        return quarterTurn ? wxSize(size.y, size.x) : size;
    };
    const wxSize firstSize = screen ? seen(ModeSize(*screen, first)) : wxSize();
    for ( int i = 0; info && i < info->nmode; ++i )
    {
        const wxSize size = seen(ModeSize(*screen, info->modes[i]));
        if ( size != wxSize() )
            modes.Add(wxVideoMode(size.x, size.y));
    }
    if ( info )
        XRRFreeOutputInfo(info);
    if ( screen )
        XRRFreeScreenResources(screen);
    gdk_x11_display_error_trap_pop_ignored(display);
    return InPlayerOrder(modes, firstSize);
}

// GDK names a monitor on X11 after its RandR output (DUMMY0, HDMI-1), which
// stays while other outputs come and go; other backends give a model name.
wxString PlatformMonitorName(unsigned index, const wxRect& geometry)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? MonitorAt(display, index, geometry) : nullptr;
    const char* model = monitor ? gdk_monitor_get_model(monitor) : nullptr;
    return model ? wxString::FromUTF8(model) : wxString();
}

// GDK numbers the monitors, when a program starts, as RandR lists them (the
// primary first, then by output); later arrivals join the end of its list.
// Needs RandR 1.5, which lists monitors rather than outputs.
MonitorOrder PlatformMonitorOrder()
{
    MonitorOrder order;
    GdkDisplay* display = gdk_display_get_default();
    if ( !display || !GDK_IS_X11_DISPLAY(display) )
        return order;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    if ( !HasRandR(xdisplay, 5) )
        return order;

    gdk_x11_display_error_trap_push(display);
    int count = 0;
    XRRMonitorInfo* monitors =
        XRRGetMonitors(xdisplay, DefaultRootWindow(xdisplay), True, &count);
    // With no monitor on, the answer is no list at all.
    if ( gdk_x11_display_error_trap_pop(display) != 0 )
        count = 0;
    else
        order.known = true;
    if ( !monitors )
        return order;
    // Named as GDK names them, by the first output of each, as GDK takes it.
    const int known = gdk_display_get_n_monitors(display);
    for ( int i = 0; i < count; ++i )
    {
        if ( monitors[i].noutput < 1 )
            continue;
        for ( int k = 0; k < known; ++k )
        {
            GdkMonitor* monitor = gdk_display_get_monitor(display, k);
            const char* model = monitor ? gdk_monitor_get_model(monitor) : nullptr;
            if ( model &&
                 gdk_x11_monitor_get_output(monitor) == monitors[i].outputs[0] )
            {
                order.names.Add(wxString::FromUTF8(model));
                break;
            }
        }
    }
    XRRFreeMonitors(monitors);
    return order;
}

// GTK tells the default screen, not the window, of monitors coming and going.
MonitorWatch::MonitorWatch(wxWindow* window, std::function<void()> changed)
    : m_window(window), m_changed(std::move(changed))
{
    if ( GdkScreen* screen = gdk_screen_get_default() )
        m_connection = g_signal_connect(
            screen, "monitors-changed", G_CALLBACK(MonitorsChanged),
            const_cast<std::function<void()>*>(&m_changed));
}

MonitorWatch::~MonitorWatch()
{
    GdkScreen* screen = gdk_screen_get_default();
    if ( screen && m_connection != 0 )
        g_signal_handler_disconnect(screen, m_connection);
}
