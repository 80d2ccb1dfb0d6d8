#include "MonitorBadge.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace
{

// How long the number stays, in milliseconds.
constexpr int ShownFor = 1500;

// Sizes in pixels at 100 %.
constexpr int FigureHeight = 200;
constexpr int Padding = 12;
constexpr int Rim = 4;

} // anonymous namespace

// ----------------------------------------------------------------------------
// event table
// ----------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MonitorBadge, BadgeWindow)
    EVT_PAINT(MonitorBadge::OnPaint)
    EVT_LEFT_DOWN(MonitorBadge::OnClick)
    EVT_TIMER(wxID_ANY, MonitorBadge::OnTimer)
wxEND_EVENT_TABLE()

// ----------------------------------------------------------------------------
// MonitorBadge
// ----------------------------------------------------------------------------

MonitorBadge::MonitorBadge(wxWindow* owner)
    : BadgeWindow(owner),
      // The owner's text colour as the plate, its background as the
      // figures: readable on any screen behind it.
      m_plate(owner->GetForegroundColour()),
      m_figures(owner->GetBackgroundColour()),
      m_timer(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // In pixels of the window, which the toolkit scales with the monitor,
    // so that the figures are drawn at its full resolution.
    SetFont(wxFont(wxFontInfo(FromDIP(wxSize(0, FigureHeight))).Bold()));
}

void MonitorBadge::ShowNumber(int number, const wxRect& area)
{
    m_number = wxString::Format("%d", number);
    const wxSize text = GetTextExtent(m_number);
    const int padding = FromDIP(Padding);
    // At least as wide as high: one figure sits on a square.
    const int height = text.y + 2 * padding;
    const wxSize size(std::max(text.x + 2 * padding, height), height);
    SetSize(wxRect(area.GetPosition() + (area.GetSize() - size) / 2, size));
    Refresh();
    ShowInFront();
    m_timer.StartOnce(ShownFor);
}

void MonitorBadge::OnPaint(wxPaintEvent& WXUNUSED(event))
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int rim = FromDIP(Rim);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_figures));
    dc.DrawRectangle(wxPoint(0, 0), size);
    dc.SetBrush(wxBrush(m_plate));
    dc.DrawRectangle(rim, rim, size.x - 2 * rim, size.y - 2 * rim);

    dc.SetFont(GetFont());
    dc.SetTextForeground(m_figures);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize text = dc.GetTextExtent(m_number);
    dc.DrawText(m_number, (size.x - text.x) / 2, (size.y - text.y) / 2);
}

// Out of the player's way at the first click on it.
void MonitorBadge::OnClick(wxMouseEvent& WXUNUSED(event))
{
    m_timer.Stop();
    Hide();
}

void MonitorBadge::OnTimer(wxTimerEvent& WXUNUSED(event))
{
    Hide();
}
