#include "BadgeWindow.h"

BadgeWindow::BadgeWindow(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_NONE)
{
}

void BadgeWindow::ShowInFront()
{
    Show();
    Raise();
}
