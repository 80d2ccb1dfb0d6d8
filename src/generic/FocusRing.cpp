#include "FocusRing.h"

#include <wx/defs.h>

// The toolkit draws its own focus ring whenever it has one to draw.
void ShowFocusRing(wxTopLevelWindow* WXUNUSED(window))
{
}
