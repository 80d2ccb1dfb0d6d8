#ifndef GALVORANCE_SINGLELAUNCHER_H
#define GALVORANCE_SINGLELAUNCHER_H

#include <functional>
#include <memory>

#include <wx/string.h>

class ComeForwardListener;
class wxSingleInstanceChecker;

// One launcher per game folder. The first launcher started in a working
// directory holds it until it ends and, when another is started there,
// comes to the front; the other then has nothing to show.
class SingleLauncher
{
public:
    // directory: the absolute working directory. comeForward runs in this
    // launcher's event loop each time a later one asks for it.
    SingleLauncher(const wxString& directory, std::function<void()> comeForward);
    ~SingleLauncher();

    SingleLauncher(const SingleLauncher&) = delete;
    SingleLauncher& operator=(const SingleLauncher&) = delete;

    // True when another launcher holds the directory and has been asked to
    // come to the front. A holder that cannot be reached (one that is just
    // ending, or a lock whose process id now names some other program)
    // does not count: this launcher then starts as usual.
    bool BroughtOtherForward() const { return m_broughtOtherForward; }

private:
    bool Claim();

    const wxString m_name;
    const std::function<void()> m_comeForward;
    std::unique_ptr<wxSingleInstanceChecker> m_lock;
    std::unique_ptr<ComeForwardListener> m_listener;
    bool m_broughtOtherForward = false;
};

#endif // GALVORANCE_SINGLELAUNCHER_H
