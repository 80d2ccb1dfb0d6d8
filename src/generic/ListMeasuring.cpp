/*
 * Does nothing, so the toolkit measures the list its usual way.
 */
#include "ListMeasuring.h"

#include <wx/defs.h>

void MeasureShownEntryOnly(wxChoice* WXUNUSED(list))
{
}
