#ifndef GALVORANCE_BADGEWINDOW_H
#define GALVORANCE_BADGEWINDOW_H

class wxWindow;

// The window a monitor's number is shown in, a child of owner: on top, it
// never takes the focus, is in no taskbar, and goes with its owner. GTK's is
// a popup window, past the window manager (src/gtk/); wxMSW's a tool frame
// that a click does not activate, since its popup window makes itself the
// foreground window when shown (src/msw/); another port's a tool frame
// (src/generic/).
wxWindow* NewBadgeWindow(wxWindow* owner);

// Shows the badge above whatever was stacked over it since it was last shown.
void ShowBadgeInFront(wxWindow* badge);

#endif // GALVORANCE_BADGEWINDOW_H
