/*
 * Makes the badge a borderless popup and raises it each time it is shown.
 */
#include "BadgeWindow.h"

#include <wx/popupwin.h>

wxWindow* NewBadgeWindow(wxWindow* owner)
{
    return new wxPopupWindow(owner, wxBORDER_NONE);
}

void ShowBadgeInFront(wxWindow* badge)
{
    badge->Show();
    badge->Raise();
}
