#ifndef GALVORANCE_TESTS_SUPPORT_H
#define GALVORANCE_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

// The preferences file as the launcher writes it.
inline std::string Prefs(const std::string& device, const std::string& resolution,
                         const std::string& fullscreen, const std::string& quality)
{
    return "device=" + device + "\nresolution=" + resolution +
           "\nfullscreen=" + fullscreen + "\nquality=" + quality + "\n";
}

// The defaults: what "Reset Settings" shows and a missing file is created with.
inline const std::string Defaults = Prefs("0", "1920x1080", "1", "1");

// The game's options for the defaults, after the program.
inline const std::vector<std::string> ExampleOptions = {
    "-screen-fullscreen", "1", "-screen-width", "1920", "-screen-height", "1080",
    "-screen-quality", "Medium", "-monitor", "1"};

class MainFrame;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// Each test runs in a temporary working directory of its own, with HOME
// pointing into it, and records every log line the toolkit and the window
// produce.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file in the test's working directory (or HOME).
    std::string WorkPath(const std::string& name) const;
    std::string HomePath(const std::string& name) const;
    static void WriteFile(const std::string& path, const std::string& bytes);
    static std::string ReadFile(const std::string& path);
    static bool FileExists(const std::string& path);

    // A frame as start-up builds it: constructor, game directory, Initialize.
    // It is destroyed at the end of the test.
    MainFrame* NewFrame(const wxString& gameDir = wxString());

    // Log texts recorded so far (without time stamps), with level prefixes
    // "Error: " and "Warning: " as the launcher's log target prints them.
    std::vector<std::string> LogLines() const;
    void ClearLog();

    // Makes a file or directory read-only until the end of the test, with a
    // read-only bind mount (the tests run as root, so file modes don't stop
    // writes). The mount lives in a namespace of this thread's own. Given a
    // source, path shows that folder instead: one folder under two names.
    void MountReadOnly(const std::string& path, const std::string& source = std::string());
    // A writable bind mount of a file over itself (or of source over path):
    // no rename can replace it.
    void MountOverItself(const std::string& path, const std::string& source = std::string());
    // A tmpfs of a few KiB over a directory (hiding what it held), and the
    // same filled up until not one more page can be written.
    void MountSmallDisk(const std::string& dir);
    static void FillDisk(const std::string& dir);

    std::string m_dir;
    std::string m_oldCwd;
    std::string m_oldHome;

private:
    wxLog* m_oldLog = nullptr;
    std::vector<MainFrame*> m_frames;
    std::vector<std::string> m_mounts;
};

// Answers every modal dialog at once, as if its OK was pressed, and notes
// what message boxes said, under which caption and which window they
// belonged to.
class MessageRecorder : public wxModalDialogHook
{
public:
    MessageRecorder() { Register(); }

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<std::string> okLabels;
    std::vector<wxWindow*> parents;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        messages.push_back(box ? box->GetMessage().utf8_string() : "not a message box");
        captions.push_back(dialog->GetTitle().utf8_string());
        okLabels.push_back(box ? box->GetOKLabel().utf8_string() : "");
        parents.push_back(dialog->GetParent());
        return wxID_OK;
    }
    void Exit(wxDialog* WXUNUSED(dialog)) override {}
};

// A German desktop for as long as it lives: LANGUAGE=de under C.UTF-8 (a
// locale every glibc system has, and one under which gettext reads
// LANGUAGE). The launcher's texts are chosen anew by UseTranslations.
class GermanDesktop
{
public:
    GermanDesktop();
    ~GermanDesktop();
    GermanDesktop(const GermanDesktop&) = delete;
    GermanDesktop& operator=(const GermanDesktop&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> m_saved; // name, "" or "=value"
};

// Cases for the two-monitor server (Xorg with the dummy driver), which the
// suite runs apart from the others.
class TwoMonitorTest : public LauncherTest
{
};

// The window the frame's controls are children of: the frame itself, or the
// panel that fills it where the port makes one (MakeControlsParent).
wxWindow* ControlsParent(wxWindow* frame);

// The window's controls, found the way a player sees them.
struct FrameControls
{
    explicit FrameControls(wxWindow* frame);

    wxWindow* parent = nullptr; // ControlsParent(frame)

    wxChoice* device = nullptr;
    wxChoice* resolution = nullptr;
    wxCheckBox* fullscreen = nullptr;
    wxChoice* quality = nullptr;
    wxButton* play = nullptr;
    wxButton* reset = nullptr;
    wxButton* exit = nullptr;
    wxTextCtrl* command = nullptr;      // the snap command, when shown
    wxStaticText* gamepadHint = nullptr; // its explanation, when shown

    std::vector<std::string> Items(wxChoice* choice) const;
};

// Sends the event a player's click would send to the frame.
void ClickButton(wxButton* button);
void ChooseEntry(wxChoice* choice, int index);

// Checks condition every few milliseconds until it holds; false if it still
// does not after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs xrandr with the given arguments on the test display, then lets the
// toolkit take in the change until settled() holds; false if it never does.
bool Xrandr(const std::string& arguments, bool (*settled)());

#endif // GALVORANCE_TESTS_SUPPORT_H
