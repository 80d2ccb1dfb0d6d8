#include "Monitors.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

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

wxArrayVideoModes InPlayerOrder(const wxArrayVideoModes& modes,
                                const wxSize& first)
{
    std::vector<wxVideoMode> ordered;
    for ( size_t i = 0; i < modes.GetCount(); ++i )
        ordered.push_back(modes[i]);
    const auto rank = [&first](const wxVideoMode& mode) {
        const bool isFirst = mode.GetWidth() == first.x &&
                             mode.GetHeight() == first.y;
        // Negated, so that larger sizes sort first.
        return std::make_tuple(!isFirst, -mode.GetWidth(), -mode.GetHeight());
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&rank](const wxVideoMode& a, const wxVideoMode& b) {
                         return rank(a) < rank(b);
                     });
    wxArrayVideoModes result;
    for ( const wxVideoMode& mode : ordered )
        result.Add(mode);
    return result;
}

namespace
{

// The size the monitor runs at, in the toolkit's pixels: its current mode
// where the toolkit knows it, else its geometry.
wxSize CurrentSize(const wxDisplay& display)
{
    const wxVideoMode current = display.GetCurrentMode();
    if ( current.GetWidth() > 0 && current.GetHeight() > 0 )
        return wxSize(current.GetWidth(), current.GetHeight());
    return display.GetGeometry().GetSize();
}

} // anonymous namespace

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
        // The toolkit names no preferred mode; its order differs from port
        // to port.
        modes = InPlayerOrder(display.GetModes(wxDefaultVideoMode),
                              CurrentSize(display));
#ifdef wxHAS_DPI_INDEPENDENT_PIXELS
        // Elsewhere (wxMSW) the toolkit counts device pixels already.
        scale = display.GetScaleFactor();
#endif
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

std::vector<unsigned> InStartOrder(const wxArrayString& ids,
                                   const wxArrayString& names)
{
    std::vector<unsigned> order;
    std::vector<bool> placed(ids.size(), false);
    for ( const wxString& name : names )
    {
        for ( size_t i = 0; i < ids.size(); ++i )
        {
            if ( !placed[i] && ids[i] == name )
            {
                placed[i] = true;
                order.push_back(static_cast<unsigned>(i));
                break;
            }
        }
    }
    for ( size_t i = 0; i < ids.size(); ++i )
    {
        if ( !placed[i] )
            order.push_back(static_cast<unsigned>(i));
    }
    return order;
}
