#ifndef GALVORANCE_SDLLIBRARY_H
#define GALVORANCE_SDLLIBRARY_H

// The launcher has its own entry point on every system (a static build's
// flags may say so already).
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>

// The calls the launcher makes of the controller library. Where the library
// is the system's own, it is loaded only when first asked for, after the
// window is up: loading it with the program would cost every start its
// libraries (sound, video backends), used or not.
struct SdlLibrary
{
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_GameControllerOpen) GameControllerOpen;
    decltype(&SDL_GameControllerClose) GameControllerClose;
    decltype(&SDL_GameControllerGetJoystick) GameControllerGetJoystick;
    decltype(&SDL_GameControllerPath) GameControllerPath;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID;
};

// The library's calls; null where it cannot be had.
const SdlLibrary* LoadSdlLibrary();

#endif // GALVORANCE_SDLLIBRARY_H
