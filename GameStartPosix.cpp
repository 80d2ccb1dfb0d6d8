// The game's start on Linux: posix_spawn hands back the error of the game's
// exec itself (a missing program loader, a file the kernel refuses), where
// the toolkit's start only learns that a process was made.
#include "GameCommand.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <wx/buffer.h>
#include <wx/log.h>

namespace
{

// The start's settings, freed on every way out.
struct SpawnSettings
{
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

wxString CouldNotRun(int error)
{
    return wxString::Format("could not be run (%s)", wxSysErrorMsgStr(error));
}

} // anonymous namespace

wxString StartGame(const wxArrayString& arguments)
{
    // Kept alive until the start: each text is made on request.
    std::vector<wxCharBuffer> texts;
    texts.reserve(arguments.size());
    std::vector<char*> argv;
    for ( const wxString& argument : arguments )
    {
        texts.emplace_back(argument.mb_str(wxConvWhateverWorks));
        // A null entry would cut the argument vector short.
        if ( !texts.back().data() )
            return CouldNotRun(EILSEQ);
        argv.push_back(texts.back().data());
    }
    argv.push_back(nullptr);

    SpawnSettings settings;
    // The game gets the launcher's standard input, output and error and none
    // of its other descriptors.
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
    // The game starts with no signal blocked and every one at its default:
    // GTK ignores SIGPIPE, and an ignored signal would stay ignored in the
    // game. (glibc's posix_spawn keeps its own internal signals ignored.)
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&settings.attributes, &all);
    posix_spawnattr_setflags(&settings.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Argument 0 is a path, so no PATH lookup; and unlike posix_spawnp, this
    // never hands a file the kernel refuses to a shell.
    pid_t game = 0;
    const int error = posix_spawn(&game, argv[0], &settings.actions,
                                  &settings.attributes, argv.data(), environ);
    return error == 0 ? wxString() : CouldNotRun(error);
}
