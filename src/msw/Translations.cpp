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
    {
        // Windows shows the first of the user's languages that a program
        // has, and English is the launcher's own: none after it is wanted.
        if ( std::wcsncmp(name, L"en", 2) == 0 && (name[2] == L'-' || name[2] == L'\0') )
            break;
        languages.Add(name);
    }
    return languages;
}

wxMsgCatalog* SystemCatalog(const wxString& WXUNUSED(language))
{
    return nullptr;
}

// GTK's texts are no concern here: the system words its own controls.
void UseDesktopMessages()
{
}
