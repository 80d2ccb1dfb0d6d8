#ifndef GALVORANCE_MONITORBADGE_H
#define GALVORANCE_MONITORBADGE_H

#include <wx/clntdata.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxMouseEvent;
class wxPaintEvent;
class wxWindow;

// A monitor's number, large in the middle of that monitor for a moment, so
// that the player sees which monitor a list entry stands for. Light figures
// on a dark plate in its owner's colours; it takes no focus, goes by itself,
// and is destroyed with its owner. It draws in the port's window
// (BadgeWindow.h), which owns it.
class MonitorBadge : public wxClientData
{
public:
    explicit MonitorBadge(wxWindow* owner);

    // Shows number centred on area (desktop coordinates) for a moment; a
    // badge still shown moves there at once and starts its moment again.
    void ShowNumber(int number, const wxRect& area);

    // Takes the number away at once.
    void Hide();

private:
    void OnPaint(wxPaintEvent& event);
    void OnClick(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxWindow* const m_window;
    const wxColour m_plate;
    const wxColour m_figures;
    wxString m_number;
    wxTimer m_timer; // stopped with the badge: it never fires on a dead one
};

#endif // GALVORANCE_MONITORBADGE_H
