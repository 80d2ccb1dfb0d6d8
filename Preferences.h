#ifndef GALVORANCE_PREFERENCES_H
#define GALVORANCE_PREFERENCES_H

#include <wx/string.h>

// The player's choices as the controls hold them; -1 is no selection.
struct GameChoices
{
    bool fullscreen = false;
    wxString resolution;
    int quality = -1;
    int device = -1;
};

// The choices of a first start, and what "Reset Settings" puts back.
GameChoices DefaultChoices();

// The stored choices, with "preferences.ini" created from the defaults when
// it is missing; the texts read are logged as they stand. Indexes are not
// checked against any list.
GameChoices ReadPreferences();

// What a save may do to choices the per-user file already holds.
enum class UserChoices
{
    Replace, // the player's own choices: they win wherever they go
    Keep     // defaults, which must not replace what the player saved
};

// Writes the four choices to "preferences.ini", or where that cannot be
// written, to the per-user file.
void StorePreferences(const GameChoices& choices,
                      UserChoices userChoices = UserChoices::Replace);

#endif // GALVORANCE_PREFERENCES_H
