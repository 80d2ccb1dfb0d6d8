// One launcher per folder on Windows: a named mutex (the toolkit's instance
// checker), which Windows lets go of with its holder, and the toolkit's IPC
// over DDE, which the event loop serves, for the request to come forward.
#include "SingleLauncher.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/ipc.h>
#include <wx/log.h>
#include <wx/msw/wrapwin.h>
#include <wx/snglinst.h>

#include <ddeml.h>

namespace
{

using Clock = SingleLauncher::Clock;
using Answer = SingleLauncher::Answer;

const char ComeForwardTopic[] = "come forward";
// The holder's process id, for a later launcher of an earlier build that
// asks for it (a later one now reads it from the conversation).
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

    // The request names, in the system's milliseconds since start-up, when
    // its launcher stops waiting (an earlier build's names nothing).
    bool OnExec(const wxString& WXUNUSED(topic), const wxString& data) override
    {
        unsigned long long until = 0;
        if ( data.AfterLast(' ').ToULongLong(&until) && GetTickCount64() >= until )
        {
            SingleLauncher::LogGaveUp();
            return false;
        }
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

DWORD MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// Windows gives the foreground only to the process the user started last,
// which may hand it on; otherwise the holder would only flash its taskbar
// button. Its process is the one at the other end of the conversation.
void LetHolderComeForward(HCONV conversation)
{
    CONVINFO info = {};
    info.cb = sizeof info;
    DWORD process = 0;
    if ( DdeQueryConvInfo(conversation, QID_SYNC, &info) &&
         GetWindowThreadProcessId(info.hwndPartner, &process) && process )
        AllowSetForegroundWindow(process);
}

// The toolkit gives every DDE call 5 s; the request itself is made with the
// time left instead, so that the one bound holds here too.
Answer AskToComeForward(const wxString& name, Clock::time_point deadline)
{
    // The toolkit logs an error for each failed conversation, and a holder
    // that is just starting serves nothing yet.
    const wxLogNull quiet;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", name, ComeForwardTopic));
    if ( !connection )
        return Answer::NotTaken;
    const auto conversation =
        static_cast<HCONV>(static_cast<wxDDEConnection*>(connection.get())->m_hConv);
    LetHolderComeForward(conversation);

    // At least a millisecond: none would make the request asynchronous.
    const DWORD left = std::max<DWORD>(MillisecondsUntil(deadline), 1);
    const std::wstring request(wxString::Format("%s %llu", ComeForwardTopic,
                                                GetTickCount64() + left).wc_str());
    DWORD result = 0;
    if ( DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(request.c_str())),
                              static_cast<DWORD>((request.size() + 1) * sizeof(wchar_t)),
                              conversation, nullptr, 0, XTYP_EXECUTE, left, &result) )
        return Answer::Came;
    // Refused before the time was up: the holder had no window left.
    return Clock::now() >= deadline ? Answer::Silent : Answer::NotTaken;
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
    std::unique_ptr<wxSingleInstanceChecker> lock;
    const auto tryLock = [&]() {
        // A fresh checker each time: the toolkit's may be created only once.
        lock = std::make_unique<wxSingleInstanceChecker>();
        if ( !lock->Create(name) )
        {
            wxLogMessage("The launcher cannot lock %s (%s); it runs on its own.", name,
                         wxSysErrorMsgStr());
            return Lock::Failed;
        }
        if ( !lock->IsAnotherRunning() )
            return Lock::Taken;
        lock.reset();
        return Lock::Held;
    };
    const auto ask = [&](Clock::time_point deadline) {
        return AskToComeForward(name, deadline);
    };
    switch ( WaitForHolder(directory, tryLock, ask) )
    {
        case Outcome::Hold:
            m_hold = std::make_unique<Hold>(std::move(lock), name, std::move(comeForward));
            break;
        case Outcome::BroughtForward:
            m_broughtOtherForward = true;
            break;
        case Outcome::Alone:
            break;
    }
}

SingleLauncher::~SingleLauncher() = default;
