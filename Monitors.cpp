#include "Monitors.h"

#include <utility>

#include <wx/window.h>

wxArrayString ResolutionTexts(const wxArrayVideoModes& modes, double scale)
{
    wxArrayString texts;
    for ( size_t i = 0; i < modes.GetCount(); ++i )
    {
        const wxVideoMode& mode = modes[i];
        if ( mode.GetWidth() <= 0 || mode.GetHeight() <= 0 )
            continue;
        const wxString text =
            wxString::Format("%dx%d", wxRound(mode.GetWidth() * scale),
                             wxRound(mode.GetHeight() * scale));
        if ( texts.Index(text, true) == wxNOT_FOUND )
            texts.Add(text);
    }
    return texts;
}

wxArrayString MonitorResolutions(unsigned index)
{
    const wxDisplay display(index);
    const wxRect geometry = display.GetGeometry();
    // The toolkit may report only the current size, in logical pixels; the
    // platform knows every mode of the monitor, in device pixels.
    wxArrayVideoModes modes = PlatformModes(index, geometry);
    double scale = 1.0;
    if ( modes.empty() )
    {
        modes = display.GetModes(wxDefaultVideoMode);
        scale = display.GetScaleFactor();
    }
    // Some backends list no mode at all; the monitor's current size is then
    // the one mode it certainly offers.
    if ( modes.empty() )
        modes.Add(wxVideoMode(geometry.width, geometry.height));
    return ResolutionTexts(modes, scale);
}

wxString MonitorId(unsigned index)
{
    const wxDisplay display(index);
    const wxRect geometry = display.GetGeometry();
    wxString name = PlatformMonitorName(index, geometry);
    if ( name.empty() )
        name = display.GetName();
    if ( name.empty() )
        name = wxString::Format("%d,%d %dx%d", geometry.x, geometry.y,
                                geometry.width, geometry.height);
    return name;
}

// GTK builds ask RandR and GDK instead (MonitorsGtk.cpp).
#ifndef __WXGTK__

wxString PlatformMonitorName(unsigned WXUNUSED(index),
                             const wxRect& WXUNUSED(geometry))
{
    return wxString();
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

#endif // !__WXGTK__
