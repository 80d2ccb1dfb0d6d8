/*
 * Clears the window's hidden-focus state by message, so its controls draw focus rectangles.
 */
#include "FocusRing.h"

#include <wx/toplevel.h>

#include <windows.h>

void ShowFocusRing(wxTopLevelWindow* window)
{
    ::SendMessage(static_cast<HWND>(window->GetHandle()), WM_CHANGEUISTATE,
                  MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}
