// The desktop's language on Unix, read as gettext reads it: from the
// variables alone, whether or not the system has that locale, since the
// launcher leaves the process locale as it is.
#include "Translations.h"

#include <cstdlib>
#include <cstring>

#include <wx/tokenzr.h>

namespace
{

const char* NonEmptyVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // anonymous namespace

wxArrayString DesktopLanguages()
{
    const char* locale = NonEmptyVariable("LC_ALL");
    if ( !locale )
        locale = NonEmptyVariable("LC_MESSAGES");
    if ( !locale )
        locale = NonEmptyVariable("LANG");
    // Under the C locale gettext translates nothing, whatever LANGUAGE says.
    if ( !locale || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
         std::strcmp(locale, "POSIX") == 0 )
        return wxArrayString();

    wxArrayString languages;
    if ( const char* list = NonEmptyVariable("LANGUAGE") )
        languages = wxStringTokenize(list, ":", wxTOKEN_STRTOK);
    else
        languages.Add(locale);
    return languages;
}
