#ifndef GALVORANCE_PLAYERMESSAGE_H
#define GALVORANCE_PLAYERMESSAGE_H

#include <wx/string.h>

#include "GameChoices.h"

class wxWindow;

// A message box over parent with its button in the player's language too.
void ShowMessage(wxWindow* parent, const wxString& text, const wxString& caption,
                 long style);

// Saves the choices; where neither file takes them, the player is told why
// before the launcher goes on.
void StoreTelling(wxWindow* parent, const GameChoices& choices);

#endif // GALVORANCE_PLAYERMESSAGE_H
