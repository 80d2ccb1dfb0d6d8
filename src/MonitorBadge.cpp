#include "MonitorBadge.h"
#include "BadgeWindow.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/window.h>

namespace
{

// How long the number stays, in milliseconds.
constexpr int ShownFor = 1500;

// Sizes in pixels at 100 %.
constexpr int FigureHeight = 200;
constexpr int Padding = 12;
constexpr int Rim = 4;

} // anonymous namespace

MonitorBadge::MonitorBadge(wxWindow* owner)
    : m_window(NewBadgeWindow(owner)),
      // The owner's text colour as the plate, its background as the
      // figures: readable on any screen behind it.
      m_plate(owner->GetForegroundColour()),
      m_figures(owner->GetBackgroundColour())
{
    m_window->SetClientObject(this);
    m_window->Bind(wxEVT_PAINT, &MonitorBadge::OnPaint, this);
    m_window->Bind(wxEVT_LEFT_DOWN, &MonitorBadge::OnClick, this);
    m_timer.Bind(wxEVT_TIMER, &MonitorBadge::OnTimer, this);
    m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // In pixels of the window, which the toolkit scales with the monitor,
    // so that the figures are drawn at its full resolution.
    m_window->SetFont(wxFont(wxFontInfo(m_window->FromDIP(wxSize(0, FigureHeight))).Bold()));
}

void MonitorBadge::ShowNumber(int number, const wxRect& area)
{
    m_number = wxString::Format("%d", number);
    const wxSize text = m_window->GetTextExtent(m_number);
    const int padding = m_window->FromDIP(Padding);
    // At least as wide as high: one figure sits on a square.
    const int height = text.y + 2 * padding;
    const wxSize size(std::max(text.x + 2 * padding, height), height);
    m_window->SetSize(wxRect(area.GetPosition() + (area.GetSize() - size) / 2, size));
    m_window->Refresh();
    ShowBadgeInFront(m_window);
    m_timer.StartOnce(ShownFor);
}

void MonitorBadge::Hide()
{
    m_window->Hide();
}

void MonitorBadge::OnPaint(wxPaintEvent& WXUNUSED(event))
{
    wxPaintDC dc(m_window);
    const wxSize size = m_window->GetClientSize();
    const int rim = m_window->FromDIP(Rim);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_figures));
    dc.DrawRectangle(wxPoint(0, 0), size);
    dc.SetBrush(wxBrush(m_plate));
    dc.DrawRectangle(rim, rim, size.x - 2 * rim, size.y - 2 * rim);

    dc.SetFont(m_window->GetFont());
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
