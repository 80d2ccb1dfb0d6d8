#ifndef GALVORANCE_TRANSLATIONS_H
#define GALVORANCE_TRANSLATIONS_H

#include <wx/arrstr.h>
#include <wx/string.h>

// The domain of the launcher's own texts.
inline constexpr const char* CatalogDomain = "galvorance-launcher";

// Puts the player's texts into a language from then on, through the
// catalogs built into the program: the one named, or else the desktop's
// (ChooseLanguage of DesktopLanguages). The process locale is left as it is.
void UseTranslations(const wxString& language = wxString());

// The languages the player asks for, most wanted first, as the platform
// names them ("de_DE.UTF-8", "pt-BR", ...); none where the desktop asks for
// the texts as they are written.
wxArrayString DesktopLanguages();

// The first of the wanted languages that has a catalog, as gettext matches
// them: with its region, else without; empty (English, the texts' own
// language) where none matches.
wxString ChooseLanguage(const wxArrayString& wanted, const wxArrayString& catalogs);

// The languages with a catalog in the program.
wxArrayString CatalogLanguages();

#endif // GALVORANCE_TRANSLATIONS_H
