#ifndef GALVORANCE_INPUTWATCH_H
#define GALVORANCE_INPUTWATCH_H

#include <functional>
#include <memory>
#include <string>

// A frame at 60 Hz, rounded up: how often a followed device is read where the
// display tells no rate, or the system tells of no input.
constexpr int DefaultFrameMs = 17;

// Wakes the program when the system's input devices change (one plugged in,
// pulled out or given its permissions) and when a followed device has input,
// and never otherwise: with no controller the launcher sleeps.
class InputWatch
{
public:
    explicit InputWatch(std::function<void()> changed);
    ~InputWatch();

    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // Whether the system has an input device that could be a controller.
    bool AnyDevice() const;

    // Wakes on the input of the device at path (as the controller library
    // names it), until Unfollow; the device is opened for reading only, and
    // never exclusively.
    void Follow(const std::string& path);
    void Unfollow(const std::string& path);

    // While paused, input on the followed devices waits: the caller reads
    // them at its own pace.
    void Pause(bool paused);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

#endif // GALVORANCE_INPUTWATCH_H
