// The desktop's language on Windows: the user's interface languages.
#include "Translations.h"

#include <wx/uilocale.h>

wxArrayString DesktopLanguages()
{
    wxArrayString languages;
    for ( const wxString& language : wxUILocale::GetPreferredUILanguages() )
        languages.Add(language);
    return languages;
}
