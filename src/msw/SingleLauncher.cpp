// One launcher per folder on Windows: a named mutex (the toolkit's instance
// checker), which Windows lets go of with its holder, and the toolkit's DDE
// server, which the event loop serves, for the request to come forward; a
// later launcher asks on a DDE conversation of its own.
#include "SingleLauncher.h"
#include "SingleLauncherWait.h"
#include "WorkingFolder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/ipc.h>
#include <wx/log.h>
#include <wx/msw/wrapwin.h>
#include <wx/snglinst.h>

#include <ddeml.h>

namespace
{

using SingleLauncherWait::Answer;
using SingleLauncherWait::Clock;
using SingleLauncherWait::Lock;

const char ComeForwardTopic[] = "come forward";

// One conversation with a later launcher: it asks; the answer is whether
// there was a window to bring forward.
class ComeForwardConnection : public wxConnection
{
public:
    explicit ComeForwardConnection(const std::function<bool()>& comeForward)
        : m_comeForward(comeForward)
    {
    }

    bool OnExec(const wxString& WXUNUSED(topic), const wxString& data) override
    {
        // A launcher that gave up waiting shows a window of its own by now:
        // this one stays behind it.
        if ( GaveUp(data) )
        {
            SingleLauncherWait::LogGaveUp();
            return false;
        }
        return m_comeForward();
    }

private:
    // The request names, in the system's milliseconds since start-up, when
    // its launcher stops waiting; one that has ended or hung up has no end of
    // the conversation left.
    bool GaveUp(const wxString& request) const
    {
        unsigned long long until = 0;
        if ( request.AfterLast(' ').ToULongLong(&until) && GetTickCount64() >= until )
            return true;
        CONVINFO info = {};
        info.cb = sizeof info;
        return DdeQueryConvInfo(static_cast<HCONV>(m_hConv), QID_SYNC, &info) &&
               !IsWindow(info.hwndPartner);
    }

    const std::function<bool()> m_comeForward;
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

// A DDE conversation of this thread's own: the toolkit's client is bound to
// the thread that made it first, and gives every call 5 s.
class Conversation
{
public:
    Conversation(const std::wstring& service, const std::wstring& topic)
    {
        if ( DdeInitializeW(&m_instance, Ignore, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR )
        {
            m_instance = 0;
            return;
        }
        m_service = DdeCreateStringHandleW(m_instance, service.c_str(), CP_WINUNICODE);
        m_topic = DdeCreateStringHandleW(m_instance, topic.c_str(), CP_WINUNICODE);
        if ( m_service && m_topic )
            m_conversation = DdeConnect(m_instance, m_service, m_topic, nullptr);
    }

    ~Conversation()
    {
        if ( m_conversation )
            DdeDisconnect(m_conversation);
        if ( m_topic )
            DdeFreeStringHandle(m_instance, m_topic);
        if ( m_service )
            DdeFreeStringHandle(m_instance, m_service);
        if ( m_instance )
            DdeUninitialize(m_instance);
    }

    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    HCONV Get() const { return m_conversation; }

private:
    static HDDEDATA CALLBACK Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
    {
        return nullptr;
    }

    DWORD m_instance = 0;
    HSZ m_service = nullptr;
    HSZ m_topic = nullptr;
    HCONV m_conversation = nullptr;
};

// One request, made on a thread of its own: DdeConnect waits, as long as it
// takes, for every window that serves DDE, and so for a holder that does not
// serve its event loop. The launcher waits for it only until the deadline;
// then the thread makes no request once it gets through.
struct Request
{
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    Answer answer = Answer::NotTaken;
    std::atomic<bool> givenUp{false};
};

Answer Ask(const std::wstring& service, const std::wstring& topic, const std::wstring& text,
           Clock::time_point deadline, const std::atomic<bool>& givenUp)
{
    const Conversation conversation(service, topic);
    if ( !conversation.Get() )
        return Answer::NotTaken;
    if ( givenUp )
        return Answer::Silent;
    LetHolderComeForward(conversation.Get());
    // At least a millisecond: none would make the request asynchronous.
    const DWORD left = std::max<DWORD>(SingleLauncherWait::MillisecondsUntil(deadline), 1);
    DWORD result = 0;
    if ( DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                              conversation.Get(), nullptr, 0, XTYP_EXECUTE, left, &result) )
        return Answer::Came;
    // Refused before the time was up: the holder had no window left.
    return Clock::now() >= deadline ? Answer::Silent : Answer::NotTaken;
}

Answer AskToComeForward(const wxString& name, Clock::time_point deadline)
{
    const auto request = std::make_shared<Request>();
    const wxString topic(ComeForwardTopic);
    // It names when this launcher stops waiting, in the system's
    // milliseconds since start-up, which the holder counts too.
    const wxString text = wxString::Format("%s %llu", topic,
                                           GetTickCount64() + SingleLauncherWait::MillisecondsUntil(deadline));
    std::thread asking([request, service = name.ToStdWstring(), topic = topic.ToStdWstring(),
                        text = text.ToStdWstring(), deadline]() {
        const Answer answer = Ask(service, topic, text, deadline, request->givenUp);
        const std::lock_guard<std::mutex> hold(request->lock);
        request->answer = answer;
        request->done = true;
        request->answered.notify_one();
    });

    std::unique_lock<std::mutex> hold(request->lock);
    if ( !request->answered.wait_until(hold, deadline, [&]() { return request->done; }) )
    {
        request->givenUp = true;
        asking.detach();
        return Answer::Silent;
    }
    hold.unlock();
    // Answered, it has only its own clean-up left: a launcher that ends at
    // once would otherwise cut it off there, and under Wine a thread cut off
    // while it lets go of its windows left the process hanging in its exit
    // until Wine killed it.
    asking.join();
    return request->answer;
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
    const wxString name = "galvorance-launcher-" + SingleLauncherWait::Key(WorkingFolderIdentity());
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
    const auto hold = [&]() {
        m_hold = std::make_unique<Hold>(std::move(lock), name, std::move(comeForward));
    };
    m_broughtOtherForward = SingleLauncherWait::WaitForHolder(directory, tryLock, ask, hold);
}

SingleLauncher::~SingleLauncher() = default;
