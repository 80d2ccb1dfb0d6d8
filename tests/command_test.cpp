#include "support.h"

#include <sys/stat.h>

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/platinfo.h>

#include "MainFrame.h"

using Strings = std::vector<std::string>;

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

struct CommandCase
{
    const char* name;
    wxOperatingSystemId family;
    const char* gameDir;
    GameChoices choices;
    std::string text;      // logged after "CMD: "
    Strings arguments;     // handed to the system, argument 0 first
};

const Strings Linux = {"./Galvorance.x86_64"};

const std::vector<CommandCase> CommandCases = {
    {"linux example", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 1, 0),
     "./Galvorance.x86_64 " + ExampleText, Concat(Linux, ExampleOptions)},
    {"linux inside a snap", wxOS_UNIX_LINUX, "/snap/galvorance/12",
     Choices(true, "1920x1080", 1, 0),
     "/snap/galvorance/12/Galvorance.x86_64 " + ExampleText,
     Concat({"/snap/galvorance/12/Galvorance.x86_64"}, ExampleOptions)},
    {"game dir with blanks, quotes and backslashes", wxOS_UNIX_LINUX, OddDir,
     Choices(true, "1920x1080", 1, 0),
     std::string(OddDir) + "/Galvorance.x86_64 " + ExampleText,
     Concat({std::string(OddDir) + "/Galvorance.x86_64"}, ExampleOptions)},
    {"windowed, low, third monitor", wxOS_UNIX_LINUX, "", Choices(false, "1280x720", 0, 2),
     "./Galvorance.x86_64 -screen-fullscreen 0 -screen-width 1280 -screen-height 720 "
     "-screen-quality Low -monitor 3",
     Concat(Linux, {"-screen-fullscreen", "0", "-screen-width", "1280", "-screen-height",
                    "720", "-screen-quality", "Low", "-monitor", "3"})},
    {"high quality", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 2, 0),
     "./Galvorance.x86_64 -screen-fullscreen 1 -screen-width 1920 -screen-height 1080 "
     "-screen-quality High -monitor 1",
     Concat(Linux, {"-screen-fullscreen", "1", "-screen-width", "1920", "-screen-height",
                    "1080", "-screen-quality", "High", "-monitor", "1"})},
    {"no quality and no monitor selected", wxOS_UNIX_LINUX, "",
     Choices(true, "1920x1080", -1, -1),
     "./Galvorance.x86_64 -screen-fullscreen 1 -screen-width 1920 -screen-height 1080 "
     "-screen-quality Low -monitor 0",
     Concat(Linux, {"-screen-fullscreen", "1", "-screen-width", "1920", "-screen-height",
                    "1080", "-screen-quality", "Low", "-monitor", "0"})},
    {"quality outside the list", wxOS_UNIX_LINUX, "", Choices(true, "1920x1080", 3, 0),
     "./Galvorance.x86_64 -screen-fullscreen 1 -screen-width 1920 -screen-height 1080 "
     "-screen-quality Low -monitor 1",
     Concat(Linux, {"-screen-fullscreen", "1", "-screen-width", "1920", "-screen-height",
                    "1080", "-screen-quality", "Low", "-monitor", "1"})},
    // Empty width and height are not passed: nine arguments.
    {"no resolution selected", wxOS_UNIX_LINUX, "", Choices(true, "", 1, 0),
     "./Galvorance.x86_64 -screen-fullscreen 1 -screen-width  -screen-height  "
     "-screen-quality Medium -monitor 1",
     Concat(Linux, {"-screen-fullscreen", "1", "-screen-width", "-screen-height",
                    "-screen-quality", "Medium", "-monitor", "1"})},
    {"text after a second x is dropped", wxOS_UNIX_LINUX, "", Choices(true, "800x600x32", 1, 0),
     "./Galvorance.x86_64 -screen-fullscreen 1 -screen-width 800 -screen-height 600 "
     "-screen-quality Medium -monitor 1",
     Concat(Linux, {"-screen-fullscreen", "1", "-screen-width", "800", "-screen-height",
                    "600", "-screen-quality", "Medium", "-monitor", "1"})},
    // The game directory only ever names the Linux executable.
    {"macos", wxOS_MAC_OSX_DARWIN, "/snap/galvorance/12", Choices(true, "1920x1080", 1, 0),
     "open ./Galvorance.app --args " + ExampleText,
     Concat({"open", "./Galvorance.app", "--args"}, ExampleOptions)},
    {"macos, no resolution", wxOS_MAC_OSX_DARWIN, "", Choices(false, "", 2, 1),
     "open ./Galvorance.app --args -screen-fullscreen 0 -screen-width  -screen-height  "
     "-screen-quality High -monitor 2",
     {"open", "./Galvorance.app", "--args", "-screen-fullscreen", "0", "-screen-width",
      "-screen-height", "-screen-quality", "High", "-monitor", "2"}},
    {"windows nt", wxOS_WINDOWS_NT, "/snap/galvorance/12", Choices(true, "1920x1080", 1, 0),
     "Galvorance.exe " + ExampleText, Concat({"Galvorance.exe"}, ExampleOptions)},
    {"windows 9x", wxOS_WINDOWS_9X, "", Choices(false, "1024x768", -1, 2),
     "Galvorance.exe -screen-fullscreen 0 -screen-width 1024 -screen-height 768 "
     "-screen-quality Low -monitor 3",
     {"Galvorance.exe", "-screen-fullscreen", "0", "-screen-width", "1024", "-screen-height",
      "768", "-screen-quality", "Low", "-monitor", "3"}},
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
        EXPECT_EQ(command.text.utf8_string(), c.text);
        EXPECT_EQ(ToStrings(command.arguments), c.arguments);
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
