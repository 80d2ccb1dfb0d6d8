#include "SingleLauncher.h"

#include <cstdint>
#include <utility>

#include <wx/evtloop.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

// Where the event loop watches file descriptors (Unix, macOS), the holder
// listens on a socket of its own: the toolkit's IPC would bring in its
// network library, which costs start-up memory. Elsewhere (Windows) the
// toolkit's IPC runs over DDE, in its base library.
#if wxUSE_EVENTLOOP_SOURCE
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <wx/evtloopsrc.h>
#else
#include <wx/ipc.h>
#endif

// --- The channel from a later launcher to the holder ------------------------

#if wxUSE_EVENTLOOP_SOURCE

namespace
{

// The socket file beside the lock, in the home directory: the game folder may
// be read-only. False when the path is too long for a socket's address.
bool SocketAddress(const wxString& name, sockaddr_un& address)
{
    const wxCharBuffer path = (wxGetHomeDir() + "/" + name + ".socket").fn_str();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if ( !path.data() || path.length() >= sizeof address.sun_path )
        return false;
    std::memcpy(address.sun_path, path.data(), path.length());
    return true;
}

// A socket that the game, started by this launcher, does not inherit.
int NewSocket()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if ( fd >= 0 )
    {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
}

} // anonymous namespace

// Each connection is a request to come forward; nothing is read or written.
class ComeForwardListener : public wxEventLoopSourceHandler
{
public:
    ComeForwardListener(int fd, const sockaddr_un& address,
                        std::function<void()> comeForward)
        : m_fd(fd), m_address(address), m_comeForward(std::move(comeForward)),
          m_source(wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT))
    {
    }

    ~ComeForwardListener() override
    {
        delete m_source;
        close(m_fd);
        unlink(m_address.sun_path);
    }

    void OnReadWaiting() override
    {
        const int peer = accept(m_fd, nullptr, nullptr);
        if ( peer < 0 )
            return;
        close(peer);
        m_comeForward();
    }

    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    const int m_fd;
    const sockaddr_un m_address;
    const std::function<void()> m_comeForward;
    wxEventLoopSource* const m_source;
};

namespace
{

std::unique_ptr<ComeForwardListener> Listen(const wxString& name,
                                            std::function<void()> comeForward)
{
    sockaddr_un address;
    if ( !SocketAddress(name, address) )
        return nullptr;
    const int fd = NewSocket();
    if ( fd < 0 )
        return nullptr;
    // Left by a holder that crashed; the lock makes this launcher the only
    // one here.
    unlink(address.sun_path);
    if ( bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
         chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || listen(fd, 8) != 0 )
    {
        close(fd);
        return nullptr;
    }
    return std::make_unique<ComeForwardListener>(fd, address, std::move(comeForward));
}

// A connection is queued at once, before the holder accepts it, so this never
// waits on the holder. False when nobody listens.
bool AskToComeForward(const wxString& name)
{
    sockaddr_un address;
    if ( !SocketAddress(name, address) )
        return false;
    const int fd = NewSocket();
    if ( fd < 0 )
        return false;
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                               sizeof address);
    // EAGAIN: the holder listens but has many requests queued already.
    const bool reached = result == 0 || errno == EAGAIN;
    close(fd);
    return reached;
}

} // anonymous namespace

#else // !wxUSE_EVENTLOOP_SOURCE

namespace
{

const char ComeForwardTopic[] = "come forward";

} // anonymous namespace

class ComeForwardListener : public wxServer
{
public:
    explicit ComeForwardListener(std::function<void()> comeForward)
        : m_comeForward(std::move(comeForward))
    {
    }

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        if ( topic != ComeForwardTopic )
            return nullptr;
        m_comeForward();
        // Deletes itself when the other launcher hangs up.
        return new wxConnection;
    }

private:
    const std::function<void()> m_comeForward;
};

namespace
{

std::unique_ptr<ComeForwardListener> Listen(const wxString& name,
                                            std::function<void()> comeForward)
{
    auto listener = std::make_unique<ComeForwardListener>(std::move(comeForward));
    if ( !listener->Create(name) )
        return nullptr;
    return listener;
}

bool AskToComeForward(const wxString& name)
{
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", name, ComeForwardTopic));
    return connection != nullptr;
}

} // anonymous namespace

#endif // wxUSE_EVENTLOOP_SOURCE

// --- The lock ---------------------------------------------------------------

namespace
{

// A short name for a directory that any path gives: FNV-1a over its UTF-8
// bytes, 64 bits in hexadecimal.
wxString DirectoryKey(const wxString& directory)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const wxScopedCharBuffer bytes = directory.utf8_str();
    for ( std::size_t i = 0; i < bytes.length(); ++i )
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return wxString::Format("%016llx", static_cast<unsigned long long>(hash));
}

} // anonymous namespace

SingleLauncher::SingleLauncher(const wxString& directory,
                               std::function<void()> comeForward)
    : m_name(".galvorance-launcher-" + DirectoryKey(directory)),
      m_comeForward(std::move(comeForward))
{
    if ( Claim() )
        return;
    if ( AskToComeForward(m_name) )
    {
        m_broughtOtherForward = true;
        return;
    }
    // A holder that was ending when asked has let the lock go by now.
    Claim();
}

SingleLauncher::~SingleLauncher() = default;

// Takes the lock and listens for later launchers; false when another holds it.
bool SingleLauncher::Claim()
{
    // A fresh checker each time: the toolkit's may be created only once. It
    // keeps its lock in the home directory.
    m_lock = std::make_unique<wxSingleInstanceChecker>();
    // A lock left by a launcher that crashed names a process that is gone,
    // which the toolkit takes as no lock at all.
    if ( m_lock->Create(m_name) && m_lock->IsAnotherRunning() )
    {
        m_lock.reset();
        return false;
    }
    // Listening at once keeps short the time in which a later launcher finds
    // the lock taken but nobody to ask. Without a channel (a home directory
    // that cannot hold one) the launcher still runs, only alone.
    m_listener = Listen(m_name, m_comeForward);
    return true;
}
