// The monitors as GTK and the X server's RandR extension, or the Wayland
// compositor, see them: the toolkit's own mode list holds only the current
// size on this port.
#include "Monitors.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <wx/window.h>

// Last: the X headers define macros (None, Status, Bool) that clash with
// names in the toolkit's headers.
#include <gtk/gtk.h>
// The compositor's own modes where the build links its client library.
#if defined(GDK_WINDOWING_WAYLAND) && defined(GALVORANCE_WAYLAND_OUTPUTS)
#define GALVORANCE_WAYLAND_MODES
#include <gdk/gdkwayland.h>
#endif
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

#ifdef GALVORANCE_WAYLAND_MODES

// What the compositor announces of one of its outputs.
struct WaylandOutput
{
    wl_output* proxy = nullptr;
    uint32_t version = 0;
    wxPoint position;
    std::string make, model;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    wxSize current; // in the device's pixels, before the output's turn
};

void OutputGeometry(void* data, wl_output* WXUNUSED(proxy), int32_t x, int32_t y,
                    int32_t WXUNUSED(widthMM), int32_t WXUNUSED(heightMM),
                    int32_t WXUNUSED(subpixel), const char* make,
                    const char* model, int32_t transform)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->position = wxPoint(x, y);
    output->make = make ? make : "";
    output->model = model ? model : "";
    output->transform = transform;
}

void OutputMode(void* data, wl_output* WXUNUSED(proxy), uint32_t flags,
                int32_t width, int32_t height, int32_t WXUNUSED(refresh))
{
    if ( flags & WL_OUTPUT_MODE_CURRENT )
        static_cast<WaylandOutput*>(data)->current = wxSize(width, height);
}

void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {
    OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
    OutputDescription
};

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name,
                    const char* interface, uint32_t version)
{
    if ( std::strcmp(interface, wl_output_interface.name) != 0 )
        return;
    // Version 3 is the first that can be released again.
    const uint32_t bound = std::min(version, 3u);
    auto* outputs = static_cast<std::deque<WaylandOutput>*>(data);
    WaylandOutput output;
    output.version = bound;
    output.proxy = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, bound));
    if ( output.proxy )
        outputs->push_back(std::move(output));
}

void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {
    RegistryGlobal, RegistryGlobalRemove
};

// Every output as the compositor announces it now. GDK listens on outputs
// of its own, so these are bound anew on a queue of this function's own,
// which leaves GDK's events to GDK. A deque, since the listeners keep
// pointers to its elements while an output that arrives meanwhile joins it.
std::deque<WaylandOutput> WaylandOutputs(wl_display* display)
{
    std::deque<WaylandOutput> outputs;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if ( !queue || !wrapped )
    {
        if ( wrapped )
            wl_proxy_wrapper_destroy(wrapped);
        if ( queue )
            wl_event_queue_destroy(queue);
        return outputs;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool answered = false;
    if ( registry )
    {
        wl_registry_add_listener(registry, &registryListener, &outputs);
        // The first round trip announces the globals; binding an output
        // makes the compositor send its state, which the second one awaits.
        if ( wl_display_roundtrip_queue(display, queue) >= 0 )
        {
            for ( WaylandOutput& output : outputs )
                wl_output_add_listener(output.proxy, &outputListener, &output);
            answered = wl_display_roundtrip_queue(display, queue) >= 0;
        }
    }
    for ( WaylandOutput& output : outputs )
    {
        if ( output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION )
            wl_output_release(output.proxy);
        else
            wl_output_destroy(output.proxy);
        output.proxy = nullptr;
    }
    if ( registry )
        wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    if ( !answered )
        outputs.clear();
    return outputs;
}

// The output behind a GDK monitor, which has the maker and model that GDK's
// own binding of the output announced, and the output's place on the
// desktop: the one output that agrees in all three, else the one that agrees
// in maker and model.
const WaylandOutput* OutputOf(const std::deque<WaylandOutput>& outputs,
                              GdkMonitor* monitor)
{
    const char* make = gdk_monitor_get_manufacturer(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    std::vector<const WaylandOutput*> same, placed;
    for ( const WaylandOutput& output : outputs )
    {
        if ( output.make != (make ? make : "") ||
             output.model != (model ? model : "") )
            continue;
        same.push_back(&output);
        if ( output.position == wxPoint(area.x, area.y) )
            placed.push_back(&output);
    }
    if ( placed.size() == 1 )
        return placed.front();
    return same.size() == 1 ? same.front() : nullptr;
}

// The monitor's current mode as its compositor announces it, as the player
// sees it; empty where it announces none. GDK's own size of the monitor is in
// the desktop's layout, which may already count device pixels (GNOME's
// default), so that size times the scale can be twice the monitor's.
wxArrayVideoModes WaylandModes(GdkDisplay* display, GdkMonitor* monitor)
{
    wxArrayVideoModes modes;
    if ( !GDK_IS_WAYLAND_MONITOR(monitor) )
        return modes;
    const std::deque<WaylandOutput> outputs =
        WaylandOutputs(gdk_wayland_display_get_wl_display(display));
    const WaylandOutput* output = OutputOf(outputs, monitor);
    if ( !output || output->current.x <= 0 || output->current.y <= 0 )
        return modes;
    // The odd transforms turn the output a quarter.
    const bool quarterTurn = (output->transform & 1) != 0;
    modes.Add(quarterTurn ? wxVideoMode(output->current.y, output->current.x)
                          : wxVideoMode(output->current.x, output->current.y));
    return modes;
}

#endif // GALVORANCE_WAYLAND_MODES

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
// monitor, or an output without modes. On Wayland, the one mode the output
// runs at.
wxArrayVideoModes PlatformModes(unsigned index, const wxRect& geometry)
{
    wxArrayVideoModes modes;
    GdkDisplay* display = gdk_display_get_default();
#ifdef GALVORANCE_WAYLAND_MODES
    if ( display && GDK_IS_WAYLAND_DISPLAY(display) )
    {
        GdkMonitor* monitor = MonitorAt(display, index, geometry);
        return monitor ? WaylandModes(display, monitor) : modes;
    }
#endif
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
