// One launcher per folder on Windows: a named mutex (the toolkit's instance
// checker), which Windows lets go of with its holder, and the toolkit's IPC
// over DDE, which the event loop serves, for the request to come forward.
#include "SingleLauncher.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/ipc.h>
#include <wx/log.h>
#include <wx/msw/wrapwin.h>
#include <wx/snglinst.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace
{

const char ComeForwardTopic[] = "come forward";
// The holder's process id, which the later launcher needs to let it take
// the foreground: Windows gives it only to the process the user started
// last, and otherwise only flashes the taskbar button.
const char ProcessItem[] = "process";

// The folder as Windows compares names: the full path with every short (8.3)
// name spelled out, "\" between names, no separator after the last one
// (but for a drive's root), without regard to letter case.
wxString ComparableFolder(const wxString& directory)
{
    std::wstring path(directory.wc_str());
    if ( const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) )
    {
        std::vector<wchar_t> full(size);
        if ( GetFullPathNameW(path.c_str(), size, full.data(), nullptr) < size )
            path = full.data();
    }
    // Only a folder that exists has a long name to find.
    if ( const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0) )
    {
        std::vector<wchar_t> full(size);
        if ( GetLongPathNameW(path.c_str(), full.data(), size) < size )
            path = full.data();
    }
    for ( wchar_t& c : path )
    {
        if ( c == L'/' )
            c = L'\\';
    }
    while ( path.size() > 1 && path.back() == L'\\' &&
            !(path.size() == 3 && path[1] == L':') )
        path.pop_back();
    if ( !path.empty() )
        CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return wxString(path.c_str());
}

// One conversation with a later launcher: it learns this process's id, then
// asks; the answer is whether there was a window to bring forward.
class ComeForwardConnection : public wxConnection
{
public:
    explicit ComeForwardConnection(const std::function<bool()>& comeForward)
        : m_comeForward(comeForward),
          m_process(std::to_string(GetCurrentProcessId()))
    {
    }

    const void* OnRequest(const wxString& WXUNUSED(topic), const wxString& item,
                          size_t* size, wxIPCFormat WXUNUSED(format)) override
    {
        if ( item != ProcessItem )
        {
            *size = 0;
            return nullptr;
        }
        *size = m_process.size() + 1;
        return m_process.c_str();
    }

    bool OnExec(const wxString& WXUNUSED(topic), const wxString& WXUNUSED(data)) override
    {
        return m_comeForward();
    }

private:
    const std::function<bool()> m_comeForward;
    const std::string m_process;
};

class ComeForwardServer : public wxServer
{
public:
    explicit ComeForwardServer(std::function<bool()> comeForward)
        : m_comeForward(std::move(comeForward))
    {
    }

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        if ( topic != ComeForwardTopic )
            return nullptr;
        // Deletes itself when the other launcher hangs up.
        return new ComeForwardConnection(m_comeForward);
    }

private:
    const std::function<bool()> m_comeForward;
};

// False when nobody serves the name yet, or the holder had no window left.
bool AskToComeForward(const wxString& name)
{
    // The toolkit logs an error for each failed conversation, and a holder
    // that is just starting serves nothing yet.
    const wxLogNull quiet;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", name, ComeForwardTopic));
    if ( !connection )
        return false;
    size_t size = 0;
    const char* process = static_cast<const char*>(
        connection->Request(ProcessItem, &size, wxIPC_TEXT));
    if ( process && size > 0 )
    {
        const std::string text(process, size);
        AllowSetForegroundWindow(static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10)));
    }
    return connection->Execute(ComeForwardTopic);
}

} // anonymous namespace

// The mutex, held until this launcher ends, and the server; the server goes
// first, so that the next holder finds the name free.
class SingleLauncher::Hold
{
public:
    Hold(std::unique_ptr<wxSingleInstanceChecker> lock, const wxString& name,
         std::function<bool()> comeForward)
        : m_lock(std::move(lock)), m_server(std::move(comeForward))
    {
        if ( !m_server.Create(name) )
            wxLogMessage("The launcher cannot serve %s; a later one here will not "
                         "reach it.", name);
    }

private:
    const std::unique_ptr<wxSingleInstanceChecker> m_lock;
    ComeForwardServer m_server;
};

SingleLauncher::SingleLauncher(const wxString& directory, std::function<bool()> comeForward)
{
    const wxString name = "galvorance-launcher-" + Key(ComparableFolder(directory));
    // Until the holder answers, it may still be starting (it serves the name
    // only just after it takes the mutex) or ending (then it lets go soon).
    const wxStopWatch waited;
    for ( ;; )
    {
        // A fresh checker each time: the toolkit's may be created only once.
        auto lock = std::make_unique<wxSingleInstanceChecker>();
        if ( !lock->Create(name) )
        {
            wxLogMessage("The launcher cannot lock %s (%s); it runs on its own.", name,
                         wxSysErrorMsgStr());
            return;
        }
        if ( !lock->IsAnotherRunning() )
        {
            m_hold = std::make_unique<Hold>(std::move(lock), name, std::move(comeForward));
            return;
        }
        lock.reset();
        if ( AskToComeForward(name) )
        {
            m_broughtOtherForward = true;
            return;
        }
        if ( waited.Time() >= AnswerWaitMilliseconds )
        {
            wxLogMessage("The launcher that holds %s does not answer; this one runs "
                         "on its own.", directory);
            return;
        }
        wxMilliSleep(5);
    }
}

SingleLauncher::~SingleLauncher() = default;
