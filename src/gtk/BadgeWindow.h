#ifndef GALVORANCE_BADGEWINDOW_H
#define GALVORANCE_BADGEWINDOW_H

#include <wx/popupwin.h>

// The window a monitor's number is shown in. GTK shows a popup window past
// the window manager: it never takes the focus and is in no taskbar or
// window list.
class BadgeWindow : public wxPopupWindow
{
protected:
    explicit BadgeWindow(wxWindow* owner);

    // Shows it above whatever was stacked over it since it was last shown.
    void ShowInFront();
};

#endif // GALVORANCE_BADGEWINDOW_H
