#ifndef GALVORANCE_MAINFRAME_H
#define GALVORANCE_MAINFRAME_H

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "Preferences.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxHyperlinkEvent;
class ControllerNavigation;
class GameController;
struct GameProblemText;
class MonitorBadge;
class MonitorWatch;

enum
{
    ID_BUTTON_PLAY = 6000,
    ID_BUTTON_RESET = 6001,
    ID_BUTTON_EXIT = 6002,
    ID_CHOICE_DEVICE = 6003
};

// The launcher's window: the player's choices live in its controls. Its one
// other window, the monitor's number (MonitorBadge), is its child.
class MainFrame : public wxFrame
{
public:
    MainFrame();
    ~MainFrame() override;

    void Initialize();
    // Game controllers drive the window from here on; called once it shows.
    void StartGameController();

    void OnButtonPlay(wxCommandEvent& event);
    void OnButtonReset(wxCommandEvent& event);
    void OnButtonExit(wxCommandEvent& event);
    void OnChooseDevice(wxCommandEvent& event);
    void OnLink(wxHyperlinkEvent& event);
    // Refills the monitor list when monitors come or go, keeping the chosen
    // monitor where it is still there, whatever its new place in the list,
    // and the size where that monitor offers it. While no monitor is on, the
    // choice is kept for the one that comes back.
    void OnMonitorsChanged();

    void LoadSettings();
    void SaveSettings();
    void ResetSettings();

    void LoadMonitors();
    void LoadResolutions();

    wxString m_executableDir;

private:
    // What the controls show, read in one go.
    GameChoices Choices() const;
    // Rebuilds the resolution list for the chosen monitor, keeping the
    // chosen size where that monitor offers it.
    void LoadResolutionsKeepingSize();
    // Takes what the lists show as the choice to keep while monitors come and
    // go, unless the monitor shown is none that is on.
    void RememberChoice();
    // Shows the chosen monitor list entry's number on its monitor.
    void IdentifyChosenMonitor();
    // The desktop area of the monitor a monitor list entry stands for; empty
    // where it names none.
    wxRect MonitorArea(int entry) const;
    void CloseAndWakeUp();
    void ReportGameNotStarted(const GameProblemText& text);
    void StopGameController();

    wxChoice* m_choiceDevice = nullptr;
    wxChoice* m_choiceResolution = nullptr;
    wxCheckBox* m_checkFullscreen = nullptr;
    wxChoice* m_choiceQuality = nullptr;
    wxButton* m_buttonPlay = nullptr;
    // Of each monitor list entry, in the order the game numbers the monitors:
    std::vector<unsigned> m_displays; // the toolkit's display index
    wxArrayString m_monitorIds;       // MonitorId
    std::vector<bool> m_monitorOn;    // listed by the platform among those on
    wxString m_chosenMonitor;         // MonitorId; empty until choices load
    wxString m_chosenSize;
    std::unique_ptr<MonitorWatch> m_monitorWatch;
    MonitorBadge* m_monitorBadge = nullptr; // a child, made at the first pick
    std::unique_ptr<ControllerNavigation> m_navigation;
    std::unique_ptr<GameController> m_controller;

    wxDECLARE_EVENT_TABLE();
};

#endif // GALVORANCE_MAINFRAME_H
