// The system's library, opened once asked for and kept for the process's life.
#include "SdlLibrary.h"

#include <dlfcn.h>

namespace
{

template <typename Call>
bool Find(void* library, const char* name, Call& call)
{
    // Call is deduced from the field passed in, so dlsym's untyped address takes that field's
    // type; nothing checks that the two agree.
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

} // anonymous namespace

const SdlLibrary* LoadSdlLibrary()
{
    static SdlLibrary calls;
    static bool tried = false;
    static bool found = false;
    if ( tried )
        return found ? &calls : nullptr;
    // Set before loading, so a failure is remembered too and later calls return null without
    // another attempt.
    tried = true;
    void* library = dlopen(GALVORANCE_SDL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if ( !library )
        return nullptr;
    // The chain stops at the first name not found, leaving the later fields unset. A partly filled
    // table is never handed out, since found is then false and this and every later call return
    // null.
    found = Find(library, "SDL_SetHint", calls.SetHint) &&
            Find(library, "SDL_InitSubSystem", calls.InitSubSystem) &&
            Find(library, "SDL_QuitSubSystem", calls.QuitSubSystem) &&
            Find(library, "SDL_Quit", calls.Quit) &&
            Find(library, "SDL_PollEvent", calls.PollEvent) &&
            Find(library, "SDL_GameControllerOpen", calls.GameControllerOpen) &&
            Find(library, "SDL_GameControllerClose", calls.GameControllerClose) &&
            Find(library, "SDL_GameControllerGetJoystick", calls.GameControllerGetJoystick) &&
            Find(library, "SDL_GameControllerPath", calls.GameControllerPath) &&
            Find(library, "SDL_JoystickInstanceID", calls.JoystickInstanceID);
    return found ? &calls : nullptr;
}
