#ifndef GALVORANCE_MAINFRAME_H
#define GALVORANCE_MAINFRAME_H

#include <wx/arrstr.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/platinfo.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxHyperlinkEvent;

enum
{
    ID_BUTTON_PLAY = 6000,
    ID_BUTTON_RESET = 6001,
    ID_BUTTON_EXIT = 6002,
    ID_CHOICE_DEVICE = 6003
};

// The player's choices as the controls hold them; -1 is no selection.
struct GameChoices
{
    bool fullscreen = false;
    wxString resolution;
    int quality = -1;
    int device = -1;
};

// The launcher's only window: the player's choices live in its controls.
class MainFrame : public wxFrame
{
public:
    MainFrame();
    ~MainFrame() override;

    void Initialize();

    void OnButtonPlay(wxCommandEvent& event);
    void OnButtonReset(wxCommandEvent& event);
    void OnButtonExit(wxCommandEvent& event);
    void OnChooseDevice(wxCommandEvent& event);
    void OnLink(wxHyperlinkEvent& event);
    // Refills the monitor list when monitors come or go, keeping the chosen
    // monitor and size where they still exist.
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
    void SaveSettings(const GameChoices& choices);
    // Rebuilds the resolution list for the chosen monitor, keeping the
    // chosen size where that monitor offers it.
    void LoadResolutionsKeepingSize();
    void CloseAndWakeUp();
    void ReportGameNotStarted(const wxString& text);
    void ShowAddress(const wxString& url);

    wxChoice* m_choiceDevice = nullptr;
    wxChoice* m_choiceResolution = nullptr;
    wxCheckBox* m_checkFullscreen = nullptr;
    wxChoice* m_choiceQuality = nullptr;
    wxButton* m_buttonPlay = nullptr;
    unsigned long m_monitorsChangedHandler = 0;

    wxDECLARE_EVENT_TABLE();
};

// The operating-system family this process runs on, found once per run.
wxOperatingSystemId OperatingSystemFamily();

// The family of a kernel name as uname(2) reports it; wxOS_UNKNOWN for a
// kernel the game has no build for.
wxOperatingSystemId KernelFamily(const wxString& kernel);

// Distinct "WIDTHxHEIGHT" texts of the given modes, in first-seen order.
// The toolkit measures modes in logical pixels; scale turns them into the
// device pixels the game is started with.
wxArrayString ResolutionTexts(const wxArrayVideoModes& modes, double scale = 1.0);

// What the game is started with: the logged command text and the argument
// vector handed to the system. False for a family the game does not run on.
struct GameCommand
{
    wxString text;
    wxArrayString arguments;
    wxString game; // the game's own file, which must be there to start it
};

bool BuildGameCommand(wxOperatingSystemId family, const wxString& gameDir,
                      const GameChoices& choices, GameCommand& command);

// Why the game file of a command cannot be started ("was not found", "is not
// executable", ...), or an empty text when it can.
wxString WhyGameCannotStart(wxOperatingSystemId family, const wxString& game);

#endif // GALVORANCE_MAINFRAME_H
