#ifndef GALVORANCE_GAMECHOICES_H
#define GALVORANCE_GAMECHOICES_H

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

#endif // GALVORANCE_GAMECHOICES_H
