#ifndef GALVORANCE_TEXTLANGUAGE_H
#define GALVORANCE_TEXTLANGUAGE_H

#include <wx/string.h>

// Draws the texts of every window made from then on for a catalog's
// language ("zh_CN"; none for the toolkit's own choice): the glyph forms of
// Chinese and Japanese characters follow the language, not the locale.
void DrawTextsFor(const wxString& language);

#endif // GALVORANCE_TEXTLANGUAGE_H
