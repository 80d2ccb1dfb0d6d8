#ifndef GALVORANCE_MONITORS_H
#define GALVORANCE_MONITORS_H

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/display.h>
#include <wx/gdicmn.h>

class wxDisplayChangedEvent;
class wxWindow;

// Distinct "WIDTHxHEIGHT" texts of the given modes, in first-seen order.
// The toolkit measures modes in logical pixels; scale turns them into the
// device pixels the game is started with.
wxArrayString ResolutionTexts(const wxArrayVideoModes& modes, double scale = 1.0);

// The modes in the order a player looks for a size in: those of the first
// size (the monitor's preferred or current one) first, then the others from
// the largest down, by width, then by height. Modes of one size keep their
// order; no mode is added, so a first size the modes lack changes nothing.
wxArrayVideoModes InPlayerOrder(const wxArrayVideoModes& modes,
                                const wxSize& first);

// The resolution texts a monitor offers, by its display index: the
// platform's list of its modes, else the toolkit's, else its current size.
wxArrayString MonitorResolutions(unsigned index);

// Every mode of the monitor as the platform lists it, in device pixels and
// in player order (its preferred size, else its current one, first), or, on
// Wayland, the one it runs at; empty where the platform cannot answer.
wxArrayVideoModes PlatformModes(unsigned index, const wxRect& geometry);

// What tells a monitor apart while others come and go, by its display index:
// the platform's name of it, else its place on the desktop.
wxString MonitorId(unsigned index);

// The platform's name of the monitor, such as its output's; empty where the
// platform names none.
wxString PlatformMonitorName(unsigned index, const wxRect& geometry);

// How the platform numbers the monitors for a program that starts now. A
// running program's toolkit keeps them in the order they arrived, so after a
// monitor goes and comes back the two orders can differ.
struct MonitorOrder
{
    bool known = false;  // false where the platform keeps no order of its own
    wxArrayString names; // PlatformMonitorName of each monitor that is on
};
MonitorOrder PlatformMonitorOrder();

// The display indices in the platform's order: ids holds each display's
// MonitorId by index, names the platform's order; displays it does not name
// follow in the toolkit's order.
std::vector<unsigned> InStartOrder(const wxArrayString& ids,
                                   const wxArrayString& names);

// Calls back while it lives whenever monitors are switched on or off.
class MonitorWatch
{
public:
    MonitorWatch(wxWindow* window, std::function<void()> changed);
    ~MonitorWatch();

    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;

private:
    void OnDisplayChanged(wxDisplayChangedEvent& event);

    wxWindow* const m_window;
    const std::function<void()> m_changed;
    unsigned long m_connection = 0; // GTK's handler id
};

#endif // GALVORANCE_MONITORS_H
