// Where the system tells the program of no device change: the controller
// library looks for arrivals once a second, and reads a followed device at
// the display's frame rate.
#include "InputWatch.h"

#include <set>

#include <wx/timer.h>

struct InputWatch::Impl : wxTimer
{
    std::function<void()> changed;
    std::set<std::string> devices;
    bool paused = false;

    void Notify() override { changed(); }

    void Adjust()
    {
        const int interval = devices.empty() ? 1000 : DefaultFrameMs;
        if ( paused )
            Stop();
        else if ( !IsRunning() || GetInterval() != interval )
            Start(interval);
    }
};

InputWatch::InputWatch(std::function<void()> changed) : m_impl(std::make_unique<Impl>())
{
    m_impl->changed = std::move(changed);
    m_impl->Adjust();
}

InputWatch::~InputWatch() = default;

bool InputWatch::AnyDevice() const
{
    return true;
}

void InputWatch::Follow(const std::string& path)
{
    m_impl->devices.insert(path);
    m_impl->Adjust();
}

void InputWatch::Unfollow(const std::string& path)
{
    m_impl->devices.erase(path);
    m_impl->Adjust();
}

void InputWatch::Pause(bool paused)
{
    m_impl->paused = paused;
    m_impl->Adjust();
}
