#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "MainFrame.h"
#include "Translations.h"

using Strings = std::vector<std::string>;

namespace
{

Strings ValueLines(const std::string& device, const std::string& resolution,
                   const std::string& fullscreen, const std::string& quality)
{
    return {"Device     : " + device, "Resolution : " + resolution,
            "fullscreen : " + fullscreen, "quality    : " + quality};
}

Strings Concat(Strings first, const Strings& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Log lines against expectations, where an expectation ending in "..." only
// fixes the start of its line (system error texts and numbers vary), and a
// "*" in one stands for any text.
void ExpectLog(const Strings& actual, const Strings& expected, const std::string& context)
{
    bool same = actual.size() == expected.size();
    for ( size_t i = 0; same && i < actual.size(); ++i )
    {
        const std::string& want = expected[i];
        const bool prefix = want.size() >= 3 && want.compare(want.size() - 3, 3, "...") == 0;
        if ( want.find('*') != std::string::npos )
            same = fnmatch((prefix ? want.substr(0, want.size() - 3) + "*" : want).c_str(),
                           actual[i].c_str(), 0) == 0;
        else
            same = prefix ? actual[i].compare(0, want.size() - 3, want, 0, want.size() - 3) == 0
                          : actual[i] == want;
    }
    EXPECT_TRUE(same) << context << "\nlog:\n  " << ::testing::PrintToString(actual)
                      << "\nexpected:\n  " << ::testing::PrintToString(expected);
}

struct Shown
{
    int device;
    std::string resolution;
    bool fullscreen;
    int quality;
};

void ExpectShown(const FrameControls& controls, const Shown& shown, const std::string& context)
{
    EXPECT_EQ(controls.device->GetSelection(), shown.device) << context;
    EXPECT_EQ(controls.Items(controls.resolution), Strings({"1920x1080"})) << context;
    EXPECT_EQ(controls.resolution->GetStringSelection().ToStdString(), shown.resolution)
        << context;
    EXPECT_EQ(controls.fullscreen->GetValue(), shown.fullscreen) << context;
    EXPECT_EQ(controls.quality->GetSelection(), shown.quality) << context;
}

const Shown DefaultsShown = {0, "1920x1080", true, 1};

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for ( int i = 0; i < times; ++i )
        all += text;
    return all;
}

// The file a save writes before it takes the place of "preferences.ini",
// as a pattern of ExpectLog's: its name changes with each save.
std::string TempName()
{
    return "preferences.ini.*.tmp";
}

// The names in a directory, sorted.
Strings Names(const std::string& dir)
{
    Strings names;
    if ( DIR* listing = opendir(dir.c_str()) )
    {
        while ( const dirent* entry = readdir(listing) )
        {
            const std::string name = entry->d_name;
            if ( name != "." && name != ".." )
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a file look as if it was last written that many seconds ago.
void Backdate(const std::string& path, int seconds)
{
    timespec times[2];
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// While it lives, the process has a player's rights, not root's, so file
// modes count (the saved user id stays root's, to come back); the player
// belongs to the given groups besides root's.
class AsPlayer
{
public:
    explicit AsPlayer(std::vector<gid_t> groups = {})
    {
        groups.push_back(0);
        EXPECT_EQ(setgroups(groups.size(), groups.data()), 0) << std::strerror(errno);
        EXPECT_EQ(setresuid(Nobody, Nobody, 0), 0) << std::strerror(errno);
    }
    ~AsPlayer()
    {
        EXPECT_EQ(setresuid(0, 0, 0), 0) << std::strerror(errno);
        const gid_t root = 0;
        EXPECT_EQ(setgroups(1, &root), 0) << std::strerror(errno);
    }

    AsPlayer(const AsPlayer&) = delete;
    AsPlayer& operator=(const AsPlayer&) = delete;

    static constexpr uid_t Nobody = 65534;
};

} // anonymous namespace

class PreferencesTest : public LauncherTest
{
protected:
    // A window as start-up leaves it, after "preferences.ini" held the given
    // bytes (or did not exist).
    MainFrame* LoadedFrame(const char* stored)
    {
        if ( stored )
            WriteFile(WorkPath("preferences.ini"), stored);
        MainFrame* frame = NewFrame();
        frame->LoadSettings();
        return frame;
    }

    // "preferences.ini" in the working directory, as the launcher sees it.
    std::string Stored() const { return ReadFile("preferences.ini"); }
    std::string UserFile() const { return HomePath(".galvorance_launcher"); }
    // The per-user file's group of the choices saved for a folder whose
    // "preferences.ini" could not take them, the n-th folder it keeps: the
    // folder's name, its file system and inode, and the file it went around
    // as that stands now (its file system, inode and time of writing).
    static std::string Group(const std::string& folder, const std::string& choices, int n = 1)
    {
        struct stat status;
        EXPECT_EQ(stat(folder.c_str(), &status), 0) << folder;
        const std::string identity = std::to_string(status.st_dev) + ":" +
                                     std::to_string(status.st_ino);
        // Through the links a save follows: the player's and root's.
        const std::string path = folder + "/preferences.ini";
        std::string file = "none";
        const bool foreignLink = lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
                                 status.st_uid != 0 && status.st_uid != 65534;
        if ( foreignLink || stat(path.c_str(), &status) == 0 )
        {
            char nanoseconds[16];
            std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld",
                          static_cast<long>(status.st_mtim.tv_nsec));
            file = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                   std::to_string(status.st_mtim.tv_sec) + "." + nanoseconds;
        }
        return "[folder-" + std::to_string(n) + "]\nfolder=" + folder + "\nidentity=" + identity +
               "\ninstead-of=" + file + "\n" + choices;
    }
    // The per-user file after a save that went around "preferences.ini" in
    // the working directory: the choices and the folder they belong to.
    static std::string Noted(const std::string& choices) { return Group(Cwd(), choices); }
    static std::string Cwd()
    {
        char* cwd = getcwd(nullptr, 0);
        const std::string path = cwd ? cwd : "";
        std::free(cwd);
        return path;
    }
};

TEST_F(PreferencesTest, LoadShowsWhatTheFileHoldsAndExitStoresIt)
{
    const std::string longLine = "resolution=" + Repeated("$PATH", 2000) + "\n";
    const struct
    {
        const char* name;
        const char* stored; // nullptr: no file
        Shown shown;
        Strings log;
        std::string saved; // after "Exit"
    } cases[] = {
        {"no file", nullptr, DefaultsShown,
         Concat({"Preferences file not found, creating a new one."},
                ValueLines("0", "1920x1080", "1", "1")),
         Defaults},
        {"empty file", "", {0, "1920x1080", false, 1},
         ValueLines("0", "1920x1080", "1", "1"), Prefs("0", "1920x1080", "0", "1")},
        {"stored choices", "device=0\nresolution=1920x1080\nfullscreen=0\nquality=2\n",
         {0, "1920x1080", false, 2}, ValueLines("0", "1920x1080", "0", "2"),
         Prefs("0", "1920x1080", "0", "2")},
        {"other order, blanks, comments, other keys",
         "; mine\nquality = 0\n  # note\nwindowed=yes\nfullscreen= 1\ndevice =0\n",
         {0, "1920x1080", true, 0}, ValueLines("0", "1920x1080", "1", "0"),
         Prefs("0", "1920x1080", "1", "0")},
        {"CR LF line ends", "quality=2\r\nfullscreen=1\r\n", {0, "1920x1080", true, 2},
         ValueLines("0", "1920x1080", "1", "2"), Prefs("0", "1920x1080", "1", "2")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFquality=2\nfullscreen=1\n",
         {0, "1920x1080", true, 2}, ValueLines("0", "1920x1080", "1", "2"),
         Prefs("0", "1920x1080", "1", "2")},
        {"a line without =", "garbage\nquality=2\n", {0, "1920x1080", false, 2},
         Concat({"Error: file '', line 1: '=' expected."},
                ValueLines("0", "1920x1080", "1", "2")),
         Prefs("0", "1920x1080", "0", "2")},
        {"keys under a group", "[graphics]\nquality=2\nfullscreen=1\n",
         {0, "1920x1080", false, 1}, ValueLines("0", "1920x1080", "1", "1"),
         Prefs("0", "1920x1080", "0", "1")},
        {"values that are no numbers", "device=abc\nfullscreen=yes\nquality=high\n",
         {0, "1920x1080", false, 1}, ValueLines("abc", "1920x1080", "yes", "high"),
         Prefs("0", "1920x1080", "0", "1")},
        {"trailing blanks after a number", "quality=2  \nfullscreen=1 \n",
         {0, "1920x1080", true, 2}, ValueLines("0", "1920x1080", "1 ", "2  "),
         Prefs("0", "1920x1080", "1", "2")},
        {"resolution in another case", "resolution=1920X1080\nfullscreen=1\n",
         {0, "1920x1080", true, 1}, ValueLines("0", "1920X1080", "1", "1"),
         Prefs("0", "1920x1080", "1", "1")},
        {"fullscreen 2", "fullscreen=2\n", {0, "1920x1080", false, 1},
         ValueLines("0", "1920x1080", "2", "1"), Prefs("0", "1920x1080", "0", "1")},
        {"a key given twice", "quality=0\nfullscreen=1\nquality=2\n",
         {0, "1920x1080", true, 2},
         Concat({"Warning: file '', line 3: key 'quality' was first found at line ...",
                 "Warning: entry 'quality' appears more than once in group ''"},
                ValueLines("0", "1920x1080", "1", "2")),
         Prefs("0", "1920x1080", "1", "2")},
        {"device past the last monitor", "device=7\nfullscreen=1\n", DefaultsShown,
         ValueLines("7", "1920x1080", "1", "1"), Defaults},
        {"negative device", "device=-1\nfullscreen=1\n", DefaultsShown,
         ValueLines("-1", "1920x1080", "1", "1"), Defaults},
        {"quality past the list", "quality=7\nfullscreen=1\n", DefaultsShown,
         ValueLines("0", "1920x1080", "1", "7"), Defaults},
        {"negative quality", "quality=-1\nfullscreen=1\n", DefaultsShown,
         ValueLines("0", "1920x1080", "1", "-1"), Defaults},
        // 2 when cut to a 32-bit int.
        {"quality past the range of int", "quality=4294967298\nfullscreen=1\n",
         DefaultsShown, ValueLines("0", "1920x1080", "1", "4294967298"), Defaults},
        // The stored texts are choices, never paths.
        {"variables in values", "resolution=$HOME\nquality=${PATH}\nfullscreen=$(X)\n",
         {0, "1920x1080", false, 1}, ValueLines("0", "$HOME", "$(X)", "${PATH}"),
         Prefs("0", "1920x1080", "0", "1")},
        {"a long line of variables", longLine.c_str(),
         {0, "1920x1080", false, 1}, ValueLines("0", Repeated("$PATH", 2000), "1", "1"),
         Prefs("0", "1920x1080", "0", "1")},
        // Every log line is the launcher's own.
        {"control characters in values",
         "resolution=1920x1080\\n12:00:00: CMD: ./Galvorance.x86_64 -forged\n"
         "device=\x1b[2J\nquality=high\\tlow\rfullscreen=1\n",
         DefaultsShown,
         ValueLines("\\x1B[2J", "1920x1080\\n12:00:00: CMD: ./Galvorance.x86_64 -forged", "1",
                    "high\\tlow"),
         Defaults},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        std::remove(WorkPath("preferences.ini").c_str());

        MainFrame* frame = LoadedFrame(c.stored);
        FrameControls controls(frame);
        ExpectShown(controls, c.shown, c.name);
        ExpectLog(LogLines(), c.log, c.name);
        EXPECT_EQ(Stored(), c.stored ? std::string(c.stored) : Defaults) << "after load";

        ClickButton(controls.exit);
        EXPECT_EQ(Stored(), c.saved) << "after Exit";
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame)) << "Exit closes";
        EXPECT_FALSE(FileExists(UserFile()));
    }
}

TEST_F(PreferencesTest, ExitStoresTheControlsAsShown)
{
    const struct
    {
        const char* name;
        void (*change)(FrameControls&);
        std::string saved;
    } cases[] = {
        {"windowed, high quality",
         [](FrameControls& c) {
             c.fullscreen->SetValue(false);
             c.quality->SetSelection(2);
         },
         Prefs("0", "1920x1080", "0", "2")},
        {"nothing selected",
         [](FrameControls& c) {
             c.device->SetSelection(wxNOT_FOUND);
             c.resolution->SetSelection(wxNOT_FOUND);
             c.quality->SetSelection(wxNOT_FOUND);
         },
         Prefs("-1", "", "0", "-1")},
        {"Reset Settings", [](FrameControls& c) { ClickButton(c.reset); }, Defaults},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        FrameControls controls(LoadedFrame("device=0\nfullscreen=0\nquality=0\n"));
        c.change(controls);
        ClickButton(controls.exit);
        EXPECT_EQ(Stored(), c.saved);
    }
}

// The close box is tested end to end, with the real window manager message.
TEST_F(PreferencesTest, ResetShowsTheDefaultsAndLeavesTheFileAlone)
{
    const std::string stored = Prefs("0", "1920x1080", "0", "2");
    FrameControls controls(LoadedFrame(stored.c_str()));

    ClickButton(controls.reset);
    ExpectShown(controls, DefaultsShown, "after Reset");
    EXPECT_EQ(Stored(), stored);
    EXPECT_FALSE(FileExists(UserFile()));
}

TEST_F(PreferencesTest, EverySaveCarriesThePerUserFile)
{
    const struct
    {
        const char* name;
        std::string user;
        std::string saved;
    } cases[] = {
        {"a comment", "# the player's own note\n",
         Prefs("0", "1920x1080", "0", "2") + "# the player's own note\n"},
        {"a comment and one of the keys", "# note\nquality=0\n",
         "# note\nquality=2\ndevice=0\nresolution=1920x1080\nfullscreen=0\n"},
        // Lines the toolkit's parser asserts on.
        {"a key without a name", "=2\n", "=2\n" + Prefs("0", "1920x1080", "0", "2")},
        {"a group given twice", "[a]\nx=1\n[b]\n[a]\nx=2\n",
         Prefs("0", "1920x1080", "0", "2") + "[a]\nx=1\n[b]\n[a]\nx=2\n"},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        WriteFile(UserFile(), c.user);
        FrameControls controls(LoadedFrame("device=0\nfullscreen=0\nquality=2\n"));
        ClickButton(controls.exit);
        EXPECT_EQ(Stored(), c.saved);
        EXPECT_EQ(ReadFile(UserFile()), c.user);
    }
}

class SavesGoAroundTest : public PreferencesTest
{
protected:
    // The working directory becomes a folder of its own, holding the file.
    void SetUp() override
    {
        PreferencesTest::SetUp();
        m_game = WorkPath("game");
        ASSERT_EQ(mkdir(m_game.c_str(), 0755), 0);
        WriteFile(m_game + "/preferences.ini", Old);
        ASSERT_EQ(chdir(m_game.c_str()), 0);
    }

    // Two runs where "preferences.ini" holds other choices and may not be
    // written: the first run's choice goes to the per-user file, the file
    // stays as it was, and the second run shows the choice.
    void ExpectTheChoiceShownNextTime(const std::string& error)
    {
        FrameControls first(LoadedFrame(nullptr));
        ExpectShown(first, {0, "1920x1080", false, 2}, "first start");
        EXPECT_FALSE(FileExists(UserFile()));

        ClearLog();
        first.quality->SetSelection(0);
        ClickButton(first.exit);
        ExpectLog(LogLines(), {error, "Error: Error saving user configuration data."}, "Exit");
        EXPECT_EQ(Stored(), Old);
        EXPECT_EQ(Names("."), Strings({"preferences.ini"})) << "nothing left beside it";
        const std::string saved = Noted(Prefs("0", "1920x1080", "0", "0"));
        EXPECT_EQ(ReadFile(UserFile()), saved);

        ClearLog();
        FrameControls second(LoadedFrame(nullptr));
        ExpectShown(second, {0, "1920x1080", false, 0}, "second start");
        ExpectLog(LogLines(), ValueLines("0", "1920x1080", "0", "0"), "second start");
        EXPECT_EQ(ReadFile(UserFile()), saved);
        EXPECT_EQ(Stored(), Old);
    }

    const std::string Old = Prefs("0", "1920x1080", "0", "2");
    std::string m_game;
};

TEST_F(SavesGoAroundTest, AReadOnlyFile)
{
    MountReadOnly(m_game + "/preferences.ini");
    ExpectTheChoiceShownNextTime("Error: can't open file 'preferences.ini' (error 30: ...");
}

// A rename would replace it all the same, were it not checked first.
TEST_F(SavesGoAroundTest, AFileThePlayerMayNotWriteInAFolderTheyMay)
{
    ASSERT_EQ(chmod("preferences.ini", 0444), 0);
    ASSERT_EQ(chmod(m_game.c_str(), 0777), 0);
    ASSERT_EQ(chmod(HomePath("").c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    const AsPlayer player;
    ExpectTheChoiceShownNextTime(
        "Error: can't open file 'preferences.ini' (error 13: Permission denied)");
}

// An install tree the player cannot write, which holds the file.
TEST_F(SavesGoAroundTest, AReadOnlyGameFolderThatHoldsTheFile)
{
    MountReadOnly(m_game);
    // Into the mount, which the working directory predates.
    ASSERT_EQ(chdir(m_game.c_str()), 0);
    ExpectTheChoiceShownNextTime("Error: can't open file 'preferences.ini' (error 30: ...");
}

TEST_F(PreferencesTest, ASaveThatFailsMidwayLeavesTheFileAndTheNextStartShowsTheChoice)
{
    const std::string old = Prefs("0", "1920x1080", "0", "2");
    const struct
    {
        const char* name;
        std::function<void(const std::string& dir)> prepare; // puts the old file there
        std::string error;
        Strings left; // in the folder afterwards
    } cases[] = {
        {"the disk is full",
         [&](const std::string& dir) {
             MountSmallDisk(dir);
             WriteFile(dir + "/preferences.ini", old);
             FillDisk(dir);
         },
         "Error: can't write to file descriptor ...", {"filler", "preferences.ini"}},
        // Once written, the choices count as saved to the toolkit.
        {"the rename is refused (the file is a mount point)",
         [&](const std::string& dir) {
             WriteFile(dir + "/preferences.ini", old);
             MountOverItself(dir + "/preferences.ini");
         },
         "Error: File '" + TempName() + "' couldn't be renamed 'preferences.ini' (error 16: ...",
         {"preferences.ini"}},
    };
    int n = 0;
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        const std::string dir = WorkPath("case" + std::to_string(++n));
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        c.prepare(dir);
        ASSERT_FALSE(HasFatalFailure());
        // Saved in earlier runs: the per-user file before "preferences.ini".
        Backdate(dir + "/preferences.ini", 3600);
        WriteFile(UserFile(), Prefs("0", "1920x1080", "0", "0"));
        Backdate(UserFile(), 7200);
        ASSERT_EQ(chdir(dir.c_str()), 0);

        FrameControls first(LoadedFrame(nullptr));
        ExpectShown(first, {0, "1920x1080", false, 2}, "first start");
        ClearLog();
        first.fullscreen->SetValue(true);
        ClickButton(first.exit);
        ExpectLog(LogLines(), {c.error, "Error: Error saving user configuration data."},
                  "Exit");
        EXPECT_EQ(Stored(), old);
        EXPECT_EQ(Names("."), c.left) << "no temporary file left";
        // Beside the earlier runs' choices, which stand in for no other folder.
        EXPECT_EQ(ReadFile(UserFile()),
                  Prefs("0", "1920x1080", "0", "0") + Noted(Prefs("0", "1920x1080", "1", "2")));

        FrameControls second(LoadedFrame(nullptr));
        ExpectShown(second, {0, "1920x1080", true, 2}, "second start");
    }
}

// An installed copy the player cannot write and a copy in the home with
// older choices, started in turn: each shows its own choices.
TEST_F(PreferencesTest, EachGameFolderKeepsItsOwnChoices)
{
    const std::string installed = WorkPath("installed"), copy = WorkPath("copy");
    ASSERT_EQ(mkdir(installed.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(copy.c_str(), 0755), 0);
    WriteFile(installed + "/preferences.ini", Defaults);
    WriteFile(copy + "/preferences.ini", Prefs("0", "1920x1080", "0", "0"));
    Backdate(copy + "/preferences.ini", 3600);
    MountReadOnly(installed);

    const struct
    {
        const std::string& folder;
        Shown shown;
        void (*change)(FrameControls&);
        std::string installedFile, copyFile, user; // after "Exit"
    } starts[] = {
        {installed, DefaultsShown, [](FrameControls& c) { c.quality->SetSelection(2); },
         Defaults, Prefs("0", "1920x1080", "0", "0"),
         Group(installed, Prefs("0", "1920x1080", "1", "2"))},
        {copy, {0, "1920x1080", false, 0}, [](FrameControls& c) { c.fullscreen->SetValue(true); },
         Defaults, Prefs("0", "1920x1080", "1", "0"),
         Group(installed, Prefs("0", "1920x1080", "1", "2"))},
        {installed, {0, "1920x1080", true, 2}, [](FrameControls&) {}, Defaults,
         Prefs("0", "1920x1080", "1", "0"),
         Group(installed, Prefs("0", "1920x1080", "1", "2"))},
    };
    int n = 0;
    for ( const auto& start : starts )
    {
        const std::string context = "start " + std::to_string(++n);
        SCOPED_TRACE(context);
        // Into the mount, which the working directory may predate.
        ASSERT_EQ(chdir(start.folder.c_str()), 0);
        FrameControls controls(LoadedFrame(nullptr));
        ExpectShown(controls, start.shown, context);
        start.change(controls);
        ClickButton(controls.exit);
        EXPECT_EQ(ReadFile(installed + "/preferences.ini"), start.installedFile);
        EXPECT_EQ(ReadFile(copy + "/preferences.ini"), start.copyFile);
        EXPECT_EQ(ReadFile(UserFile()), start.user);
    }
}

// No clock decides: a clock set back, or a home on a server that runs ahead.
TEST_F(PreferencesTest, APerUserFileDatedAYearAheadStandsInForNoWritableFile)
{
    const struct
    {
        const char* name;
        std::string user;
    } cases[] = {
        {"as a launcher of before writes it", Prefs("1", "1280x720", "0", "0")},
        {"saved for another folder", Prefs("1", "1280x720", "0", "0") + "folder=/elsewhere\n"},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        WriteFile(UserFile(), c.user);
        Backdate(UserFile(), -365 * 24 * 3600);
        FrameControls controls(LoadedFrame(Prefs("0", "1920x1080", "1", "2").c_str()));
        ExpectShown(controls, {0, "1920x1080", true, 2}, "start");
        controls.fullscreen->SetValue(false);
        ClickButton(controls.exit);
        EXPECT_EQ(Stored(), Prefs("0", "1920x1080", "0", "2"));
        EXPECT_EQ(ReadFile(UserFile()), c.user);
    }
}

TEST_F(PreferencesTest, AFirstStartOnAFullDiskLeavesNoFileAndKeepsThePlayersChoices)
{
    const std::string game = WorkPath("game");
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    MountSmallDisk(game);
    FillDisk(game);
    ASSERT_EQ(chdir(game.c_str()), 0);

    const struct
    {
        const char* name;
        const char* user; // nullptr: no per-user file
        Shown shown;
        Strings log;
        std::string after; // the per-user file after either start
    } cases[] = {
        // An empty file left behind would show Fullscreen unchecked next time.
        {"no per-user file", nullptr, DefaultsShown,
         Concat({"Preferences file not found, creating a new one.",
                 "Error: can't write to file descriptor ...",
                 "Error: Error saving user configuration data.",
                 "Error: can't open file 'preferences.ini' (error 2: ..."},
                ValueLines("0", "1920x1080", "1", "1")),
         Noted(Defaults)},
        {"choices in the per-user file", "device=0\nquality=2\nfullscreen=0\n",
         {0, "1920x1080", false, 2}, ValueLines("0", "1920x1080", "0", "2"),
         "device=0\nquality=2\nfullscreen=0\n"},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        std::remove(UserFile().c_str());
        if ( c.user )
            WriteFile(UserFile(), c.user);
        for ( const char* start : {"first start", "second start"} )
        {
            ClearLog();
            FrameControls controls(LoadedFrame(nullptr));
            ExpectShown(controls, c.shown, start);
            if ( start == std::string("first start") )
                ExpectLog(LogLines(), c.log, start);
            EXPECT_EQ(Names("."), Strings({"filler"})) << start;
            EXPECT_EQ(ReadFile(UserFile()), c.after) << start;
        }
    }
}

TEST_F(PreferencesTest, ASaveKeepsALinkAndThePermissions)
{
    const struct
    {
        const char* name;
        std::string file; // what holds the bytes: "preferences.ini" or a link's target
        mode_t mode;
    } cases[] = {
        {"a file of the player's own", "preferences.ini", 0600},
        {"a link into another folder", "saved/prefs.ini", 0640},
        {"a link whose target's name is not ASCII", "Donn\xC3\xA9" "es/prefs.ini", 0640},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        std::remove("preferences.ini");
        const size_t slash = c.file.find('/');
        const std::string folder = WorkPath(c.file.substr(0, slash == std::string::npos ? 0 : slash));
        if ( slash != std::string::npos )
        {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            ASSERT_EQ(symlink(c.file.c_str(), "preferences.ini"), 0);
        }
        WriteFile(WorkPath(c.file), Prefs("0", "1920x1080", "0", "2"));
        ASSERT_EQ(chmod(WorkPath(c.file).c_str(), c.mode), 0);

        FrameControls controls(LoadedFrame(nullptr));
        controls.quality->SetSelection(0);
        ClickButton(controls.exit);

        EXPECT_EQ(ReadFile(WorkPath(c.file)), Prefs("0", "1920x1080", "0", "0"));
        struct stat status;
        ASSERT_EQ(lstat("preferences.ini", &status), 0);
        EXPECT_EQ(S_ISLNK(status.st_mode), slash != std::string::npos);
        ASSERT_EQ(stat(WorkPath(c.file).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        if ( slash != std::string::npos )
        {
            EXPECT_EQ(Names(folder), Strings({"prefs.ini"}));
        }
        EXPECT_FALSE(FileExists(UserFile()));
    }
}

// A game folder that the players of a machine share, its group's members
// saving in turn.
TEST_F(PreferencesTest, ASharedFolderTakesNoMembersLinkAndKeepsTheGroup)
{
    constexpr gid_t players = 4242;
    constexpr uid_t member = 4343; // another player of the group
    const std::string shared = WorkPath("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, players), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    ASSERT_EQ(chmod(HomePath("").c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    const std::string profile = HomePath(".profile");
    const std::string link = shared + "/preferences.ini";
    const std::string chosen = Prefs("0", "1920x1080", "1", "0");

    const struct
    {
        const char* name;
        std::function<void()> plant; // by the member or root, in the shared folder
        std::string saved;           // where the choices are saved
        std::string savedText;       // what it holds after "Exit" (the per-user file: below)
        Strings log;                 // of "Exit"
    } cases[] = {
        {"root's link into the folder",
         [&] {
             WriteFile(shared + "/common.ini", Defaults);
             ASSERT_EQ(chown((shared + "/common.ini").c_str(), member, players), 0);
             ASSERT_EQ(chmod((shared + "/common.ini").c_str(), 0664), 0);
             ASSERT_EQ(symlink("common.ini", link.c_str()), 0);
         },
         shared + "/common.ini", chosen, {}},
        // Only the group's members may write it after the save.
        {"a member's file anyone may write",
         [&] {
             WriteFile(link, Defaults);
             ASSERT_EQ(chown(link.c_str(), member, players), 0);
             ASSERT_EQ(chmod(link.c_str(), 0777), 0);
         },
         link, chosen, {}},
        // A choices file runs nothing: the new one drops the bit.
        {"a member's set-group-id file",
         [&] {
             WriteFile(link, Defaults);
             ASSERT_EQ(chown(link.c_str(), member, players), 0);
             ASSERT_EQ(chmod(link.c_str(), 02664), 0);
         },
         link, chosen, {}},
        {"a member's link to the player's own file",
         [&] {
             ASSERT_EQ(symlink(profile.c_str(), link.c_str()), 0);
             ASSERT_EQ(lchown(link.c_str(), member, players), 0);
         },
         UserFile(), "",
         {"Error: 'preferences.ini' is a link of another user's, which a save does not follow.",
          "Error: Error saving user configuration data."}},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        for ( const std::string& name : Names(shared) )
            ASSERT_EQ(std::remove((shared + "/" + name).c_str()), 0);
        std::remove(UserFile().c_str());
        const std::string own = "export EDITOR=vi\n";
        WriteFile(profile, own);
        ASSERT_EQ(chown(profile.c_str(), AsPlayer::Nobody, AsPlayer::Nobody), 0);
        c.plant();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(chdir(shared.c_str()), 0);
        {
            const AsPlayer player({players});
            FrameControls controls(LoadedFrame(nullptr));
            controls.fullscreen->SetValue(true);
            controls.quality->SetSelection(0);
            ClearLog();
            ClickButton(controls.exit);
        }
        ExpectLog(LogLines(), c.log, "Exit");
        // The group notes the link as it stands now.
        EXPECT_EQ(ReadFile(c.saved), c.saved == UserFile() ? Group(shared, chosen) : c.savedText);
        EXPECT_EQ(ReadFile(profile), own);
        struct stat status;
        ASSERT_EQ(stat(c.saved.c_str(), &status), 0);
        if ( c.saved != UserFile() )
        {
            EXPECT_EQ(status.st_uid, AsPlayer::Nobody);
            EXPECT_EQ(status.st_gid, players) << "the next member can still save";
            EXPECT_EQ(status.st_mode & 07777, 0664u);
            EXPECT_FALSE(FileExists(UserFile()));
        }
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_EQ(S_ISLNK(status.st_mode), c.saved != link) << "a link stays one";
    }
}

class ReadOnlyGameFolderTest : public PreferencesTest
{
protected:
    // The working directory becomes an empty folder the player cannot write to.
    void SetUp() override
    {
        PreferencesTest::SetUp();
        m_game = WorkPath("game");
        ASSERT_EQ(mkdir(m_game.c_str(), 0755), 0);
        MountReadOnly(m_game);
        ASSERT_EQ(chdir(m_game.c_str()), 0);
    }

    // What a start there logs, with no choices in the per-user file, before
    // the four lines of what was read.
    static Strings StartLog(const Strings& values)
    {
        return Concat({"Preferences file not found, creating a new one.",
                       "Error: can't open file '" + TempName() + "' (error 30: ...",
                       "Error: Error saving user configuration data.",
                       "Error: can't open file 'preferences.ini' (error 2: ..."},
                      values);
    }

    std::string m_game;
};

TEST_F(ReadOnlyGameFolderTest, AChoiceSavedInOneRunIsWhatTheNextRunShows)
{
    FrameControls first(LoadedFrame(nullptr));
    ExpectShown(first, DefaultsShown, "first start");
    ExpectLog(LogLines(), StartLog(ValueLines("0", "1920x1080", "1", "1")), "first start");
    EXPECT_FALSE(FileExists(m_game + "/preferences.ini"));
    EXPECT_EQ(ReadFile(UserFile()), Noted(Defaults));

    ClearLog();
    first.quality->SetSelection(2);
    ClickButton(first.exit);
    ExpectLog(LogLines(),
              {"Error: can't open file '" + TempName() + "' (error 30: ...",
               "Error: Error saving user configuration data."},
              "Exit");
    const std::string saved = Noted(Prefs("0", "1920x1080", "1", "2"));
    EXPECT_EQ(ReadFile(UserFile()), saved);

    ClearLog();
    FrameControls second(LoadedFrame(nullptr));
    ExpectShown(second, {0, "1920x1080", true, 2}, "second start");
    ExpectLog(LogLines(), ValueLines("0", "1920x1080", "1", "2"), "second start");
    EXPECT_EQ(ReadFile(UserFile()), saved) << "the defaults must not replace the choice";
}

TEST_F(ReadOnlyGameFolderTest, AFirstStartShowsWhatThePerUserFileHolds)
{
    const struct
    {
        const char* name;
        std::string user;
        Shown shown;
        Strings log;
        std::string after;  // the per-user file after the start
    } cases[] = {
        {"choices saved before", Prefs("0", "1920x1080", "0", "0"),
         {0, "1920x1080", false, 0}, ValueLines("0", "1920x1080", "0", "0"),
         Prefs("0", "1920x1080", "0", "0")},
        {"one choice of the player's", "# mine\nquality=2\n", {0, "1920x1080", false, 2},
         ValueLines("0", "1920x1080", "1", "2"), "# mine\nquality=2\n"},
        {"no choices, only a comment", "# mine\n", DefaultsShown,
         StartLog(ValueLines("0", "1920x1080", "1", "1")), Noted(Defaults) + "# mine\n"},
        // As a launcher of before noted them: the folder after the choices.
        {"choices noted for this folder", Prefs("0", "1920x1080", "0", "2") + "folder=" + m_game + "\n",
         {0, "1920x1080", false, 2}, ValueLines("0", "1920x1080", "0", "2"),
         Prefs("0", "1920x1080", "0", "2") + "folder=" + m_game + "\n"},
        {"choices noted for another folder", Prefs("0", "1920x1080", "0", "2") + "folder=/elsewhere\n",
         DefaultsShown, StartLog(ValueLines("0", "1920x1080", "1", "1")),
         Prefs("0", "1920x1080", "0", "2") + "folder=/elsewhere\n" + Noted(Defaults)},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        WriteFile(UserFile(), c.user);

        FrameControls controls(LoadedFrame(nullptr));
        ExpectShown(controls, c.shown, c.name);
        ExpectLog(LogLines(), c.log, c.name);
        EXPECT_EQ(ReadFile(UserFile()), c.after);
    }
}

// Where neither file takes the choices, the player is told each reason, also
// where the per-user file is one that may not be read.
TEST_F(ReadOnlyGameFolderTest, BothSavesFailingNameEachReason)
{
    ASSERT_EQ(mkfifo(UserFile().c_str(), 0600), 0);
    UnsavedChoices why;
    EXPECT_FALSE(StorePreferences(DefaultChoices(), &why));
    EXPECT_EQ(fnmatch("can't open file '*' (error 30: *", why.folderError.utf8_str(), 0), 0)
        << why.folderError;
    EXPECT_EQ(why.userError.utf8_string(),
              "'" + UserFile() + "' is not read: it is not a regular file.");
}

// In German the box says which place refused the choices and why, with the
// system's reason in German; the log keeps its English lines.
TEST_F(ReadOnlyGameFolderTest, TheUnsavedChoicesAreToldInThePlayersLanguage)
{
    ASSERT_EQ(mkfifo(UserFile().c_str(), 0600), 0);
    const GermanDesktop german;
    UseTranslations();
    MainFrame* frame = NewFrame();
    frame->Show();
    ClearLog();

    MessageRecorder recorder;
    ClickButton(dynamic_cast<wxButton*>(frame->FindWindow(ID_BUTTON_EXIT)));

    EXPECT_EQ(recorder.captions, Strings({"Einstellungen nicht gespeichert"}));
    EXPECT_EQ(recorder.messages,
              Strings({"Ihre Einstellungen konnten weder im Spielordner noch in Ihrer "
                       "persönlichen Einstellungsdatei gespeichert werden.\n\n"
                       "Im Spielordner: Das Dateisystem ist nur lesbar.\n\n"
                       "In Ihrer persönlichen Einstellungsdatei " + UserFile() +
                       ": sie ist keine reguläre Datei."}));
    const Strings log = LogLines();
    for ( const std::string& pattern :
          Strings{"Error: can't open file 'preferences.ini*' (error 30: Read-only file system)",
           "Error: '" + UserFile() + "' is not read: it is not a regular file."} )
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) {
                                    return fnmatch(pattern.c_str(), line.c_str(), 0) == 0;
                                }),
                  1)
            << pattern << "\n" << ::testing::PrintToString(log);
}

// Read-only folders started in turn, each first with the close box or
// "Exit": each shows its own choices, whatever the others did since.
TEST_F(PreferencesTest, ThreeReadOnlyFoldersKeepTheirChoicesOverFiveStarts)
{
    std::string folders[3];
    for ( int i = 0; i < 3; ++i )
    {
        folders[i] = WorkPath(std::string("game-") + char('a' + i));
        ASSERT_EQ(mkdir(folders[i].c_str(), 0755), 0);
        MountReadOnly(folders[i]);
    }
    const struct
    {
        int folder;
        Shown shown;
        void (*change)(FrameControls&);
        bool exit; // else the close box, which saves nothing
    } starts[] = {
        {0, DefaultsShown, [](FrameControls& c) { c.quality->SetSelection(2); }, true},
        {1, DefaultsShown, [](FrameControls& c) { c.fullscreen->SetValue(false); }, false},
        {2, DefaultsShown, [](FrameControls& c) { c.quality->SetSelection(0); }, true},
        {0, {0, "1920x1080", true, 2}, [](FrameControls& c) { c.fullscreen->SetValue(false); },
         false},
        {1, DefaultsShown, [](FrameControls&) {}, true},
    };
    int n = 0;
    for ( const auto& start : starts )
    {
        const std::string context = "start " + std::to_string(++n);
        SCOPED_TRACE(context);
        ASSERT_EQ(chdir(folders[start.folder].c_str()), 0);
        FrameControls controls(LoadedFrame(nullptr));
        ExpectShown(controls, start.shown, context);
        start.change(controls);
        if ( start.exit )
            ClickButton(controls.exit);
    }
    EXPECT_EQ(ReadFile(UserFile()), Group(folders[0], Prefs("0", "1920x1080", "1", "2"), 1) +
                                        Group(folders[1], Defaults, 2) +
                                        Group(folders[2], Prefs("0", "1920x1080", "1", "0"), 3));
    ASSERT_EQ(chdir(folders[2].c_str()), 0);
    ExpectShown(FrameControls(LoadedFrame(nullptr)), {0, "1920x1080", true, 0}, "once more");
}

// A folder reached under a second name (a bind mount) is the folder whose
// choices the per-user file keeps, as it is for the lock.
TEST_F(PreferencesTest, AFolderUnderTwoNamesKeepsOneEntry)
{
    const std::string game = WorkPath("game"), other = WorkPath("same-game");
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    MountReadOnly(game);
    MountReadOnly(other, game);

    ASSERT_EQ(chdir(game.c_str()), 0);
    FrameControls first(LoadedFrame(nullptr));
    first.quality->SetSelection(2);
    ClickButton(first.exit);

    ASSERT_EQ(chdir(other.c_str()), 0);
    FrameControls second(LoadedFrame(nullptr));
    ExpectShown(second, {0, "1920x1080", true, 2}, "under the other name");
    second.fullscreen->SetValue(false);
    ClickButton(second.exit);
    EXPECT_EQ(ReadFile(UserFile()), Group(other, Prefs("0", "1920x1080", "0", "2")));

    ASSERT_EQ(chdir(game.c_str()), 0);
    ExpectShown(FrameControls(LoadedFrame(nullptr)), {0, "1920x1080", false, 2}, "back");
}

// What earlier saves killed midway left beside either file: the player's
// own under this launcher's names, long ago, are removed by the next save;
// one of a save going on, another user's, or of another name, stays (under
// this launcher's process id as a sandbox's launcher always has it).
TEST_F(PreferencesTest, ALeftoverTemporaryFileBlocksNoSave)
{
    const std::string other = "preferences.ini." + std::to_string(getpid()) + ".tmp";
    const std::string gone = "preferences.ini.00000000deadbeef.tmp";
    const std::string going = "preferences.ini.00000000cafef00d.tmp";
    const std::string others = "preferences.ini.0123456789abcdef.tmp";
    for ( const std::string& name : {other, gone, going, others} )
    {
        WriteFile(name, "half");
        Backdate(name, name == going ? 0 : 3600);
    }
    ASSERT_EQ(chown(others.c_str(), 4343, 4343), 0);
    const std::string gonePerUser = HomePath(".galvorance_launcher.00000000deadbeef.tmp");
    WriteFile(gonePerUser, "half");
    Backdate(gonePerUser, 3600);
    WriteFile("preferences.ini", Defaults);
    for ( const char* choice : {"0", "2"} )
    {
        FrameControls controls(LoadedFrame(nullptr));
        controls.quality->SetSelection(std::atoi(choice));
        ClearLog();
        ClickButton(controls.exit);
        ExpectLog(LogLines(), {}, std::string("Exit with quality ") + choice);
        EXPECT_EQ(Stored(), Prefs("0", "1920x1080", "1", choice));
    }
    Strings left = {"home", "preferences.ini", other, going, others};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names("."), left);
    EXPECT_EQ(ReadFile(other), "half");
    EXPECT_FALSE(FileExists(UserFile()));

    // Into the per-user file, around a pipe.
    std::remove("preferences.ini");
    ASSERT_EQ(mkfifo("preferences.ini", 0666), 0);
    FrameControls controls(LoadedFrame(nullptr));
    ClickButton(controls.exit);
    EXPECT_EQ(Names(HomePath("")), Strings({".galvorance_launcher"}));
}

// A dotfile manager's link in the home, the player's own: the save goes
// through it to the file it names, as the save of "preferences.ini" does,
// and makes that file where it is not there yet.
TEST_F(ReadOnlyGameFolderTest, APlayersOwnLinkToThePerUserFileStays)
{
    const std::string kept = HomePath("dotfiles/launcher");
    ASSERT_EQ(mkdir(HomePath("dotfiles").c_str(), 0755), 0);
    ASSERT_EQ(symlink("dotfiles/launcher", UserFile().c_str()), 0);
    for ( const char* held : {"# mine\n", ""} )
    {
        const bool made = *held != '\0';
        SCOPED_TRACE(made ? "a file of the player's" : "a file not made yet");
        std::remove(kept.c_str());
        if ( made )
            WriteFile(kept, held);

        ClearLog();
        FrameControls controls(LoadedFrame(nullptr));
        if ( !made )
            ExpectLog(LogLines(), StartLog(ValueLines("0", "1920x1080", "1", "1")), "start");
        controls.quality->SetSelection(0);
        ClickButton(controls.exit);
        char target[64] = {};
        ASSERT_GT(readlink(UserFile().c_str(), target, sizeof target - 1), 0) << "no link any more";
        EXPECT_STREQ(target, "dotfiles/launcher");
        EXPECT_EQ(ReadFile(kept), Noted(Prefs("0", "1920x1080", "1", "0")) + held);
        EXPECT_EQ(Names(HomePath("")), Strings({".galvorance_launcher", "dotfiles"}));
        EXPECT_EQ(Names(HomePath("dotfiles")), Strings({"launcher"}));
    }
}

namespace
{

int g_assertions = 0;

void CountAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    ++g_assertions;
}

// Fails a toolkit check at each line LoadSettings logs once the files are
// parsed, where the stored monitor index goes on to pick a wxDisplay: the
// check reaches the assertion handler only where assertions are live.
class CheckAtEachLine : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        ++m_lines;
        wxFAIL_MSG("a stale monitor index at: " + text);
    }

public:
    int m_lines = 0;
};

} // anonymous namespace

TEST_F(PreferencesTest, OnlyParsingTheFilesSilencesTheToolkitsChecks)
{
    // A stale monitor index and lines the parser copes with but would
    // assert on: an empty key and a group header given twice.
    WriteFile(WorkPath("preferences.ini"), "device=5\n=2\n[g]\n[g]\n");
    MainFrame* frame = NewFrame();

    CheckAtEachLine lines;
    wxLog* const recorder = wxLog::SetActiveTarget(&lines);
    g_assertions = 0;
    const wxAssertHandler_t test = wxSetAssertHandler(CountAssertion);
    frame->LoadSettings();
    wxSetAssertHandler(test);
    wxLog::SetActiveTarget(recorder);

    EXPECT_GE(lines.m_lines, 4) << "the four value lines";
    EXPECT_EQ(g_assertions, 4) << "a check after parsing must reach the handler";
    EXPECT_EQ(FrameControls(frame).device->GetSelection(), 0);
}

// What stands as "preferences.ini" and is no regular file, in a folder the
// player may write: a save leaves it as it is and keeps the choices in the
// per-user file, saying why; the null device keeps nothing, quietly.
TEST_F(PreferencesTest, ASaveReplacesOnlyARegularFile)
{
    constexpr uid_t member = 4343; // another player of a shared folder
    const std::string nodes = WorkPath("nodes");
    ASSERT_EQ(mkdir(nodes.c_str(), 0755), 0);
    const struct
    {
        const char* name;
        std::function<void()> plant;
        mode_t type; // of what stays at the link's end
        std::string what;
    } cases[] = {
        {"a link to a device node", [&] {
             ASSERT_EQ(mknod((nodes + "/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
             ASSERT_EQ(symlink((nodes + "/zero").c_str(), "preferences.ini"), 0);
         }, S_IFCHR, "a device"},
        {"a pipe", [] { ASSERT_EQ(mkfifo("preferences.ini", 0666), 0); }, S_IFIFO, "a pipe"},
        {"another user's node", [&] {
             ASSERT_EQ(mknod("preferences.ini", S_IFCHR | 0666, makedev(1, 5)), 0);
             ASSERT_EQ(chown("preferences.ini", member, member), 0);
         }, S_IFCHR, "a device"},
    };
    int n = 0;
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        const std::string game = WorkPath("game" + std::to_string(++n));
        ASSERT_EQ(mkdir(game.c_str(), 0777), 0);
        ASSERT_EQ(chdir(game.c_str()), 0);
        std::remove(UserFile().c_str());
        c.plant();
        ASSERT_FALSE(HasFatalFailure());

        ClearLog();
        FrameControls first(LoadedFrame(nullptr));
        ExpectLog(LogLines(),
                  Concat({"Error: 'preferences.ini' is not read: it is not a regular file."},
                         ValueLines("0", "1920x1080", "1", "1")),
                  "first start");
        first.quality->SetSelection(2);
        ClearLog();
        ClickButton(first.exit);
        ExpectLog(LogLines(),
                  {"Error: 'preferences.ini' is " + c.what + ", which a save does not replace.",
                   "Error: Error saving user configuration data."},
                  "Exit");
        struct stat status;
        ASSERT_EQ(stat("preferences.ini", &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, c.type) << "it stays what it was";
        EXPECT_EQ(Names("."), Strings({"preferences.ini"}));
        EXPECT_EQ(ReadFile(UserFile()), Noted(Prefs("0", "1920x1080", "0", "2")));

        FrameControls second(LoadedFrame(nullptr));
        ExpectShown(second, {0, "1920x1080", false, 2}, "second start");
    }
}

// The usual way to keep a program from saving, here with a null device of
// the test's own: every start is a first one, and nothing is said or kept.
TEST_F(PreferencesTest, ALinkToTheNullDeviceKeepsNothing)
{
    const std::string null = WorkPath("null");
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(symlink(null.c_str(), "preferences.ini"), 0);
    for ( const char* start : {"first start", "second start"} )
    {
        SCOPED_TRACE(start);
        ClearLog();
        FrameControls controls(LoadedFrame(nullptr));
        ExpectShown(controls, DefaultsShown, start);
        controls.quality->SetSelection(2);
        ClickButton(controls.exit);
        ExpectLog(LogLines(), ValueLines("0", "1920x1080", "1", "1"), start);
        struct stat status;
        ASSERT_EQ(lstat(null.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_FALSE(FileExists(UserFile()));
        EXPECT_EQ(Names("."), Strings({"home", "null", "preferences.ini"}));
    }
}

// Choices the per-user file kept for this folder while it could not take
// them; then the home is read-only and the folder writable: "Reset Settings"
// and "Exit" save the defaults, the group cannot be dropped, and the next
// start shows the defaults all the same.
TEST_F(PreferencesTest, TheChoiceSavedLastIsShownNextWhereAnOlderOneCannotBeDropped)
{
    const std::string older = Noted(Prefs("0", "1920x1080", "0", "2"));
    WriteFile(UserFile(), older);
    MountReadOnly(HomePath(""));

    FrameControls first(LoadedFrame(nullptr));
    ExpectShown(first, {0, "1920x1080", false, 2}, "first start");
    ClickButton(first.reset);
    ClickButton(first.exit);
    EXPECT_EQ(Stored(), Defaults);
    EXPECT_EQ(ReadFile(UserFile()), older);

    ExpectShown(FrameControls(LoadedFrame(nullptr)), DefaultsShown, "second start");
}

// A start in one folder looks at no other folder the per-user file notes:
// one on a network or FUSE mount that hangs would hold up every start. The
// mount here answers every request with an error, and counts them.
class CountingMount
{
public:
    explicit CountingMount(const std::string& path) : m_path(path)
    {
        m_device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        EXPECT_GE(m_device, 0) << "/dev/fuse: " << std::strerror(errno);
        EXPECT_EQ(pipe2(m_stop, O_CLOEXEC), 0);
        const std::string options = "fd=" + std::to_string(m_device) +
                                    ",rootmode=40000,user_id=0,group_id=0";
        m_mounted = mount("counting", path.c_str(), "fuse", MS_NOSUID | MS_NODEV,
                          options.c_str()) == 0;
        EXPECT_TRUE(m_mounted) << path << ": " << std::strerror(errno);
        if ( m_mounted )
            m_answering = std::thread([this] { Answer(); });
    }
    ~CountingMount()
    {
        if ( m_mounted )
        {
            EXPECT_EQ(umount2(m_path.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        }
        EXPECT_EQ(write(m_stop[1], "", 1), 1);
        if ( m_answering.joinable() )
            m_answering.join();
        close(m_stop[0]);
        close(m_stop[1]);
        close(m_device);
    }

    CountingMount(const CountingMount&) = delete;
    CountingMount& operator=(const CountingMount&) = delete;

    // The requests past the first, the kernel's own greeting.
    int Requests() const { return m_requests; }

private:
    void Answer()
    {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 65536);
        for ( ;; )
        {
            pollfd ready[] = {{m_device, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if ( poll(ready, 2, -1) < 0 || ready[1].revents || !(ready[0].revents & POLLIN) )
                return;
            const ssize_t got = read(m_device, buffer.data(), buffer.size());
            if ( got < static_cast<ssize_t>(sizeof(fuse_in_header)) )
                return;
            fuse_in_header in;
            std::memcpy(&in, buffer.data(), sizeof in);
            if ( in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET )
                continue;
            struct
            {
                fuse_out_header header;
                fuse_init_out init;
            } out = {};
            out.header.unique = in.unique;
            out.header.len = sizeof out.header;
            if ( in.opcode == FUSE_INIT )
            {
                fuse_init_in asked;
                std::memcpy(&asked, buffer.data() + sizeof in, sizeof asked);
                out.init.major = FUSE_KERNEL_VERSION;
                out.init.minor = asked.minor;
                out.init.max_readahead = asked.max_readahead;
                out.init.max_write = 4096;
                out.header.len += FUSE_COMPAT_22_INIT_OUT_SIZE;
            }
            else
            {
                ++m_requests;
                out.header.error = -EIO;
            }
            (void)write(m_device, &out, out.header.len);
        }
    }

    const std::string m_path;
    int m_device = -1;
    int m_stop[2] = {-1, -1};
    bool m_mounted = false;
    std::atomic<int> m_requests{0};
    std::thread m_answering;
};

TEST_F(ReadOnlyGameFolderTest, AStartLooksAtNoOtherFolderNoted)
{
    const std::string away = WorkPath("away");
    ASSERT_EQ(mkdir(away.c_str(), 0755), 0);
    MountOverItself(away);
    const CountingMount mount(away);
    ASSERT_FALSE(HasFatalFailure());
    // As a launcher of before noted it, by its name alone, and as one notes it now.
    WriteFile(UserFile(), "[folder-1]\nfolder=" + away + "/game\n" +
                              Prefs("0", "1920x1080", "0", "0") + "[folder-2]\nfolder=" + away +
                              "/other\nidentity=1:2\n" + Prefs("0", "1920x1080", "0", "0"));

    FrameControls first(LoadedFrame(nullptr));
    ExpectShown(first, DefaultsShown, "first start");
    first.quality->SetSelection(2);
    ClickButton(first.exit);
    ExpectShown(FrameControls(LoadedFrame(nullptr)), {0, "1920x1080", true, 2}, "second start");
    EXPECT_EQ(mount.Requests(), 0) << "the other folders' mount was asked";
}

// The toolkit's parser quotes what the file holds in its messages: they
// reach the log escaped, and a flood of them only as a count.
TEST_F(PreferencesTest, TheParsersMessagesAreEscapedAndBounded)
{
    const struct
    {
        const char* name;
        std::string stored;
        Strings log; // before the four value lines
    } cases[] = {
        {"control characters in keys and a group header",
         "k\x1c" "CMD: ./forged=1\nk\x1c" "CMD: ./forged=2\n[g]\x0b" "CMD: ./forged\n",
         {"Warning: file '', line 2: key 'k\\x1CCMD: ./forged' was first found at line ...",
          "Warning: entry 'k\\x1CCMD: ./forged' appears more than once in group ''",
          "Warning: file '', line 3: '\\x0BCMD: ./forged' ignored after group header."}},
        {"a flood of repeated keys", Repeated("quality=1\n", 100000),
         Concat(Strings(10, "Warning: *"),
                {"Warning: 199988 more messages of the parser are not shown."})},
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        LoadedFrame(c.stored.c_str());
        Strings log = LogLines();
        ExpectLog(Strings(log.begin(), log.end() - std::min<size_t>(log.size(), 4)), c.log,
                  c.name);
    }
}

// A folder past the longest name the system takes, and the same folder under
// a short name: one folder, whose choices the per-user file keeps.
TEST_F(PreferencesTest, AFolderOfAnyLengthIsOneFolderUnderEveryName)
{
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    for ( int depth = 0; depth < 20; ++depth )
    {
        const std::string name(250, 'a' + depth);
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
    }
    // Saves go around a pipe.
    ASSERT_EQ(mkfifo("preferences.ini", 0666), 0);
    const std::string shortName = WorkPath("short");
    ASSERT_EQ(mkdir(shortName.c_str(), 0755), 0);
    MountOverItself(shortName, ".");

    FrameControls first(LoadedFrame(nullptr));
    first.quality->SetSelection(2);
    ClickButton(first.exit);

    ASSERT_EQ(chdir(shortName.c_str()), 0);
    ExpectShown(FrameControls(LoadedFrame(nullptr)), {0, "1920x1080", false, 2}, "the short name");
}
