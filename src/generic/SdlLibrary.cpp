// The library linked into the program (built in, for a game's folder and
// Windows): its calls as they are.
#include "SdlLibrary.h"

const SdlLibrary* LoadSdlLibrary()
{
    static const SdlLibrary calls = {
        SDL_SetHint, SDL_InitSubSystem, SDL_QuitSubSystem, SDL_Quit, SDL_PollEvent,
        SDL_GameControllerOpen, SDL_GameControllerClose, SDL_GameControllerGetJoystick,
        SDL_GameControllerPath, SDL_JoystickInstanceID};
    return &calls;
}
