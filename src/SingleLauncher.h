#ifndef GALVORANCE_SINGLELAUNCHER_H
#define GALVORANCE_SINGLELAUNCHER_H

#include <chrono>
#include <functional>
#include <memory>

#include <wx/string.h>

class wxTopLevelWindow;

// One launcher per game folder and user: on Unix per machine, on Windows per
// session. The first launcher started in a folder holds it until it ends and,
// when another is started there, comes to the front; the other then has
// nothing to show. The lock is the system's own (a file lock on Unix, a named
// mutex on Windows), so it goes with its holder however that ends.
//
// SingleLauncher.cpp waits for the holder and makes the short name that both
// systems give the lock; src/unix/ and src/msw/ hold their two steps.
class SingleLauncher
{
public:
    // directory: the working directory. comeForward runs in this launcher's
    // event loop each time a later one asks for it, and tells whether it had
    // a window to bring forward: one that is ending has none, and the later
    // one then waits for it to let go.
    SingleLauncher(const wxString& directory, std::function<bool()> comeForward);
    ~SingleLauncher();

    SingleLauncher(const SingleLauncher&) = delete;
    SingleLauncher& operator=(const SingleLauncher&) = delete;

    // True when another launcher holds the folder and has come to the front.
    // When the lock cannot be had for another reason, or its holder does not
    // answer in time, a line says so and this launcher runs on its own.
    bool BroughtOtherForward() const { return m_broughtOtherForward; }

    // What the system's two steps tell the one wait for the holder.
    using Clock = std::chrono::steady_clock;

    // The time left until a deadline, in whole milliseconds; none once past.
    static int MillisecondsUntil(Clock::time_point deadline);

    // What one try of the lock found: it is this launcher's; it is this
    // launcher's, but a holder may listen still, so ask it first (Unix: its
    // lock file was removed under it); another launcher holds it; or it cannot
    // be had (the step has said why).
    enum class Lock { Taken, TakenUnlessAnswered, Held, Failed };

    // What asking the holder brought: it came forward; nobody took the
    // request (nobody listens yet, or the holder is ending); or a holder took
    // it and has not answered by the deadline, which is given up on at once.
    enum class Answer { Came, NotTaken, Silent };

    // The line a holder logs for a request whose launcher stopped waiting.
    static void LogGaveUp();

private:
    // How long a later launcher waits, all steps together, for the holder to
    // answer: well above the time a launcher takes from its lock to its event
    // loop on a loaded machine (some 3 s), since a later launcher that gives
    // up shows a second window. Only a holder that hangs costs this much.
    static constexpr std::chrono::milliseconds AnswerWait{10000};

    // The one wait, over the system's two steps, within AnswerWait; hold
    // keeps the lock once it is this launcher's.
    void WaitForHolder(const wxString& directory, const std::function<Lock()>& tryLock,
                       const std::function<Answer(Clock::time_point)>& ask,
                       const std::function<void()>& hold);

    // A short name, the same for every launcher, from what tells the folder
    // apart on this system.
    static wxString Key(const wxString& identity);

    class Hold; // the lock and the channel, as the platform has them
    std::unique_ptr<Hold> m_hold;
    bool m_broughtOtherForward = false;
};

// Brings one of the holder's windows to the front for a later launcher: back
// from the taskbar where it was minimised, then raised (src/unix/ and
// src/msw/, where Wine needs a way of its own).
void BringToFront(wxTopLevelWindow& window);

#endif // GALVORANCE_SINGLELAUNCHER_H
