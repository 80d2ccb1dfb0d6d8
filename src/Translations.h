#ifndef GALVORANCE_TRANSLATIONS_H
#define GALVORANCE_TRANSLATIONS_H

#include <wx/arrstr.h>
#include <wx/string.h>

class wxMsgCatalog;

// The domain of the launcher's own texts.
inline constexpr const char* CatalogDomain = "galvorance-launcher";

// Puts the player's texts into a language from then on, through the
// catalogs built into the program: the one named, or else the desktop's
// (ChooseLanguage of DesktopLanguages). Returns the catalog's language, empty
// for English. Of the process locale only the message locale changes
// (UseDesktopMessages).
wxString UseTranslations(const wxString& language = wxString());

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

// The C library's own catalog of its messages for a language, where the
// system has it (SystemReason.h); none on Windows.
wxMsgCatalog* SystemCatalog(const wxString& language);

// The toolkit's own texts (a text field's menu) in the desktop's language,
// where the system has that locale: the process's message locale only, so
// that time stamps and numbers read as they always have; the C library's
// messages, and so every system error the log writes, stay English.
void UseDesktopMessages();

#endif // GALVORANCE_TRANSLATIONS_H
