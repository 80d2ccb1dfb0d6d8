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

// The choices saved last: those of "preferences.ini", or of the per-user
// file where it holds choices and "preferences.ini" is missing, may not be
// written or is older. A missing "preferences.ini" is created from the
// defaults when the per-user file holds no choices. The texts read are
// logged as they stand; indexes are not checked against any list.
GameChoices ReadPreferences();

// Replaces "preferences.ini" with the four choices in one step, or where
// that fails, leaves it as it was and writes them to the per-user file.
void StorePreferences(const GameChoices& choices);

#endif // GALVORANCE_PREFERENCES_H
