/*
 * Gives a test its own scratch directory, a HOME inside it and a log target writing to one
 * process-wide stream, and takes all of it down afterwards. SetUp keeps the previous directory,
 * HOME and log target in members for TearDown to put back; frames and mounts made in between are
 * listed in m_frames and m_mounts, which TearDown works through. The remaining helpers find a
 * window's controls by class and label, send them events directly, and change the display through
 * xrandr, handling toolkit events until the change shows.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __UNIX__
#include <sched.h>
#include <sys/mount.h>
#else
#include <filesystem>
#endif

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "MainFrame.h"

namespace
{

// The launcher's log target writes to a stream; so does this one, so the
// recorded lines are exactly what the player reads, minus the time stamp.
std::ostringstream g_log;

std::string Getenv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // anonymous namespace

void LauncherTest::SetUp()
{
#ifdef __UNIX__
    // mkdtemp replaces the X's in place, so this has to be a writable array, and m_dir can only be
    // copied from it afterwards.
    char pattern[] = "/tmp/galvorance-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_EQ(mkdir((m_dir + "/home").c_str(), 0700), 0);
#else
    // A directory of this process's own in the system's temporary one. HOME
    // means nothing to wxMSW, which keeps the per-user file in %APPDATA%.
    static int count = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("galvorance-test." + std::to_string(wxGetProcessId()) + "." +
                      std::to_string(++count));
    ASSERT_TRUE(std::filesystem::create_directories(dir / "home")) << dir;
    // Forward slashes, to match the "/" that WorkPath and HomePath join with.
    m_dir = dir.generic_string();
#endif

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    m_oldHome = Getenv("HOME");
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    wxSetEnv("HOME", wxString::FromUTF8(m_dir + "/home"));

    // The stream outlives each test, so it may still hold an earlier test's lines.
    g_log.str("");
    auto* target = new wxLogStream(&g_log);
    // SetActiveTarget hands back the previous target without deleting it; m_oldLog keeps it for
    // TearDown.
    m_oldLog = wxLog::SetActiveTarget(target);
}

void LauncherTest::TearDown()
{
    for ( MainFrame* frame : m_frames )
    {
        // A frame the test has closed may already be waiting for deletion. Destroy only queues a
        // top-level window, so the frames are really deleted in ProcessIdle below.
        if ( !wxTheApp->IsScheduledForDestruction(frame) )
            frame->Destroy();
    }
    m_frames.clear();
    // Runs the deferred deletions the way the event loop's idle time would.
    wxTheApp->ProcessIdle();

    // Only after the frames are gone, so that what they log while being destroyed still goes to
    // g_log. The call returns the test's own target, which is deleted here.
    delete wxLog::SetActiveTarget(m_oldLog);
    // TearDown also runs when SetUp stopped at a failed assertion; m_oldCwd is then empty if the
    // directory was never changed.
    if ( !m_oldCwd.empty() )
    {
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
    }
#ifdef __UNIX__
    // Last mounted, first unmounted, since a later mount may lie on top of or inside an earlier
    // one.
    for ( auto mount = m_mounts.rbegin(); mount != m_mounts.rend(); ++mount )
    {
        EXPECT_EQ(umount2(mount->c_str(), MNT_DETACH), 0)
            << *mount << ": " << std::strerror(errno);
    }
    m_mounts.clear();
#endif
    wxSetEnv("HOME", wxString::FromUTF8(m_oldHome));
    // HasFailure also counts the checks above: after a failed unmount nothing is deleted, as rm
    // would otherwise descend through a bind mount into the folder it shows.
    if ( !m_dir.empty() && !HasFailure() )
    {
#ifdef __UNIX__
        EXPECT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0);
#else
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
        EXPECT_FALSE(error) << m_dir << ": " << error.message();
#endif
    }
}

std::string LauncherTest::WorkPath(const std::string& name) const
{
    return m_dir + "/" + name;
}

std::string LauncherTest::HomePath(const std::string& name) const
{
    return m_dir + "/home/" + name;
}

void LauncherTest::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A file that can't be opened gives an empty string, just as an empty file does; FileExists tells
// the two apart.
std::string LauncherTest::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool LauncherTest::FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

MainFrame* LauncherTest::NewFrame(const wxString& gameDir)
{
    auto* frame = new MainFrame();
    // Listed before Initialize, so TearDown knows of the frame however that call goes.
    m_frames.push_back(frame);
    frame->m_executableDir = gameDir;
    frame->Initialize();
    return frame;
}

// Mounts need Linux: the tests that use them are built there only.
#ifdef __UNIX__

namespace
{

// Once per process: a mount namespace whose mounts never reach the host.
int IsolateMounts()
{
    // Holds 0 or the errno of the failed step. The static runs the steps once, so later callers
    // get the same result, including a failure.
    static const int isolated = [] {
        if ( unshare(CLONE_NEWNS) != 0 )
            return errno;
        // A new namespace inherits how mounts propagate; where "/" is shared, new mounts would
        // still reach the host until the whole tree is made private.
        if ( mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 )
            return errno;
        return 0;
    }();
    return isolated;
}

} // anonymous namespace

void LauncherTest::MountReadOnly(const std::string& path, const std::string& source)
{
    MountOverItself(path, source);
    // A failed ASSERT in MountOverItself only leaves that function, so it has to be checked for
    // here.
    if ( HasFatalFailure() )
        return;
    // Linux ignores MS_RDONLY when a bind mount is first made; it takes this second, remounting
    // call.
    ASSERT_EQ(mount(nullptr, path.c_str(), nullptr,
                    MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << path << ": " << std::strerror(errno);
}

void LauncherTest::MountOverItself(const std::string& path, const std::string& source)
{
    const int isolated = IsolateMounts();
    ASSERT_EQ(isolated, 0) << "private mount namespace: " << std::strerror(isolated);
    const std::string& from = source.empty() ? path : source;
    ASSERT_EQ(mount(from.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0)
        << path << ": " << std::strerror(errno);
    // Noted only once mounted, so TearDown unmounts nothing that isn't there.
    m_mounts.push_back(path);
}

void LauncherTest::MountSmallDisk(const std::string& dir)
{
    const int isolated = IsolateMounts();
    ASSERT_EQ(isolated, 0) << "private mount namespace: " << std::strerror(isolated);
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k"), 0)
        << dir << ": " << std::strerror(errno);
    m_mounts.push_back(dir);
}

void LauncherTest::FillDisk(const std::string& dir)
{
    const std::string filler = dir + "/filler";
    // O_EXCL makes a second call for the same directory fail. The file is left in place, which is
    // what keeps the disk full.
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << filler << ": " << std::strerror(errno);
    const std::string block(4096, 'x');
    // On an empty 16k disk at most four blocks of 4096 bytes fit before write fails.
    while ( write(fd, block.data(), block.size()) > 0 )
        ;
    // Saved at once, because close may change errno.
    const int full = errno;
    close(fd);
    ASSERT_EQ(full, ENOSPC) << filler << ": " << std::strerror(full);
}

#endif // __UNIX__

std::vector<std::string> LauncherTest::LogLines() const
{
    wxLog::FlushActive();
    std::vector<std::string> lines;
    std::istringstream in(g_log.str());
    std::string line;
    while ( std::getline(in, line) )
    {
        // "HH:MM:SS: text"
        const auto colon = line.find(": ");
        // The colons within the time have no space after them, so "12:34:56: Error: x" is cut at
        // position 8 and gives "Error: x". A line without ": " is kept whole.
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return lines;
}

void LauncherTest::ClearLog()
{
    g_log.str("");
}

// Takes the controls as they are now; a pointer whose control isn't found stays null.
FrameControls::FrameControls(wxWindow* frame)
    : parent(ControlsParent(frame))
{
    std::vector<wxChoice*> choices;
    // dynamic_cast rather than wxDynamicCast: that one casts down before it
    // checks the class, which the undefined-behaviour sanitizer rejects.
    for ( wxWindow* child : parent->GetChildren() )
    {
        if ( auto* choice = dynamic_cast<wxChoice*>(child) )
            choices.push_back(choice);
        else if ( auto* check = dynamic_cast<wxCheckBox*>(child) )
            fullscreen = check;
        else if ( auto* text = dynamic_cast<wxTextCtrl*>(child) )
            command = text;
        else if ( auto* button = dynamic_cast<wxButton*>(child) )
        {
            // Compared with the exact English text, so a button with a translated label is not
            // found.
            if ( button->GetLabel() == "Start Game" )
                play = button;
            else if ( button->GetLabel() == "Reset Settings" )
                reset = button;
            else if ( button->GetLabel() == "Exit" )
                exit = button;
        }
        else if ( auto* label = dynamic_cast<wxStaticText*>(child) )
        {
            if ( label->GetLabel().StartsWith("To enable gamepad support") )
                gamepadHint = label;
        }
    }
    // Created in the order the player sees them, top to bottom.
    if ( choices.size() == 3 )
    {
        // With any other number of choices all three pointers stay null, rather than naming the
        // wrong control.
        device = choices[0];
        resolution = choices[1];
        quality = choices[2];
    }
}

wxWindow* ControlsParent(wxWindow* frame)
{
    for ( wxWindow* child : frame->GetChildren() )
    {
        if ( auto* panel = dynamic_cast<wxPanel*>(child) )
            return panel;
    }
    return frame;
}

std::vector<std::string> FrameControls::Items(wxChoice* choice) const
{
    std::vector<std::string> items;
    for ( unsigned i = 0; i < choice->GetCount(); ++i )
        items.push_back(choice->GetString(i).ToStdString());
    return items;
}

// The handlers have run by the time this returns.
void ClickButton(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// SetSelection sends no event itself, hence the one built here. The index must be that of an
// existing entry, since its text is looked up for the event.
void ChooseEntry(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    event.SetString(choice->GetString(static_cast<unsigned>(index)));
    choice->ProcessWindowEvent(event);
}

bool Xrandr(const std::string& arguments, bool (*settled)())
{
    if ( std::system(("xrandr " + arguments).c_str()) != 0 )
        return false;
    // Until a client probes the outputs again, GTK may be told of the old layout.
    if ( std::system("xrandr >/dev/null") != 0 )
        return false;
    // GDK learns of the change from the X server's events.
    return WaitUntil([settled] {
        wxYield();
        return settled();
    });
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for ( ;; )
    {
        // Tested before the deadline, so the condition is checked at least once even with a
        // timeout of 0. Nothing here handles toolkit events; a condition that depends on them must
        // do so itself, as Xrandr's does.
        if ( condition() )
            return true;
        if ( std::chrono::steady_clock::now() >= deadline )
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

GermanDesktop::GermanDesktop()
{
    for ( const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"} )
    {
        wxString value;
        // The "=" tells a variable set to nothing (saved as "=") from an unset one (saved as ""),
        // so the destructor can restore either.
        m_saved.emplace_back(name, wxGetEnv(name, &value) ? "=" + value.utf8_string() : "");
    }
    wxUnsetEnv("LC_MESSAGES");
    wxUnsetEnv("LANG");
    wxSetEnv("LC_ALL", "C.UTF-8");
    wxSetEnv("LANGUAGE", "de");
}

GermanDesktop::~GermanDesktop()
{
    for ( const auto& [name, value] : m_saved )
    {
        if ( value.empty() )
            wxUnsetEnv(name);
        else
            wxSetEnv(name, wxString::FromUTF8(value.substr(1)));
    }
#ifdef LC_MESSAGES
    // Restoring the environment doesn't change a locale already set in the process, nor the
    // translations already loaded; both are reset separately.
    setlocale(LC_MESSAGES, "C");
#endif
    wxTranslations::Set(nullptr);
}
