// The desktop's language on Windows: the user's interface languages, asked
// of the system directly (the toolkit's own query answered nothing here).
#include "Translations.h"

#include <cwchar>
#include <vector>

#include <wx/msw/wrapwin.h>

wxArrayString DesktopLanguages()
{
    ULONG count = 0;
    ULONG size = 0;
    if ( !::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) )
        return wxArrayString();
    // Names such as "de-DE", each ended by a null, the list by one more.
    std::vector<wchar_t> names(size);
    if ( !::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size) )
        return wxArrayString();
    wxArrayString languages;
    for ( const wchar_t* name = names.data(); *name; name += std::wcslen(name) + 1 )
        languages.Add(name);
    return languages;
}
