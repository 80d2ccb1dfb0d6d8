// The desktop's language on Unix, read as gettext reads it: from the
// variables alone, whether or not the system has that locale, since the
// launcher sets no locale but the message one (for GTK's own texts).
#include "Translations.h"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>

#include "SystemReason.h"

namespace
{

const char* NonEmptyVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Where the C library looks for its catalogs, noted before
// UseDesktopMessages turns it away from them.
const std::string& SystemCatalogFolder()
{
    static const std::string folder = [] {
        const char* const named = bindtextdomain(SystemDomain, nullptr);
        return std::string(named ? named : "");
    }();
    return folder;
}

} // anonymous namespace

wxArrayString DesktopLanguages()
{
    const char* locale = NonEmptyVariable("LC_ALL");
    if ( !locale )
        locale = NonEmptyVariable("LC_MESSAGES");
    if ( !locale )
        locale = NonEmptyVariable("LANG");
    // Under the C locale gettext translates nothing, whatever LANGUAGE says;
    // under C.UTF-8 it reads LANGUAGE as under any other.
    if ( !locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 )
        return wxArrayString();

    wxArrayString languages;
    if ( const char* list = NonEmptyVariable("LANGUAGE") )
        languages = wxStringTokenize(list, ":", wxTOKEN_STRTOK);
    else
        languages.Add(locale);
    return languages;
}

wxMsgCatalog* SystemCatalog(const wxString& language)
{
    if ( SystemCatalogFolder().empty() )
        return nullptr;
    const wxString file = wxString(SystemCatalogFolder()) + '/' + language +
                          "/LC_MESSAGES/" + SystemDomain + ".mo";
    if ( !wxFileName::FileExists(file) )
        return nullptr;
    return wxMsgCatalog::CreateFromFile(file, SystemDomain);
}

void UseDesktopMessages()
{
    SystemCatalogFolder();
    // GTK asks for its texts in UTF-8 whatever the character set; the
    // direction of the layout was settled from the C locale at its start.
    if ( setlocale(LC_MESSAGES, "") )
        bindtextdomain(SystemDomain, "/dev/null");
}
