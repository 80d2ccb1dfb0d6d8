/*
 * Builds an icon bundle holding the single icon made from XPM data.
 */
#include "ProgramIcon.h"

#include <wx/icon.h>

wxIconBundle ProgramIcon(const char* const* xpm)
{
    return wxIconBundle(wxIcon(xpm));
}
