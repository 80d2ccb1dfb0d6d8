/*
 * Does nothing: the three colours are ignored and links keep the toolkit's.
 */
#include "LinkColours.h"

#include <wx/defs.h>

void UseLinkColours(wxHyperlinkCtrl* WXUNUSED(link), const char* WXUNUSED(normal),
                    const char* WXUNUSED(hover), const char* WXUNUSED(visited))
{
}
