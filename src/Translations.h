#ifndef GALVORANCE_TRANSLATIONS_H
#define GALVORANCE_TRANSLATIONS_H

#include <wx/string.h>

// The domain of the launcher's own texts.
inline constexpr const char* CatalogDomain = "galvorance-launcher";

// Puts the player's texts into a language from then on, through catalogs
// built into the program: the desktop's (as gettext chooses it on Unix, the
// user's interface language on Windows) or, for a test, the one named.
// Where no catalog matches the texts stay in English. The process locale is
// left as it is.
void UseTranslations(const wxString& language = wxString());

#endif // GALVORANCE_TRANSLATIONS_H
