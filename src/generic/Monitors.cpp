// The toolkit's own view of the monitors, for ports without a platform way:
// no modes or order beyond the toolkit's, and its display-changed event.
#include "Monitors.h"

#include <utility>

#include <wx/window.h>

wxString PlatformMonitorName(unsigned WXUNUSED(index),
                             const wxRect& WXUNUSED(geometry))
{
    return wxString();
}

MonitorOrder PlatformMonitorOrder()
{
    return MonitorOrder();
}

wxArrayVideoModes PlatformModes(unsigned WXUNUSED(index),
                                const wxRect& WXUNUSED(geometry))
{
    return wxArrayVideoModes();
}

MonitorWatch::MonitorWatch(wxWindow* window, std::function<void()> changed)
    : m_window(window), m_changed(std::move(changed))
{
    m_window->Bind(wxEVT_DISPLAY_CHANGED, &MonitorWatch::OnDisplayChanged, this);
}

MonitorWatch::~MonitorWatch()
{
    m_window->Unbind(wxEVT_DISPLAY_CHANGED, &MonitorWatch::OnDisplayChanged, this);
}

void MonitorWatch::OnDisplayChanged(wxDisplayChangedEvent& event)
{
    event.Skip();
    m_changed();
}
