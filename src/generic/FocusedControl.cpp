/*
 * Returns the toolkit's focused window, or null when it lies in another top-level window.
 */
#include "FocusedControl.h"

#include <wx/toplevel.h>

wxWindow* FocusedControl(wxTopLevelWindow* window)
{
    wxWindow* focused = wxWindow::FindFocus();
    return focused && wxGetTopLevelParent(focused) == window ? focused : nullptr;
}
