#include "support.h"

#ifdef __UNIX__
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>
#include <wx/translation.h>

#include "GameCommand.h"
#include "MainFrame.h"
#include "OperatingSystem.h"
#include "Translations.h"

using Strings = std::vector<std::string>;

namespace
{

// The faults by name, for readable failures.
const char* FaultName(GameFault fault)
{
    switch ( fault )
    {
        case GameFault::None: return "none";
        case GameFault::NotFound: return "not found";
        case GameFault::NotAFile: return "not a file";
        case GameFault::NotExecutable: return "not executable";
        case GameFault::NotABundle: return "not a bundle";
        case GameFault::NotRun: return "not run";
    }
    return "?";
}

} // anonymous namespace

// On Unix, a start of a process that fails on request in place of the
// system's.
#ifdef __UNIX__

namespace
{

// While set, starting a process fails as it does when the system has no room
// for another.
bool g_spawnFails = false;

} // anonymous namespace

extern "C" int posix_spawn(pid_t* pid, const char* path,
                           const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[],
                           char* const envp[])
{
    if ( g_spawnFails )
        return EAGAIN;
    // The version the launcher links against: the older one hands a file the
    // kernel refuses to a shell.
    static const auto next = reinterpret_cast<decltype(&posix_spawn)>(
        dlvsym(RTLD_NEXT, "posix_spawn", "GLIBC_2.15"));
    return next(pid, path, actions, attributes, argv, envp);
}

#endif // __UNIX__

namespace
{

GameChoices Choices(bool fullscreen, const char* resolution, int quality, int device)
{
    GameChoices choices;
    choices.fullscreen = fullscreen;
    choices.resolution = resolution;
    choices.quality = quality;
    choices.device = device;
    return choices;
}

Strings Concat(Strings head, const Strings& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Strings ToStrings(const wxArrayString& array)
{
    Strings strings;
    for ( const wxString& s : array )
        strings.push_back(s.utf8_string());
    return strings;
}

// A directory name that a command line split at blanks, quotes and
// backslashes would tear apart.
const char* const OddDir = "/opt/my \"odd\" game's \\dir";

// The game's options after the program, in the order it is given them.
Strings Options(const char* fullscreen, const char* width, const char* height,
                const char* quality, const char* monitor)
{
    return {"-screen-fullscreen", fullscreen, "-screen-width", width, "-screen-height", height,
            "-screen-quality", quality, "-monitor", monitor};
}

struct CommandCase
{
    const char* name;
    wxOperatingSystemId family;
    const char* gameDir;
    GameChoices choices;
    // The command word by word, argument 0 first. An option without a value
    // has an empty one: the logged text keeps its place, the argument vector
    // handed to the system leaves it out.
    Strings words;
};

// The text logged after "CMD: ".
std::string Text(const Strings& words)
{
    std::string text = words.front();
    for ( std::size_t i = 1; i < words.size(); ++i )
        text += ' ' + words[i];
    return text;
}

Strings Arguments(const Strings& words)
{
    Strings arguments;
    for ( const std::string& word : words )
    {
        if ( !word.empty() )
            arguments.push_back(word);
    }
    return arguments;
}

const Strings Linux = {"./Galvorance.x86_64"};
const Strings MacOS = {"open", "./Galvorance.app", "--args"};
const Strings Windows = {"Galvorance.exe"};

const std::vector<CommandCase> CommandCases = {
    {"linux example", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 1, 0),
     Concat(Linux, ExampleOptions)},
    {"linux inside a snap", wxOS_UNIX_LINUX, "/snap/galvorance/12",
     Choices(true, "1920x1080", 1, 0),
     Concat({"/snap/galvorance/12/Galvorance.x86_64"}, ExampleOptions)},
    {"game dir with blanks, quotes and backslashes", wxOS_UNIX_LINUX, OddDir,
     Choices(true, "1920x1080", 1, 0),
     Concat({std::string(OddDir) + "/Galvorance.x86_64"}, ExampleOptions)},
    {"windowed, low, third monitor", wxOS_UNIX_LINUX, "", Choices(false, "1280x720", 0, 2),
     Concat(Linux, Options("0", "1280", "720", "Low", "3"))},
    {"high quality", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 2, 0),
     Concat(Linux, Options("1", "1920", "1080", "High", "1"))},
    {"no quality and no monitor selected", wxOS_UNIX_LINUX, "",
     Choices(true, "1920x1080", -1, -1), Concat(Linux, Options("1", "1920", "1080", "Low", "0"))},
    {"quality outside the list", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 3, 0),
     Concat(Linux, Options("1", "1920", "1080", "Low", "1"))},
    // Empty width and height are not passed: nine arguments.
    {"no resolution selected", wxOS_UNIX_LINUX, "", Choices(true, "", 1, 0),
     Concat(Linux, Options("1", "", "", "Medium", "1"))},
    {"text after a second x is dropped", wxOS_UNIX_LINUX, "", Choices(true, "800x600x32", 1, 0),
     Concat(Linux, Options("1", "800", "600", "Medium", "1"))},
    // The game directory only ever names the Linux executable.
    {"macos", wxOS_MAC_OSX_DARWIN, "/snap/galvorance/12", Choices(true, "1920x1080", 1, 0),
     Concat(MacOS, ExampleOptions)},
    {"macos, no resolution", wxOS_MAC_OSX_DARWIN, "", Choices(false, "", 2, 1),
     Concat(MacOS, Options("0", "", "", "High", "2"))},
    {"windows nt", wxOS_WINDOWS_NT, "/snap/galvorance/12", Choices(true, "1920x1080", 1, 0),
     Concat(Windows, ExampleOptions)},
    {"windows 9x", wxOS_WINDOWS_9X, "", Choices(false, "1024x768", -1, 2),
     Concat(Windows, Options("0", "1024", "768", "Low", "3"))},
};

} // anonymous namespace

TEST(GameCommandTest, FamiliesWithATemplateGiveTextAndArguments)
{
    for ( const CommandCase& c : CommandCases )
    {
        SCOPED_TRACE(c.name);
        GameCommand command;
        ASSERT_TRUE(BuildGameCommand(c.family, wxString::FromUTF8(c.gameDir), c.choices,
                                     command));
        EXPECT_EQ(command.text.utf8_string(), Text(c.words));
        EXPECT_EQ(ToStrings(command.arguments), Arguments(c.words));
    }
}

TEST(GameCommandTest, OtherFamiliesGiveNoCommand)
{
    const wxOperatingSystemId families[] = {
        wxOS_UNKNOWN,       wxOS_MAC_OS,        wxOS_UNIX_FREEBSD, wxOS_UNIX_OPENBSD,
        wxOS_UNIX_NETBSD,   wxOS_UNIX_SOLARIS,  wxOS_UNIX_AIX,     wxOS_UNIX_HPUX,
        wxOS_WINDOWS_MICRO, wxOS_WINDOWS_CE,    wxOS_DOS,          wxOS_OS2,
    };
    for ( wxOperatingSystemId family : families )
    {
        SCOPED_TRACE(static_cast<int>(family));
        for ( const char* gameDir : {"", "/snap/galvorance/12"} )
        {
            GameCommand command;
            EXPECT_FALSE(BuildGameCommand(family, gameDir, Choices(true, "1920x1080", 1, 0),
                                          command));
        }
    }
}

// The stand-in games here are shell scripts.
#ifdef __UNIX__

// The real button on a window with nothing selected yet, in a game directory
// whose name a command line would split: the game gets argument 0 whole, the
// options of the empty controls, and the launcher's working directory.
TEST_F(LauncherTest, StartGameStartsTheGameWithTheControlsChoices)
{
    const std::string gameDir = WorkPath("my \"odd\" game's \\dir");
    ASSERT_EQ(mkdir(gameDir.c_str(), 0755), 0);
    const std::string game = gameDir + "/Galvorance.x86_64";
    WriteFile(game, "#!/bin/sh\n"
                    "dir=$(dirname \"$0\")\n"
                    "pwd > \"$dir/cwd.txt\"\n"
                    "printf '%s\\n' \"$0\" \"$@\" > \"$dir/args.tmp\"\n"
                    "mv \"$dir/args.tmp\" \"$dir/args.txt\"\n");
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);

    MainFrame* frame = NewFrame(wxString::FromUTF8(gameDir));
    FrameControls controls(frame);
    ClickButton(controls.play);

    EXPECT_FALSE(controls.play->IsEnabled());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_TRUE(FileExists(WorkPath("preferences.ini")));
    const std::string text = game + " -screen-fullscreen 0 -screen-width  -screen-height  "
                                    "-screen-quality Low -monitor 0";
    const Strings log = LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "CMD: " + text), 1) << ::testing::PrintToString(log);

    EXPECT_TRUE(WaitUntil([&] { return FileExists(gameDir + "/args.txt"); }))
        << "the game did not start";
    EXPECT_EQ(ReadFile(gameDir + "/args.txt"),
              game + "\n-screen-fullscreen\n0\n-screen-width\n-screen-height\n"
                     "-screen-quality\nLow\n-monitor\n0\n");
    EXPECT_EQ(ReadFile(gameDir + "/cwd.txt"), m_dir + "\n");
}

#endif // __UNIX__

TEST(GameCommandTest, KernelNamesGiveTheirFamily)
{
    const struct
    {
        const char* kernel;
        wxOperatingSystemId family;
    } cases[] = {
        {"Linux", wxOS_UNIX_LINUX},
        {"Darwin", wxOS_MAC_OSX_DARWIN},
        {"darwin", wxOS_MAC_OSX_DARWIN},
        // Kernels the game has no build for get the "not compatible" message.
        {"FreeBSD", wxOS_UNKNOWN},
        {"SunOS", wxOS_UNKNOWN},
        {"GNU", wxOS_UNKNOWN},
        {"Linux2", wxOS_UNKNOWN},
        {"", wxOS_UNKNOWN},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.kernel);
        EXPECT_EQ(KernelFamily(c.kernel), c.family);
        GameCommand command;
        EXPECT_EQ(BuildGameCommand(KernelFamily(c.kernel), "", Choices(true, "1920x1080", 1, 0),
                                   command),
                  c.family != wxOS_UNKNOWN);
    }
}

// The game files and stand-ins below are made with Unix calls and shell
// scripts; the Windows build has its own case of finding the game.
#ifdef __UNIX__

TEST_F(LauncherTest, TheGameFileIsCheckedAsTheSystemWouldRunIt)
{
    WriteFile(WorkPath("game"), "#!/bin/sh\n");
    ASSERT_EQ(chmod(WorkPath("game").c_str(), 0755), 0);
    WriteFile(WorkPath("plain"), "#!/bin/sh\n");
    ASSERT_EQ(chmod(WorkPath("plain").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(WorkPath("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("game", WorkPath("link").c_str()), 0);
    ASSERT_EQ(symlink("gone", WorkPath("dangling").c_str()), 0);

    const struct
    {
        wxOperatingSystemId family;
        const char* game;
        GameFault fault;
    } cases[] = {
        {wxOS_UNIX_LINUX, "./game", GameFault::None},
        {wxOS_UNIX_LINUX, "link", GameFault::None},
        {wxOS_UNIX_LINUX, "./missing", GameFault::NotFound},
        {wxOS_UNIX_LINUX, "dangling", GameFault::NotFound},
        {wxOS_UNIX_LINUX, "./plain", GameFault::NotExecutable},
        {wxOS_UNIX_LINUX, "./folder", GameFault::NotAFile},
        {wxOS_UNIX_LINUX, "./folder/", GameFault::NotAFile},
        {wxOS_MAC_OSX_DARWIN, "./folder", GameFault::None},
        {wxOS_MAC_OSX_DARWIN, "./game", GameFault::NotABundle},
        {wxOS_MAC_OSX_DARWIN, "./missing", GameFault::NotFound},
        {wxOS_WINDOWS_NT, "plain", GameFault::None},
        {wxOS_WINDOWS_NT, "folder", GameFault::NotAFile},
        {wxOS_WINDOWS_NT, "missing", GameFault::NotFound},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(FaultName(WhyGameCannotStart(c.family, c.game).fault), FaultName(c.fault));
    }
}

// The message names the folder the game was looked for in, as the system
// reads the game's path: against the working directory, whatever it is.
TEST_F(LauncherTest, TheGameIsLookedForInTheFolderOfItsPath)
{
    const struct
    {
        const char* cwd;
        const char* game;
        const char* folder;
    } cases[] = {
        {"", "./Galvorance.x86_64", "CWD"},
        {"", "Galvorance.x86_64", "CWD"},
        {"", "games/Galvorance.x86_64", "CWD/games"},
        {"", "/snap/galvorance/7/Galvorance.x86_64", "/snap/galvorance/7"},
        {"", "/Galvorance.x86_64", "/"},
        {"/", "./Galvorance.x86_64", "/"},
        {"/", "games/Galvorance.x86_64", "/games"},
        // Nothing is expanded: a "~" is a folder's name.
        {"", "~/Galvorance.x86_64", "CWD/~"},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.game);
        ASSERT_EQ(chdir(*c.cwd ? c.cwd : m_dir.c_str()), 0);
        std::string expected = c.folder;
        if ( expected.rfind("CWD", 0) == 0 )
            expected.replace(0, 3, m_dir);
        EXPECT_EQ(GameFolder(wxOS_UNIX_LINUX, c.game).utf8_string(), expected);
    }
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    // Windows looks in several places, and the message names none.
    EXPECT_EQ(GameFolder(wxOS_WINDOWS_NT, "Galvorance.exe"), "");
}

namespace
{

Strings CommandLines(const Strings& log)
{
    Strings commands;
    std::copy_if(log.begin(), log.end(), std::back_inserter(commands),
                 [](const std::string& line) { return line.rfind("CMD: ", 0) == 0; });
    return commands;
}

const char* const StandInGame = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > args.tmp\n"
                                "mv args.tmp args.txt\n";

} // anonymous namespace

// A game that cannot start is reported on the window, which stays usable:
// once the game is in place, the same window starts it.
TEST_F(LauncherTest, AGameThatCannotStartIsReportedAndTheWindowStays)
{
    const std::string game = WorkPath("Galvorance.x86_64");
    const struct
    {
        const char* name;
        void (*prepare)(const std::string& game);
        const char* text;
        bool started; // the process was asked for, so the command is logged
    } cases[] = {
        {"missing", [](const std::string&) {},
         "The game cannot be started: ./Galvorance.x86_64 was not found in DIR.", false},
        {"a directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
         "The game cannot be started: ./Galvorance.x86_64 in DIR is not a file.", false},
        {"without its run bit",
         [](const std::string& path) { WriteFile(path, StandInGame); },
         "The game cannot be started: ./Galvorance.x86_64 in DIR is not executable.", false},
        // A build for another system: its program loader is not there.
        {"its program loader missing", [](const std::string& path) {
             ASSERT_EQ(std::system(("cp /bin/true " + path + " && patchelf "
                                    "--set-interpreter /nonexistent " + path).c_str()),
                       0);
         },
         "The game cannot be started: ./Galvorance.x86_64 in DIR could not be run "
         "(No such file or directory).", true},
        // A shell would run it and write args.txt; the kernel refuses it.
        {"a script without its #! line", [](const std::string& path) {
             WriteFile(path, std::string(StandInGame).substr(std::strlen("#!/bin/sh\n")));
             ASSERT_EQ(chmod(path.c_str(), 0755), 0);
         },
         "The game cannot be started: ./Galvorance.x86_64 in DIR could not be run "
         "(Exec format error).", true},
        {"no process for it", [](const std::string& path) {
             WriteFile(path, StandInGame);
             ASSERT_EQ(chmod(path.c_str(), 0755), 0);
             g_spawnFails = true;
         },
         "The game cannot be started: ./Galvorance.x86_64 in DIR could not be run "
         "(Resource temporarily unavailable).", true},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        text.replace(text.find("DIR"), 3, m_dir);
        ClearLog();
        rmdir(game.c_str());
        c.prepare(game);
        MainFrame* frame = NewFrame();
        frame->Show();
        FrameControls controls(frame);

        MessageRecorder recorder;
        ClickButton(controls.play);
        g_spawnFails = false;

        EXPECT_EQ(recorder.messages, Strings({text}));
        EXPECT_EQ(recorder.parents, std::vector<wxWindow*>({frame}));
        EXPECT_TRUE(controls.play->IsEnabled());
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
        EXPECT_FALSE(FileExists(WorkPath("args.txt")));
        const Strings log = LogLines();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Error: " + text), 1)
            << ::testing::PrintToString(log);
        EXPECT_EQ(CommandLines(log).size(), c.started ? 1u : 0u);

        rmdir(game.c_str());
        WriteFile(game, StandInGame);
        ASSERT_EQ(chmod(game.c_str(), 0755), 0);
        ClearLog();
        ClickButton(controls.play);

        EXPECT_EQ(recorder.messages.size(), 1u);
        EXPECT_FALSE(controls.play->IsEnabled());
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
        const Strings started = LogLines();
        EXPECT_EQ(CommandLines(started).size(), 1u) << ::testing::PrintToString(started);
        ASSERT_TRUE(WaitUntil([&] { return FileExists(WorkPath("args.txt")); }))
            << "the game's start";
        EXPECT_EQ(ReadFile(WorkPath("args.txt")).substr(0, 20), "./Galvorance.x86_64\n");
        unlink(WorkPath("args.txt").c_str());
        unlink(game.c_str());
    }
}

// The player reads why in their language; the log, which support reads,
// keeps the English sentence.
TEST_F(LauncherTest, AMissingGameIsToldInThePlayersLanguageAndLoggedInEnglish)
{
    UseTranslations("de");
    MainFrame* frame = NewFrame();
    frame->Show();
    auto* play = dynamic_cast<wxButton*>(frame->FindWindow(ID_BUTTON_PLAY));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetLabel().utf8_string(), "Spiel starten");

    MessageRecorder recorder;
    ClickButton(play);
    wxTranslations::Set(nullptr);

    EXPECT_EQ(recorder.messages,
              Strings({"Das Spiel kann nicht gestartet werden: ./Galvorance.x86_64 wurde in " +
                       m_dir + " nicht gefunden."}));
    // The catalog's word, not the one GTK would give in the process's locale.
    EXPECT_EQ(recorder.okLabels, Strings({"OK"}));
    const Strings log = LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Error: The game cannot be started: ./Galvorance.x86_64 was not found in " +
                             m_dir + "."),
              1)
        << ::testing::PrintToString(log);
}

// The system's reason too: the C library's own words for the player's
// language (Debian's libc-l10n). The log keeps its English though the
// process's message locale is German.
TEST_F(LauncherTest, TheSystemsReasonIsToldInThePlayersLanguageAndLoggedInEnglish)
{
    const std::string game = WorkPath("Galvorance.x86_64");
    WriteFile(game, std::string(StandInGame).substr(std::strlen("#!/bin/sh\n")));
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
    const GermanDesktop german;
    UseTranslations();
    MainFrame* frame = NewFrame();
    frame->Show();

    MessageRecorder recorder;
    ClickButton(dynamic_cast<wxButton*>(frame->FindWindow(ID_BUTTON_PLAY)));

    EXPECT_EQ(recorder.messages,
              Strings({"Das Spiel kann nicht gestartet werden: ./Galvorance.x86_64 in " + m_dir +
                       " konnte nicht ausgeführt werden (Fehler im Format der Programmdatei)."}));
    const Strings log = LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Error: The game cannot be started: ./Galvorance.x86_64 in " + m_dir +
                             " could not be run (Exec format error)."),
              1)
        << ::testing::PrintToString(log);
}

#endif // __UNIX__

#ifdef __WINDOWS__

// Windows starts a program named without a folder from beside the program
// that starts it, the working directory, the system's folders or PATH; the
// check finds it the same way.
TEST_F(LauncherTest, TheGameIsLookedForWhereWindowsLooks)
{
    const auto problem = [](const char* game) {
        return FaultName(WhyGameCannotStart(wxOS_WINDOWS_NT, game).fault);
    };
    EXPECT_STREQ(problem("Galvorance.exe"), "not found");
    WriteFile(WorkPath("Galvorance.exe"), "");
    EXPECT_STREQ(problem("Galvorance.exe"), "none");
    ASSERT_EQ(std::remove(WorkPath("Galvorance.exe").c_str()), 0);
    ASSERT_TRUE(wxMkdir(WorkPath("Galvorance.exe")));
    EXPECT_STREQ(problem("Galvorance.exe"), "not a file");
    // Not in the working directory, but in the system's folders.
    EXPECT_STREQ(problem("notepad.exe"), "none");
}

#endif // __WINDOWS__
