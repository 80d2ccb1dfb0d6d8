#ifndef GALVORANCE_SINGLELAUNCHER_H
#define GALVORANCE_SINGLELAUNCHER_H

#include <functional>
#include <memory>

#include <wx/string.h>

// One launcher per game folder and user: on Unix per machine, on Windows per
// session. The first launcher started in a folder holds it until it ends and,
// when another is started there, comes to the front; the other then has
// nothing to show. The lock is the system's own (a file lock on Unix, a named
// mutex on Windows), so it goes with its holder however that ends.
//
// SingleLauncher.cpp waits for the holder and makes the short name that both
// systems give the lock (SingleLauncherWait.h); src/unix/ and src/msw/ hold
// their two steps.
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

private:
    class Hold; // the lock and the channel, as the platform has them
    std::unique_ptr<Hold> m_hold;
    bool m_broughtOtherForward = false;
};

#endif // GALVORANCE_SINGLELAUNCHER_H
