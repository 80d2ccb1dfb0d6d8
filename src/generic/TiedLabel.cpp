/*
 * Does nothing: no tie is made between label and control.
 */
#include "TiedLabel.h"

#include <wx/defs.h>

void TieLabel(wxStaticText* WXUNUSED(label), wxWindow* WXUNUSED(control))
{
}
