#include "SingleLauncherWait.h"
#include "LogText.h"

#include <cstdint>

#include <wx/log.h>
#include <wx/utils.h>

namespace
{

// How long a later launcher waits, all steps together, for the holder to
// answer: well above the time a launcher takes from its lock to its event
// loop on a loaded machine (some 3 s), since a later launcher that gives
// up shows a second window. Only a holder that hangs costs this much.
constexpr std::chrono::milliseconds AnswerWait{10000};

} // anonymous namespace

namespace SingleLauncherWait
{

bool WaitForHolder(const wxString& directory, const std::function<Lock()>& tryLock,
                   const std::function<Answer(Clock::time_point)>& ask,
                   const std::function<void()>& hold)
{
    // Until the holder answers, it may still be starting (it listens only
    // just after it takes the lock) or ending (then the lock is soon free).
    // Each step gets only the time left, so the bound is the whole wait's.
    const Clock::time_point deadline = Clock::now() + AnswerWait;
    for ( ;; )
    {
        const Lock lock = tryLock();
        if ( lock == Lock::Failed )
            return false;
        if ( lock == Lock::Taken )
        {
            hold();
            return false;
        }
        const Answer answer = ask(deadline);
        if ( answer == Answer::Came )
            return true;
        if ( lock == Lock::TakenUnlessAnswered )
        {
            hold();
            return false;
        }
        // A holder that took the request and let the time pass is given up
        // on once: asked again, it would come forward over this one's window.
        if ( answer == Answer::Silent || Clock::now() >= deadline )
        {
            wxLogMessage("The launcher that holds %s does not answer; this one runs "
                         "on its own.", Printable(directory));
            return false;
        }
        wxMilliSleep(5);
    }
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void LogGaveUp()
{
    wxLogMessage("A later launcher here stopped waiting before this one could come "
                 "forward; this one stays where it is.");
}

// FNV-1a over the UTF-8 bytes, 64 bits in hexadecimal: short enough for any
// name the system gives a lock.
wxString Key(const wxString& identity)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const wxScopedCharBuffer bytes = identity.utf8_str();
    for ( std::size_t i = 0; i < bytes.length(); ++i )
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return wxString::Format("%016llx", static_cast<unsigned long long>(hash));
}

} // namespace SingleLauncherWait
