#include "BringToFront.h"

#include <wx/toplevel.h>

void BringToFront(wxTopLevelWindow& window)
{
    // A raise alone leaves a minimised window on the taskbar.
    if ( window.IsIconized() )
        window.Restore();
    window.Raise();
}
