#ifndef GALVORANCE_SINGLELAUNCHERWAIT_H
#define GALVORANCE_SINGLELAUNCHERWAIT_H

// The one wait for a folder's holder, for SingleLauncher.cpp and the
// system's units in src/unix/ and src/msw/ alone.

#include <chrono>
#include <functional>

#include <wx/string.h>

namespace SingleLauncherWait
{

using Clock = std::chrono::steady_clock;

// The time left until a deadline, in whole milliseconds; none once past.
int MillisecondsUntil(Clock::time_point deadline);

// What one try of the lock found: it is this launcher's (Windows: nothing
// takes a named mutex from its holder); it is this launcher's, but a holder
// may listen still, so ask it first (Unix: a lock file can be removed under
// its holder); another launcher holds it; or it cannot be had (the step has
// said why).
enum class Lock { Taken, TakenUnlessAnswered, Held, Failed };

// What asking the holder brought: it came forward; nobody took the
// request (nobody listens yet, or the holder is ending); or a holder took
// it and has not answered by the deadline, which is given up on at once.
enum class Answer { Came, NotTaken, Silent };

// The line a holder logs for a request whose launcher stopped waiting.
void LogGaveUp();

// The one wait, over the system's two steps, within a bound for them all;
// hold keeps the lock once it is this launcher's. True when the holder came
// forward.
bool WaitForHolder(const wxString& directory, const std::function<Lock()>& tryLock,
                   const std::function<Answer(Clock::time_point)>& ask,
                   const std::function<void()>& hold);

// A short name, the same for every launcher, from what tells the folder
// apart on this system.
wxString Key(const wxString& identity);

} // namespace SingleLauncherWait

#endif // GALVORANCE_SINGLELAUNCHERWAIT_H
