// The game on Unix: the system's family as the kernel names it, and the
// game's start with posix_spawn, which hands back the error of the game's exec
// itself (a missing program loader, a file the kernel refuses), where the
// toolkit's start only learns that a process was made.
#include "GameCommand.h"

#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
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

// The variables the toolkit sets for itself as it starts: wxGTK names the
// file names' encoding where it finds none it takes (unset, empty, "@locale"
// first), the locale's character set or else UTF-8. (GDK also takes
// DESKTOP_STARTUP_ID out, so that no child claims the launcher's start-up
// notice; that stays as GDK leaves it.)
const char* const ToolkitVariables[] = {"G_FILENAME_ENCODING"};

// Each of ToolkitVariables as the launcher was started with it.
struct StartValue
{
    std::string name;
    std::string entry; // "NAME=value"; empty where it was unset
};
std::vector<StartValue> g_startValues;

// The place in g_startValues of the variable of an environment entry, or the
// size of g_startValues where none is noted for it.
size_t NotedPlace(const char* entry)
{
    size_t place = 0;
    for ( const StartValue& noted : g_startValues )
    {
        if ( std::strncmp(entry, noted.name.c_str(), noted.name.size()) == 0 &&
             entry[noted.name.size()] == '=' )
            break;
        ++place;
    }
    return place;
}

// The launcher's environment with the toolkit's variables as they were at
// the start, every other entry as it is and where it is. The first entry of
// a name is the one the toolkit sets; a later one is left alone.
std::vector<char*> GameEnvironment()
{
    std::vector<bool> seen(g_startValues.size(), false);
    std::vector<char*> envp;
    for ( char** entry = environ; *entry; ++entry )
    {
        const size_t place = NotedPlace(*entry);
        if ( place == g_startValues.size() || seen[place] )
        {
            envp.push_back(*entry);
            continue;
        }
        seen[place] = true;
        if ( !g_startValues[place].entry.empty() )
            envp.push_back(g_startValues[place].entry.data());
    }
    // One the toolkit took out comes back, last.
    for ( size_t place = 0; place < g_startValues.size(); ++place )
    {
        if ( !seen[place] && !g_startValues[place].entry.empty() )
            envp.push_back(g_startValues[place].entry.data());
    }
    envp.push_back(nullptr);
    return envp;
}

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

void NoteStartEnvironment()
{
    g_startValues.clear();
    for ( const char* name : ToolkitVariables )
    {
        const char* value = std::getenv(name);
        g_startValues.push_back(
            {name, value ? std::string(name) + '=' + value : std::string()});
    }
}

wxOperatingSystemId OperatingSystemFamily()
{
    // Asked of the kernel directly: the toolkit's own query starts child
    // processes found through PATH, which is slow and can fail.
    static const wxOperatingSystemId family = [] {
        utsname name;
        if ( uname(&name) != 0 )
            return wxOS_UNKNOWN;
        return KernelFamily(wxString(name.sysname));
    }();
    return family;
}

wxString FindProgram(const wxString& program)
{
    return program;
}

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
