#include "GameController.h"

#include <chrono>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/display.h>

#include "InputWatch.h"
#include "SdlLibrary.h"

namespace
{

// A frame of the display the window is on, rounded up: the library is read
// no more often.
int FrameMs()
{
    const wxWindow* const window = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const int refresh = window ? wxDisplay(window).GetCurrentMode().GetRefresh() : 0;
    return refresh > 0 ? (1000 + refresh - 1) / refresh : DefaultFrameMs;
}

// A held direction repeats as a held key does by default on the desktops.
constexpr int RepeatDelayMs = 500;
constexpr int RepeatIntervalMs = 33;
// The stick counts as a direction past half way, and lets go below a
// quarter, so that a stick at rest that shakes does not repeat the press.
constexpr int StickPressed = 16384;
constexpr int StickReleased = 8192;
// The stick's two axes as sources of a direction, apart from the D-pad's.
constexpr int StickX = 1000;
constexpr int StickY = 1001;

} // anonymous namespace

GameController::GameController(std::function<void(PadAction)> act)
    : m_act(std::move(act)), m_changeTimer(this), m_pumpTimer(this), m_repeatTimer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnDevicesChanged(); }, m_changeTimer.GetId());
    Bind(wxEVT_TIMER, &GameController::OnPumpTimer, this, m_pumpTimer.GetId());
    Bind(wxEVT_TIMER, &GameController::OnRepeatTimer, this, m_repeatTimer.GetId());
}

GameController::~GameController()
{
    Stop();
}

void GameController::Start()
{
    if ( m_watch )
    {
        if ( !m_stopped )
            return;
        m_stopped = false;
        if ( m_watch->AnyDevice() )
            StartLibrary();
        return;
    }
    // Called back from within the watch: the reading waits for the event
    // loop, where a pulled device may end its own reader. A timer, since
    // the loop of a message box runs timers but no pending calls.
    m_watch = std::make_unique<InputWatch>([this] {
        if ( !m_changeTimer.IsRunning() )
            m_changeTimer.StartOnce(1);
    });
    if ( m_watch->AnyDevice() )
        StartLibrary();
}

void GameController::Stop()
{
    m_changeTimer.Stop();
    m_pumpTimer.Stop();
    m_repeatTimer.Stop();
    m_held.clear();
    m_repeating = {-1, -1};
    for ( auto& pad : m_pads )
        m_sdl->GameControllerClose(pad.second);
    m_pads.clear();
    if ( m_watch )
    {
        for ( const auto& path : m_paths )
            m_watch->Unfollow(path.second);
        m_watch->Pause(false);
    }
    m_paths.clear();
    if ( m_library )
    {
        m_sdl->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_sdl->Quit();
        m_library = false;
    }
    // The devices are closed; the watch itself is no device and is closed on
    // exec. Closing it would keep the game waiting some 15 ms for the system.
    m_stopped = true;
    m_pumpWaiting = false;
}

void GameController::OnDevicesChanged()
{
    if ( !m_watch || m_stopped )
        return;
    if ( !m_library )
    {
        if ( m_watch->AnyDevice() )
            StartLibrary();
        return;
    }
    // Read at most once a frame: input that comes sooner waits for it.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - m_lastPump)
                           .count();
    if ( since >= m_frameMs )
    {
        Pump();
        return;
    }
    if ( m_pumpWaiting )
        return;
    m_pumpWaiting = true;
    m_watch->Pause(true);
    m_pumpTimer.StartOnce(static_cast<int>(m_frameMs - since));
}

void GameController::OnPumpTimer(wxTimerEvent& WXUNUSED(event))
{
    m_pumpWaiting = false;
    if ( m_watch )
        m_watch->Pause(false);
    Pump();
}

void GameController::StartLibrary()
{
    // The launcher's own signals stay its own; devices are read as the
    // system's input devices only (the raw HID drivers would write to some
    // pads, which the game then meets changed), and found by the library
    // itself, as inside a snap, so that a pad plugged in while the window is
    // open is seen wherever the system's device manager does not tell it.
    // A player's own setting in the environment wins over each.
    m_sdl = LoadSdlLibrary();
    if ( !m_sdl )
        return;
    m_frameMs = FrameMs();
    m_sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_sdl->SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    m_sdl->SetHint("SDL_JOYSTICK_DISABLE_UDEV", "1");
    if ( m_sdl->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0 )
        return;
    m_library = true;
    Pump();
}

void GameController::Pump()
{
    m_lastPump = std::chrono::steady_clock::now();
    SDL_Event event;
    while ( m_library && m_sdl->PollEvent(&event) )
        Handle(event);
    // Acted on only once the library's queue is read to its end: an action
    // may open a message, whose loop reads the library again, and the library
    // reads its devices only for a queue read to the end.
    std::vector<PadAction> actions;
    actions.swap(m_actions);
    for ( PadAction action : actions )
    {
        // The game has started: the rest is not the launcher's.
        if ( !m_library )
            break;
        m_act(action);
    }
}

void GameController::Handle(const SDL_Event& event)
{
    switch ( event.type )
    {
    case SDL_CONTROLLERDEVICEADDED:
        Opened(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Closed(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    {
        const int pad = event.cbutton.which;
        const int button = event.cbutton.button;
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        PadAction direction;
        switch ( button )
        {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: direction = PadAction::Up; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: direction = PadAction::Down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: direction = PadAction::Left; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: direction = PadAction::Right; break;
        default:
            if ( !down )
                return;
            if ( button == SDL_CONTROLLER_BUTTON_A )
                m_actions.push_back(PadAction::Press);
            else if ( button == SDL_CONTROLLER_BUTTON_B )
                m_actions.push_back(PadAction::Back);
            else if ( button == SDL_CONTROLLER_BUTTON_START )
                m_actions.push_back(PadAction::Start);
            return;
        }
        if ( down )
            Press(pad, button, direction);
        else
            Release(pad, button);
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
    {
        const int pad = event.caxis.which;
        const int value = event.caxis.value;
        int source;
        if ( event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX )
            source = StickX;
        else if ( event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY )
            source = StickY;
        else
            return;
        const auto held = m_held.find({pad, source});
        if ( held != m_held.end() )
        {
            const bool stillThere =
                std::abs(value) >= StickReleased &&
                (value < 0) == (held->second == PadAction::Up || held->second == PadAction::Left);
            if ( stillThere )
                return;
            Release(pad, source);
        }
        if ( std::abs(value) < StickPressed )
            return;
        if ( source == StickX )
            Press(pad, source, value < 0 ? PadAction::Left : PadAction::Right);
        else
            Press(pad, source, value < 0 ? PadAction::Up : PadAction::Down);
        break;
    }
    default:
        break;
    }
}

void GameController::Press(int pad, int source, PadAction action)
{
    m_held[{pad, source}] = action;
    m_repeating = {pad, source};
    m_actions.push_back(action);
    m_repeatTimer.StartOnce(RepeatDelayMs);
}

void GameController::Release(int pad, int source)
{
    m_held.erase({pad, source});
    if ( m_repeating == std::make_pair(pad, source) )
    {
        m_repeating = {-1, -1};
        m_repeatTimer.Stop();
    }
}

void GameController::OnRepeatTimer(wxTimerEvent& WXUNUSED(event))
{
    // The release may be waiting in the device: read it first.
    Pump();
    const auto held = m_held.find(m_repeating);
    if ( held == m_held.end() )
        return;
    m_act(held->second);
    m_repeatTimer.StartOnce(RepeatIntervalMs);
}

void GameController::Opened(int index)
{
    SDL_GameController* pad = m_sdl->GameControllerOpen(index);
    if ( !pad )
        return;
    const int instance = m_sdl->JoystickInstanceID(m_sdl->GameControllerGetJoystick(pad));
    if ( m_pads.count(instance) )
    {
        m_sdl->GameControllerClose(pad);
        return;
    }
    m_pads[instance] = pad;
    const char* path = m_sdl->GameControllerPath(pad);
    m_paths[instance] = path ? path : "pad " + std::to_string(instance);
    m_watch->Follow(m_paths[instance]);
}

void GameController::Closed(int pad)
{
    for ( auto held = m_held.begin(); held != m_held.end(); )
    {
        if ( held->first.first == pad )
            held = m_held.erase(held);
        else
            ++held;
    }
    if ( m_repeating.first == pad )
    {
        m_repeating = {-1, -1};
        m_repeatTimer.Stop();
    }
    const auto found = m_pads.find(pad);
    if ( found == m_pads.end() )
        return;
    m_sdl->GameControllerClose(found->second);
    m_pads.erase(found);
    m_watch->Unfollow(m_paths[pad]);
    m_paths.erase(pad);
}
