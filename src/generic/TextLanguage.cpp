#include "TextLanguage.h"

#include <wx/defs.h>

// The system draws each language's forms by itself.
void DrawTextsFor(const wxString& WXUNUSED(language))
{
}
