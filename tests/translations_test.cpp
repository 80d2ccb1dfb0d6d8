#include <gtest/gtest.h>

#include <wx/arrstr.h>

#include "Translations.h"

namespace
{

wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for ( const char* name : names )
        array.Add(name);
    return array;
}

} // anonymous namespace

// As gettext matches a wanted language: with its region, else without it;
// never another region's catalog; none matching leaves the texts' own English.
TEST(ChooseLanguageTest, TheFirstWantedLanguageWithACatalogIsChosen)
{
    const wxArrayString catalogs = Names({"de", "fr", "pt_BR", "zh_CN", "ja"});
    const struct
    {
        std::initializer_list<const char*> wanted;
        const char* chosen;
    } cases[] = {
        {{"de_DE.UTF-8"}, "de"},
        {{"de_AT@euro"}, "de"},
        {{"de"}, "de"},
        {{"pt_BR.UTF-8"}, "pt_BR"},
        {{"pt-BR"}, "pt_BR"}, // Windows' way of naming it
        {{"pt_PT.UTF-8"}, ""},
        {{"pt"}, ""},
        {{"zh-CN"}, "zh_CN"},
        {{"zh_TW.UTF-8"}, ""},
        {{"it", "ja", "de"}, "ja"},
        // English has no catalog: gettext goes on to the next language.
        {{"en_GB.UTF-8", "de"}, "de"},
        {{"en_GB.UTF-8"}, ""},
        {{"it_IT.UTF-8"}, ""},
        {{}, ""},
    };
    for ( const auto& c : cases )
    {
        const wxArrayString wanted = Names(c.wanted);
        SCOPED_TRACE(wxJoin(wanted, ':').utf8_string());
        EXPECT_EQ(ChooseLanguage(wanted, catalogs).utf8_string(), c.chosen);
    }
}

// Every language of the tree is in the program.
TEST(ChooseLanguageTest, TheProgramHoldsTheNineCatalogs)
{
    EXPECT_EQ(wxJoin(CatalogLanguages(), ' ').utf8_string(), "de fr es pt_BR ru pl zh_CN ja ko");
}
