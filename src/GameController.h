#ifndef GALVORANCE_GAMECONTROLLER_H
#define GALVORANCE_GAMECONTROLLER_H

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "ControllerNavigation.h"
#include "InputWatch.h"

struct SdlLibrary;
struct _SDL_GameController;
union SDL_Event;

// Reads every game controller plugged in, through the controller library's
// mappings (so that "A", "B", "Start" and the D-pad mean the same on every
// known pad), and tells what the player asks. The library starts only once a
// device is there, and is read only when a device has input, at most at the
// display's frame rate; a held direction repeats as a held key does.
class GameController : public wxEvtHandler
{
public:
    explicit GameController(std::function<void(PadAction)> act);
    ~GameController() override;

    // From the window's first idle time on.
    void Start();
    // Closes every device and the library, as before the game starts.
    void Stop();

private:
    void OnDevicesChanged();
    void StartLibrary();
    void Pump();
    void Handle(const SDL_Event& event);
    void Press(int pad, int source, PadAction action);
    void Release(int pad, int source);
    void OnPumpTimer(wxTimerEvent& event);
    void OnRepeatTimer(wxTimerEvent& event);
    void Opened(int index);
    void Closed(int pad);

    std::function<void(PadAction)> m_act;
    std::unique_ptr<InputWatch> m_watch;
    const SdlLibrary* m_sdl = nullptr;
    bool m_library = false;
    bool m_stopped = false; // the devices closed, the watch kept
    std::map<int, _SDL_GameController*> m_pads; // by instance
    std::map<int, std::string> m_paths;                // by instance
    // By (pad, source): a D-pad button, or the stick's axis.
    std::map<std::pair<int, int>, PadAction> m_held;
    std::pair<int, int> m_repeating{-1, -1};
    std::vector<PadAction> m_actions; // read, not yet done
    std::chrono::steady_clock::time_point m_lastPump;
    int m_frameMs = DefaultFrameMs;
    bool m_pumpWaiting = false;
    wxTimer m_changeTimer;
    wxTimer m_pumpTimer;
    wxTimer m_repeatTimer;
};

#endif // GALVORANCE_GAMECONTROLLER_H
