#include "SingleLauncher.h"

#include <cstdint>
#include <utility>

#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace
{

// What a later launcher asks of the holder.
const char ComeForwardTopic[] = "come forward";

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

// Where the holder listens.
wxString ServiceName(const wxString& name)
{
#ifdef __UNIX__
    // A name with a slash is a socket file there; it goes beside the lock,
    // in the home directory, where the game folder may be read-only.
    return wxGetHomeDir() + "/" + name + ".socket";
#else
    // Elsewhere the toolkit's IPC takes a plain service name.
    return name;
#endif
}

class ComeForwardServer : public wxServer
{
public:
    explicit ComeForwardServer(std::function<void()> comeForward)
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

// Asks the holder of the lock to come forward; false when it cannot be reached.
bool AskHolderToComeForward(const wxString& service)
{
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", service, ComeForwardTopic));
    return connection != nullptr;
}

} // anonymous namespace

SingleLauncher::SingleLauncher(const wxString& directory,
                               std::function<void()> comeForward)
    : m_name(".galvorance-launcher-" + DirectoryKey(directory)),
      m_comeForward(std::move(comeForward))
{
    if ( Claim() )
        return;
    if ( AskHolderToComeForward(ServiceName(m_name)) )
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
    // A fresh checker each time: the toolkit's may be created only once.
    m_lock = std::make_unique<wxSingleInstanceChecker>();
    // A lock left by a launcher that crashed names a process that is gone,
    // which the toolkit takes as no lock at all.
    if ( m_lock->Create(m_name) && m_lock->IsAnotherRunning() )
    {
        m_lock.reset();
        return false;
    }
    // Listening at once keeps short the time in which a later launcher finds
    // the lock taken but nobody to ask. Without a socket (a home directory
    // that cannot hold one) the launcher still runs, only alone.
    auto server = std::make_unique<ComeForwardServer>(m_comeForward);
    if ( server->Create(ServiceName(m_name)) )
        m_server = std::move(server);
    return true;
}
