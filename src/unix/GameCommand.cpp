// The game's start on Unix with posix_spawn, which hands back the error of
// the game's exec itself (a missing program loader, a file the kernel
// refuses), where the toolkit's start only learns that a process was made.
#include "GameCommand.h"
#include "StartEnvironment.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/buffer.h>

// From glibc 2.34 the new process closes the launcher's descriptors itself.
// With an older C library (a build made on an older system to run on many)
// the launcher marks them close-on-exec before the start;
// GALVORANCE_NO_ADDCLOSEFROM chooses that way on a newer one too.
#if defined(__GLIBC_PREREQ) && !defined(GALVORANCE_NO_ADDCLOSEFROM)
#if __GLIBC_PREREQ(2, 34)
#define GALVORANCE_HAVE_ADDCLOSEFROM
#endif
#endif

#ifndef GALVORANCE_HAVE_ADDCLOSEFROM
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <climits>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif
#endif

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

GameProblem CouldNotRun(int error)
{
    return {GameFault::NotRun, error};
}

#ifndef GALVORANCE_HAVE_ADDCLOSEFROM

void SetCloseOnExec(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    if ( flags != -1 && !(flags & FD_CLOEXEC) )
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// False when /proc is not there to list them.
bool MarkListedDescriptorsCloseOnExec()
{
    DIR* const listing = opendir("/proc/self/fd");
    if ( !listing )
        return false;
    const int own = dirfd(listing);
    while ( const dirent* entry = readdir(listing) )
    {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if ( end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != own )
            SetCloseOnExec(static_cast<int>(fd));
    }
    closedir(listing);
    return true;
}

// Every descriptor above standard error. A descriptor that another thread
// opens between this and the start still reaches the game unless it is
// opened close-on-exec; GLib and GTK, whose threads are the only others
// running by then, open theirs so.
void MarkDescriptorsCloseOnExec()
{
#ifdef __NR_close_range
    // Linux 5.11 and later mark them all in one call.
    if ( syscall(__NR_close_range, STDERR_FILENO + 1U, ~0U, CLOSE_RANGE_CLOEXEC) == 0 )
        return;
#endif
    if ( MarkListedDescriptorsCloseOnExec() )
        return;
    // Neither: every number below the limit, above which none is handed out.
    rlimit limit;
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0
                           ? std::min<rlim_t>(limit.rlim_cur, INT_MAX)
                           : FD_SETSIZE;
    for ( rlim_t fd = STDERR_FILENO + 1; fd < end; ++fd )
        SetCloseOnExec(static_cast<int>(fd));
}

#endif // !GALVORANCE_HAVE_ADDCLOSEFROM

} // anonymous namespace

GameProblem StartGame(const wxArrayString& arguments)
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
#ifdef GALVORANCE_HAVE_ADDCLOSEFROM
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
#else
    MarkDescriptorsCloseOnExec();
#endif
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

    // Argument 0 is the path of the file WhyGameCannotStart checked, and
    // posix_spawn starts exactly that file. Only a program named without a
    // folder (macOS's "open") is looked for along PATH.
    const auto spawn = std::strchr(argv[0], '/') ? posix_spawn : posix_spawnp;
    const std::vector<char*> envp = GameEnvironment();
    pid_t game = 0;
    const int error = spawn(&game, argv[0], &settings.actions,
                            &settings.attributes, argv.data(), envp.data());
    return error == 0 ? GameProblem() : CouldNotRun(error);
}
