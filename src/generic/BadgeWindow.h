#ifndef GALVORANCE_BADGEWINDOW_H
#define GALVORANCE_BADGEWINDOW_H

#include <wx/frame.h>

// The window a monitor's number is shown in: a tool frame on top, in no
// taskbar, shown without activation so that the focus stays in its owner's
// list. (wxMSW's popup window makes itself the foreground window when shown.)
class BadgeWindow : public wxFrame
{
protected:
    explicit BadgeWindow(wxWindow* owner);

    // On top among the windows that stay on top already; raising it again
    // would activate it.
    void ShowInFront();

#ifdef __WXMSW__
    // wxMSW activates a frame clicked on; the toolkit has no style against it.
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam,
                            WXLPARAM lParam) override;
#endif
};

#endif // GALVORANCE_BADGEWINDOW_H
