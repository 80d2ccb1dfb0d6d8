// Linux: the kernel's notification on /dev/input (on /dev until that folder
// exists), and a reader of each followed device beside the controller
// library's own, so that input wakes the event loop as it arrives.
#include "InputWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

namespace
{

const char InputFolder[] = "/dev/input";

// Reads everything waiting on a descriptor opened without blocking; false
// once it has gone (a device pulled out).
bool Drain(int fd)
{
    // The contents are thrown away: the only thing learned is that something arrived, and reading
    // until nothing is left keeps the event loop from waking again for the same input.
    char buffer[4096];
    for ( ;; )
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if ( got > 0 )
            continue;
        if ( got < 0 && errno == EINTR )
            continue;
        // EAGAIN means the descriptor is empty but still open. End of file (0) and every other
        // error count as gone.
        return got < 0 && errno == EAGAIN;
    }
}

class Handler : public wxEventLoopSourceHandler
{
public:
    explicit Handler(std::function<void()> ready) : m_ready(std::move(ready)) {}
    void OnReadWaiting() override { m_ready(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { m_ready(); }

private:
    std::function<void()> m_ready;
};

struct Followed
{
    int fd = -1;
    std::unique_ptr<Handler> handler;
    // Declared after the handler so that it is destroyed first, as it holds a bare pointer to it.
    // Nothing here closes fd by itself: Close must run before an entry is dropped.
    std::unique_ptr<wxEventLoopSource> source;
};

} // anonymous namespace

struct InputWatch::Impl
{
    std::function<void()> changed;
    int notify = -1;
    bool watchingInput = false;
    int devWatch = -1; // on /dev, until /dev/input is there
    std::unique_ptr<Handler> notifyHandler;
    std::unique_ptr<wxEventLoopSource> notifySource;
    std::map<std::string, Followed> devices;
    bool paused = false;

    void WatchFolders()
    {
        // IN_ATTRIB is included because a device's permissions can change after its node is
        // created, which may be what makes it readable.
        watchingInput = inotify_add_watch(notify, InputFolder,
                            IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM |
                                IN_ONLYDIR) >= 0;
        if ( !watchingInput && devWatch < 0 )
            devWatch = inotify_add_watch(notify, "/dev", IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        else if ( watchingInput && devWatch >= 0 )
        {
            inotify_rm_watch(notify, devWatch);
            devWatch = -1;
        }
    }

    void OnNotified()
    {
        Drain(notify);
        // While only /dev is watched, each event there tries /dev/input again; once that succeeds,
        // WatchFolders drops the /dev watch.
        if ( !watchingInput )
            WatchFolders();
        changed();
    }

    void OnDevice(const std::string& path)
    {
        auto found = devices.find(path);
        if ( found == devices.end() )
            return;
        // A pulled device reads as an error for good: its reader goes, and
        // the folder's notification tells the rest.
        if ( !Drain(found->second.fd) )
            Close(found->second);
        changed();
    }

    void Listen(const std::string& path, Followed& device)
    {
        // Does nothing for a device that failed to open or already has a source, so Pause(false)
        // can call it for every entry.
        if ( device.fd < 0 || device.source )
            return;
        device.handler = std::make_unique<Handler>([this, path] { OnDevice(path); });
        device.source.reset(wxEventLoopBase::AddSourceForFD(
            device.fd, device.handler.get(), wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    }

    static void Close(Followed& device)
    {
        // The source goes before the descriptor is closed, so the loop never watches a number the
        // system may hand out again. The handler stays, because OnDevice calls this from inside
        // that handler's own callback.
        device.source.reset();
        if ( device.fd >= 0 )
            close(device.fd);
        device.fd = -1;
    }
};

InputWatch::InputWatch(std::function<void()> changed) : m_impl(std::make_unique<Impl>())
{
    m_impl->changed = std::move(changed);
    m_impl->notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without inotify no folder changes are reported, but Follow still works on its own.
    if ( m_impl->notify < 0 )
        return;
    m_impl->WatchFolders();
    Impl* const impl = m_impl.get();
    m_impl->notifyHandler = std::make_unique<Handler>([impl] { impl->OnNotified(); });
    m_impl->notifySource.reset(wxEventLoopBase::AddSourceForFD(
        m_impl->notify, m_impl->notifyHandler.get(), wxEVENT_SOURCE_INPUT));
}

InputWatch::~InputWatch()
{
    for ( auto& device : m_impl->devices )
        Impl::Close(device.second);
    m_impl->notifySource.reset();
    if ( m_impl->notify >= 0 )
        close(m_impl->notify);
}

bool InputWatch::AnyDevice() const
{
    // Only names are looked at, nothing is opened: "event3" counts, "mouse0" does not, and a
    // missing folder means no device.
    DIR* folder = opendir(InputFolder);
    if ( !folder )
        return false;
    bool any = false;
    while ( const dirent* entry = readdir(folder) )
    {
        if ( std::strncmp(entry->d_name, "event", 5) == 0 )
        {
            any = true;
            break;
        }
    }
    closedir(folder);
    return any;
}

void InputWatch::Follow(const std::string& path)
{
    if ( path.empty() || m_impl->devices.count(path) )
        return;
    // The entry stays even when open fails, with fd at -1, so the path is not tried again until
    // Unfollow removes it. O_NONBLOCK is what lets Drain end instead of waiting for more input.
    Followed& device = m_impl->devices[path];
    device.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if ( !m_impl->paused )
        m_impl->Listen(path, device);
}

void InputWatch::Unfollow(const std::string& path)
{
    auto found = m_impl->devices.find(path);
    if ( found == m_impl->devices.end() )
        return;
    Impl::Close(found->second);
    m_impl->devices.erase(found);
}

void InputWatch::Pause(bool paused)
{
    m_impl->paused = paused;
    for ( auto& device : m_impl->devices )
    {
        // Only the sources go: the descriptors stay open, so resuming needs no reopening, and the
        // folder's notification carries on during a pause.
        if ( paused )
            device.second.source.reset();
        else
            m_impl->Listen(device.first, device.second);
    }
}
