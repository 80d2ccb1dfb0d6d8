/*
 * Notes the focused control when constructed and refocuses it when destroyed, unless it has the
 * focus already or sits in another window.
 */
#include "KeptFocus.h"

#include <wx/toplevel.h>
#include <wx/window.h>

KeptFocus::KeptFocus(wxWindow* window)
    : m_window(window), m_focused(wxWindow::FindFocus())
{
}

KeptFocus::~KeptFocus()
{
    auto* focused = static_cast<wxWindow*>(m_focused);
    if ( focused && wxWindow::FindFocus() != focused &&
         wxGetTopLevelParent(focused) == m_window )
        focused->SetFocus();
}
