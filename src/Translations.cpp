#include "Translations.h"

#include <wx/arrstr.h>
#include <wx/translation.h>

#include "catalogs.h"

namespace
{

// The launcher stands alone in the game's folder: its catalogs are inside
// it, and none is looked for on disk.
class BuiltInCatalogs : public wxTranslationsLoader
{
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& language) override
    {
        if ( domain != CatalogDomain )
            return nullptr;
        for ( const auto& catalog : Catalogs )
        {
            if ( language == catalog.language )
                return wxMsgCatalog::CreateFromData(
                    wxScopedCharBuffer::CreateNonOwned(
                        reinterpret_cast<const char*>(catalog.data), catalog.size),
                    domain);
        }
        return nullptr;
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        wxArrayString languages;
        if ( domain == CatalogDomain )
        {
            for ( const auto& catalog : Catalogs )
                languages.Add(catalog.language);
        }
        return languages;
    }
};

} // anonymous namespace

void UseTranslations(const wxString& language)
{
    auto* translations = new wxTranslations;
    translations->SetLoader(new BuiltInCatalogs);
    if ( !language.empty() )
        translations->SetLanguage(language);
    wxTranslations::Set(translations);
    // English is the texts' own language: chosen, it needs no catalog.
    translations->AddCatalog(CatalogDomain, wxLANGUAGE_ENGLISH_US);
}
