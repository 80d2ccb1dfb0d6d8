// One launcher per folder on Unix: a file lock, which the kernel lets go of
// with its holder however that ends, in a folder that only this user can
// enter, and beside it the socket on which the holder listens for later
// launchers. Nothing a holder leaves behind decides anything: a later
// launcher asks the lock, never a file's contents.
#include "SingleLauncher.h"
#include "SingleLauncherWait.h"
#include "LogText.h"
#include "WorkingFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/log.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0 // where SO_NOSIGPIPE stands in for it
#endif

namespace
{

using SingleLauncherWait::Answer;
using SingleLauncherWait::Clock;
using SingleLauncherWait::Lock;

// A descriptor closed on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if ( m_fd >= 0 )
            close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

const char NamePrefix[] = "/galvorance-launcher-";
const char SocketSuffix[] = ".socket";
const char LockSuffix[] = ".lock";
// The key's 16 hexadecimal digits.
constexpr std::size_t KeyLength = 16;

// A folder that only this user can enter.
bool OwnFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) == S_IRWXU;
}

// Whether a socket's address has room for the socket beside a lock there.
bool FitsSocket(const std::string& folder)
{
    return folder.size() + sizeof NamePrefix - 1 + KeyLength + sizeof SocketSuffix <=
           sizeof(sockaddr_un::sun_path);
}

// Where this user's locks are kept: the session's runtime folder (per user
// and machine, emptied at logout) where it is usable, else a folder of the
// launcher's own under /tmp with the same guarantees. False, with the
// reason, when neither will do.
bool LockFolder(std::string& folder, wxString& why)
{
    struct stat st;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ( runtime && runtime[0] == '/' )
    {
        // "/run/user/1000/" is the same folder as "/run/user/1000".
        std::string path(runtime);
        while ( path.size() > 1 && path.back() == '/' )
            path.pop_back();
        if ( FitsSocket(path) && stat(path.c_str(), &st) == 0 && OwnFolder(st) )
        {
            folder = path;
            return true;
        }
    }

    folder = "/tmp/galvorance-launcher-" + std::to_string(geteuid());
    // Made with the mode it needs whatever the umask; /tmp is sticky, so
    // nobody else can swap it afterwards.
    if ( mkdir(folder.c_str(), S_IRWXU) == 0 )
        chmod(folder.c_str(), S_IRWXU);
    else if ( errno != EEXIST )
    {
        why = wxSysErrorMsgStr(errno);
        return false;
    }
    if ( lstat(folder.c_str(), &st) != 0 )
    {
        why = wxSysErrorMsgStr(errno);
        return false;
    }
    if ( !OwnFolder(st) )
    {
        why = "not a folder of this user's alone";
        return false;
    }
    return true;
}

// A socket that never blocks the launcher's one thread, made close-on-exec at
// once so that no process started meanwhile (the game, a browser) inherits it.
int NewSocket()
{
#ifdef SOCK_CLOEXEC
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
#else
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if ( fd >= 0 )
    {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
#endif
}

// A later launcher's connection, close-on-exec as the socket it came to.
int AcceptRequest(int listening)
{
#ifdef SOCK_CLOEXEC
    return accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
#else
    const int fd = accept(listening, nullptr, nullptr);
    if ( fd >= 0 )
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

// Whether the launcher that connected has closed its end: it never sends
// anything, so a readable end is a closed one.
bool HungUp(int peer)
{
    char byte;
    return recv(peer, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The connection is the request; the holder answers with one byte once it
// has come forward, or hangs up when it has no window left to show.
Answer AskToComeForward(const sockaddr_un& address, Clock::time_point deadline)
{
    const Descriptor fd(NewSocket());
    if ( !fd )
        return Answer::NotTaken;
    // Refused or missing: the holder does not listen yet (or any more);
    // EAGAIN: it has many requests queued already.
    if ( connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno != EINPROGRESS )
        return Answer::NotTaken;
    // Queued: the holder answers from its event loop, which a holder still
    // starting has not reached yet.
    pollfd ready = {fd.Get(), POLLIN, 0};
    int polled;
    do
        polled = poll(&ready, 1, SingleLauncherWait::MillisecondsUntil(deadline));
    while ( polled < 0 && errno == EINTR );
    if ( polled == 0 )
        return Answer::Silent;
    char answer;
    // Hung up without an answer: the holder is ending.
    return polled == 1 && recv(fd.Get(), &answer, 1, 0) == 1 ? Answer::Came : Answer::NotTaken;
}

void LogRunningAlone(const wxString& what, const wxString& why)
{
    wxLogMessage("The launcher cannot lock %s (%s); it runs on its own.", Printable(what), why);
}

} // anonymous namespace

// --- The holder's side -------------------------------------------------------

// The lock, held until this launcher ends, and the listening socket, watched
// by the event loop; each connection is a request to come forward.
class SingleLauncher::Hold : public wxEventLoopSourceHandler
{
public:
    Hold(Descriptor lock, const sockaddr_un& address, std::function<bool()> comeForward)
        : m_lock(std::move(lock)), m_address(address), m_comeForward(std::move(comeForward))
    {
        // The lock is this launcher's, so a socket there is one left by a
        // holder that was killed.
        unlink(m_address.sun_path);
        if ( bind(m_listen.Get(), reinterpret_cast<const sockaddr*>(&m_address),
                  sizeof m_address) != 0 ||
             listen(m_listen.Get(), SOMAXCONN) != 0 )
        {
            wxLogMessage("The launcher cannot listen on %s (%s); a later one here "
                         "will not reach it.", Printable(wxString(m_address.sun_path, wxConvWhateverWorks)),
                         wxSysErrorMsgStr(errno));
            return;
        }
        m_source = wxEventLoopBase::AddSourceForFD(m_listen.Get(), this, wxEVENT_SOURCE_INPUT);
        m_bound = true;
    }

    ~Hold() override
    {
        delete m_source;
        // Removed while the lock is still this launcher's: once it is let
        // go, the path may name the next holder's socket.
        if ( m_bound )
            unlink(m_address.sun_path);
    }

    void OnReadWaiting() override
    {
        const Descriptor peer(AcceptRequest(m_listen.Get()));
        if ( !peer )
            return;
#ifdef SO_NOSIGPIPE
        const int on = 1;
        setsockopt(peer.Get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
        // A launcher that gave up waiting shows a window of its own by now:
        // this one stays behind it.
        if ( HungUp(peer.Get()) )
        {
            SingleLauncherWait::LogGaveUp();
            return;
        }
        if ( m_comeForward() )
            send(peer.Get(), "+", 1, MSG_NOSIGNAL);
    }

    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    // Declared first, so let go of last.
    const Descriptor m_lock;
    const Descriptor m_listen{NewSocket()};
    const sockaddr_un m_address;
    const std::function<bool()> m_comeForward;
    wxEventLoopSource* m_source = nullptr;
    bool m_bound = false;
};

// --- Claiming the folder -----------------------------------------------------

SingleLauncher::SingleLauncher(const wxString& directory, std::function<bool()> comeForward)
{
    std::string folder;
    wxString why;
    if ( !LockFolder(folder, why) )
    {
        LogRunningAlone(folder, why);
        return;
    }
    const std::string name = folder + NamePrefix +
                             std::string(SingleLauncherWait::Key(WorkingFolderIdentity()).ToAscii());
    const std::string lockPath = name + LockSuffix;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.c_str(), name.size());
    std::memcpy(address.sun_path + name.size(), SocketSuffix, sizeof SocketSuffix);

    // Read-only is enough for the lock, and keeps a file the user made
    // read-only usable.
    Descriptor lock(open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         S_IRUSR | S_IWUSR));
    if ( !lock )
    {
        LogRunningAlone(lockPath, wxSysErrorMsgStr(errno));
        return;
    }

    const auto tryLock = [&]() {
        if ( flock(lock.Get(), LOCK_EX | LOCK_NB) == 0 )
        {
            // A socket that answers belongs to a launcher whose lock file was
            // removed under it: that one holds the folder still.
            return Lock::TakenUnlessAnswered;
        }
        if ( errno == EWOULDBLOCK || errno == EINTR )
            return Lock::Held;
        LogRunningAlone(lockPath, wxSysErrorMsgStr(errno));
        return Lock::Failed;
    };
    const auto ask = [&](Clock::time_point deadline) {
        return AskToComeForward(address, deadline);
    };
    const auto hold = [&]() {
        m_hold = std::make_unique<Hold>(std::move(lock), address, std::move(comeForward));
    };
    m_broughtOtherForward = SingleLauncherWait::WaitForHolder(directory, tryLock, ask, hold);
}

SingleLauncher::~SingleLauncher() = default;
