#include "BringToFront.h"

#include <wx/toplevel.h>
#include <wx/msw/wrapwin.h>

namespace
{

// Wine lets the window manager iconify a window that has no minimise box
// without telling the window, so Windows' own state says it is shown and a
// restore does nothing: there only showing the window anew brings it back.
bool UnderWine()
{
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

} // anonymous namespace

void BringToFront(wxTopLevelWindow& window)
{
    // A raise alone leaves a minimised window on the taskbar.
    if ( window.IsIconized() )
    {
        window.Restore();
    }
    else if ( UnderWine() )
    {
        window.Hide();
        window.Show();
    }
    window.Raise();
}
