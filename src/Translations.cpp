#include "Translations.h"

#include <wx/strconv.h>
#include <wx/translation.h>

#include "SystemReason.h"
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
        if ( domain == SystemDomain )
            return SystemCatalog(language);
        if ( domain != CatalogDomain )
            return nullptr;
        for ( const auto& catalog : Catalogs )
        {
            if ( language != catalog.language )
                continue;
            // The catalogs name no charset (see scripts/compile-catalog.cmake),
            // so the toolkit reads them with the current conversion, UTF-8
            // while they are read.
            wxMBConv* const previous = wxConvCurrent;
            wxConvCurrent = &wxConvUTF8;
            wxMsgCatalog* const read = wxMsgCatalog::CreateFromData(
                wxScopedCharBuffer::CreateNonOwned(
                    reinterpret_cast<const char*>(catalog.data), catalog.size),
                domain);
            wxConvCurrent = previous;
            return read;
        }
        return nullptr;
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        return domain == CatalogDomain ? CatalogLanguages() : wxArrayString();
    }
};

} // anonymous namespace

wxArrayString CatalogLanguages()
{
    wxArrayString languages;
    for ( const auto& catalog : Catalogs )
        languages.Add(catalog.language);
    return languages;
}

namespace
{

// Regions that read the script of another region's catalog.
const struct
{
    const char* region;
    const char* catalog;
} SameScript[] = {
    {"zh_HK", "zh_TW"},
    {"zh_MO", "zh_TW"},
    {"zh_SG", "zh_CN"},
};

} // anonymous namespace

wxString ChooseLanguage(const wxArrayString& wanted, const wxArrayString& catalogs)
{
    for ( wxString name : wanted )
    {
        // "ll_CC.codeset@modifier", or "ll-CC" on Windows.
        name = name.BeforeFirst('.').BeforeFirst('@');
        name.Replace("-", "_");
        for ( const auto& same : SameScript )
        {
            if ( name == same.region )
                name = same.catalog;
        }
        const wxString language = name.BeforeFirst('_');
        if ( catalogs.Index(name) != wxNOT_FOUND )
            return name;
        if ( catalogs.Index(language) != wxNOT_FOUND )
            return language;
    }
    return wxString();
}

wxString UseTranslations(const wxString& language)
{
    UseDesktopMessages();
    const wxString chosen =
        language.empty() ? ChooseLanguage(DesktopLanguages(), CatalogLanguages()) : language;
    auto* translations = new wxTranslations;
    translations->SetLoader(new BuiltInCatalogs);
    wxTranslations::Set(translations);
    // English needs no catalog: its texts are the sources' own.
    if ( chosen.empty() )
        return chosen;
    translations->SetLanguage(chosen);
    translations->AddCatalog(CatalogDomain, wxLANGUAGE_ENGLISH_US);
    return chosen;
}
