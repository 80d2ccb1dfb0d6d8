#include "BadgeWindow.h"

#include <wx/frame.h>

wxWindow* NewBadgeWindow(wxWindow* owner)
{
    return new wxFrame(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP |
                           wxBORDER_NONE);
}

// On top among the windows that stay on top already; raising it again would
// activate it.
void ShowBadgeInFront(wxWindow* badge)
{
    wxStaticCast(badge, wxFrame)->ShowWithoutActivating();
}
