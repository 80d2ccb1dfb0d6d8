#ifndef GALVORANCE_SINGLELAUNCHER_H
#define GALVORANCE_SINGLELAUNCHER_H

#include <functional>
#include <memory>

#include <wx/string.h>

// One launcher per game folder, per user and machine. The first launcher
// started in a folder holds it until it ends and, when another is started
// there, comes to the front; the other then has nothing to show. The lock is
// the system's own (a file lock on Unix, a named mutex on Windows), so it
// goes with its holder however that ends.
//
// src/unix/ and src/msw/ hold the two ways;
// SingleLauncher.cpp makes the short name that both give the lock.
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
    // How long a later launcher waits for the holder to answer: about the
    // time a launcher takes to show its window on a busy machine.
    static constexpr int AnswerWaitMilliseconds = 2000;

    // A short name, the same for every launcher, from what tells the folder
    // apart on this system.
    static wxString Key(const wxString& identity);

    class Hold; // the lock and the channel, as the platform has them
    std::unique_ptr<Hold> m_hold;
    bool m_broughtOtherForward = false;
};

#endif // GALVORANCE_SINGLELAUNCHER_H
