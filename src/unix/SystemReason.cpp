// The C library's English, under any message locale: its texts are the
// catalogs' keys.
#include "SystemReason.h"

#include <locale.h>

#include <cstring>

#include <wx/translation.h>

#include "Translations.h"

wxString LoggedReason(int error)
{
    static const locale_t english = newlocale(LC_ALL_MASK, "C", nullptr);
    return wxString(english ? strerror_l(error, english) : std::strerror(error),
                    wxConvUTF8);
}

wxString PlayerReason(int error)
{
    const wxString logged = LoggedReason(error);
    wxTranslations* const translations = wxTranslations::Get();
    // English is the launcher's language where none of its catalogs is in
    // use; the system's catalog is read the first time a reason is shown.
    if ( !translations || !translations->IsLoaded(CatalogDomain) )
        return logged;
    if ( !translations->IsLoaded(SystemDomain) )
        translations->AddCatalog(SystemDomain, wxLANGUAGE_ENGLISH_US);
    return wxGetTranslation(logged, SystemDomain);
}
