/*
 * Checks what a click on each of the main window's links does, first with no program to open pages
 * and then with one. The environment is redirected into the test's own directory before the window
 * is built, so a click cannot reach a real browser. A modal dialog hook answers the fallback
 * dialog and keeps its text fields for comparison with the link's address. A small script then
 * takes the opener's place, and the file it writes shows which address it was given.
 */
#include "support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "MainFrame.h"

namespace
{

// Answers every modal dialog at once and notes the text fields it held.
class FieldRecorder : public wxModalDialogHook
{
public:
    // Only registered hooks are called; the base class unregisters this one when it is destroyed.
    FieldRecorder() { Register(); }

    struct Field
    {
        std::string text;
        bool editable;
    };
    std::vector<Field> fields;
    // Runs on across clicks, unlike the fields, which the test clears; a later check compares it
    // with an earlier reading.
    int dialogs = 0;

protected:
    // Any result but wxID_NONE becomes ShowModal's answer without the dialog being shown, so the
    // test never waits for a user. The fields must therefore exist before ShowModal, and only
    // direct children of the dialog are searched.
    int Enter(wxDialog* dialog) override
    {
        ++dialogs;
        for ( wxWindow* child : dialog->GetChildren() )
        {
            if ( auto* text = dynamic_cast<wxTextCtrl*>(child) )
                fields.push_back({text->GetValue().utf8_string(), text->IsEditable()});
        }
        return wxID_OK;
    }
    void Exit(wxDialog* WXUNUSED(dialog)) override {}
};

// The environment of one test, restored afterwards: the page openers the
// toolkit may use are only those in bin, and no desktop lists web handlers.
class IsolatedDesktop
{
public:
    explicit IsolatedDesktop(const std::string& root)
    {
        for ( const char* name : Names )
        {
            const char* value = std::getenv(name);
            // The flag tells an unset variable from an empty one: an unset BROWSER is saved with
            // an empty text and false, and is unset again afterwards. The value is copied because
            // changing the environment may invalidate getenv's pointer.
            m_saved.emplace_back(name, value ? value : "", value != nullptr);
        }
        mkdir((root + "/share").c_str(), 0755);
        // The bin directory is only named here; the test creates it and decides what it holds.
        setenv("PATH", (root + "/bin").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/home/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/etc").c_str(), 1);
        for ( const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER",
                                  "DBUS_SESSION_BUS_ADDRESS"} )
            unsetenv(name);
    }
    ~IsolatedDesktop()
    {
        for ( const auto& [name, value, set] : m_saved )
        {
            if ( set )
                setenv(name, value.c_str(), 1);
            else
                unsetenv(name);
        }
    }

    IsolatedDesktop(const IsolatedDesktop&) = delete;
    IsolatedDesktop& operator=(const IsolatedDesktop&) = delete;

private:
    // Each variable the constructor sets or unsets must be listed here, or its change would
    // outlast the test.
    static constexpr const char* Names[] = {
        "PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
        "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::tuple<const char*, std::string, bool>> m_saved;
};

std::vector<wxHyperlinkCtrl*> Links(wxWindow* frame)
{
    std::vector<wxHyperlinkCtrl*> links;
    for ( wxWindow* child : frame->GetChildren() )
    {
        if ( auto* link = dynamic_cast<wxHyperlinkCtrl*>(child) )
            links.push_back(link);
    }
    return links;
}

// Sends the event straight to the link's handlers, which run before this returns, so dialogs and
// log lines can be checked right after the call.
void Click(wxHyperlinkCtrl* link)
{
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
}

} // anonymous namespace

// Without any way to open a page the address is shown to copy, and the
// window keeps staying above the others; once a page opens, it no longer does.
TEST_F(LauncherTest, ALinkOpensItsPageOrShowsItsAddress)
{
    // Left empty for now, so the search on PATH finds no opener.
    ASSERT_EQ(mkdir(WorkPath("bin").c_str(), 0755), 0);
    const IsolatedDesktop desktop(m_dir);
    MainFrame* frame = NewFrame();
    frame->Show();
    const std::vector<wxHyperlinkCtrl*> links = Links(frame);
    ASSERT_EQ(links.size(), 3u);

    FieldRecorder recorder;
    for ( wxHyperlinkCtrl* link : links )
    {
        const std::string url = link->GetURL().utf8_string();
        SCOPED_TRACE(url);
        ClearLog();
        recorder.fields.clear();
        Click(link);

        // Exactly one field also makes the indexing below valid.
        ASSERT_EQ(recorder.fields.size(), 1u);
        EXPECT_EQ(recorder.fields[0].text, url);
        EXPECT_FALSE(recorder.fields[0].editable);
        // One record, at error level, that names the address.
        const std::vector<std::string> log = LogLines();
        ASSERT_EQ(log.size(), 1u);
        // Searching backwards from position 0 can match only at the start of the line.
        EXPECT_EQ(log[0].rfind("Error: ", 0), 0u) << log[0];
        EXPECT_NE(log[0].find("\"" + url + "\""), std::string::npos) << log[0];
        EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
    }

    // A stand-in for the desktop's opener, found on PATH.
    const std::string opener = WorkPath("bin/xdg-open");
    // The script sets its own PATH because the inherited one holds only bin, where dirname and mv
    // are not found. It writes its arguments one per line to a temporary name and then renames it,
    // so the waiting test never reads a half-written file.
    WriteFile(opener, "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                      "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                      "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened.txt\"\n");
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const int dialogs = recorder.dialogs;
    Click(links[1]);

    // The opener runs as a process of its own and may finish after the click has returned, hence
    // the wait.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(WorkPath("bin/opened.txt")); }))
        << "the page's opening";
    // Equality with the address and a single line end also shows that the opener got just one
    // argument.
    EXPECT_EQ(ReadFile(WorkPath("bin/opened.txt")), links[1]->GetURL().utf8_string() + "\n");
    EXPECT_EQ(recorder.dialogs, dialogs);
    EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP));
}
