#include "BadgeWindow.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

BadgeWindow::BadgeWindow(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP |
                  wxBORDER_NONE)
{
}

void BadgeWindow::ShowInFront()
{
    ShowWithoutActivating();
}

#ifdef __WXMSW__
// A click on the badge leaves the keyboard focus where it is.
WXLRESULT BadgeWindow::MSWWindowProc(WXUINT message, WXWPARAM wParam,
                                     WXLPARAM lParam)
{
    if ( message == WM_MOUSEACTIVATE )
        return MA_NOACTIVATE;
    return wxFrame::MSWWindowProc(message, wParam, lParam);
}
#endif
