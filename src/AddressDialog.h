#ifndef GALVORANCE_ADDRESSDIALOG_H
#define GALVORANCE_ADDRESSDIALOG_H

#include <wx/string.h>

class wxWindow;

// A page's address in a read-only field over parent, so that the player can
// copy it into a browser of their own where none could be started.
void ShowAddress(wxWindow* parent, const wxString& url);

#endif // GALVORANCE_ADDRESSDIALOG_H
