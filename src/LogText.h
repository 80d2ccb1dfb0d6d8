#ifndef GALVORANCE_LOGTEXT_H
#define GALVORANCE_LOGTEXT_H

#include <wx/string.h>

// A text as a log line shows it: a control character appears escaped, so
// that a stored value or a folder's name cannot start a line of its own.
wxString Printable(const wxString& text);

#endif // GALVORANCE_LOGTEXT_H
