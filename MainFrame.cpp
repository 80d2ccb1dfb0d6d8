// The window: its controls and layout, its static event table and the
// handlers that move values between the controls and the units in src/.
#include "MainFrame.h"

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "AddressDialog.h"
#include "Banner.h"
#include "ControllerNavigation.h"
#include "ControlsParent.h"
#include "GameCommand.h"
#include "GameController.h"
#include "KeptFocus.h"
#include "LinkColours.h"
#include "ListMeasuring.h"
#include "LogText.h"
#include "MonitorBadge.h"
#include "Monitors.h"
#include "OperatingSystem.h"
#include "PlayerMessage.h"
#include "TiedLabel.h"
#include "links.h"
#include "version.h"

namespace
{

// An index into a list of count entries, or fallback when it names none.
int EntryOrDefault(long index, unsigned count, long fallback)
{
    return index >= 0 && index < static_cast<long>(count)
               ? static_cast<int>(index)
               : static_cast<int>(fallback);
}

// The label goes into the grid before its control exists: a screen reader
// takes a text as the label of the control created right after it.
wxStaticText* AddLabel(wxFlexGridSizer* grid, wxWindow* parent,
                       const wxString& label)
{
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    grid->Add(text, 0, wxALIGN_CENTRE_VERTICAL, 0);
    return text;
}

void AddOption(wxFlexGridSizer* grid, wxStaticText* label, wxWindow* control)
{
    TieLabel(label, control);
    grid->Add(control, 0, 0, 0);
}

// A control that speaks for itself, with an empty cell to its left.
void AddUnlabelled(wxFlexGridSizer* grid, wxWindow* control)
{
    grid->Add(0, 0);
    grid->Add(control, 0, 0, 0);
}

wxHyperlinkCtrl* NewLink(wxWindow* parent, wxOperatingSystemId family,
                         const wxString& label, const wxString& url)
{
    auto* link = new wxHyperlinkCtrl(parent, wxID_ANY, label, url,
                                     wxDefaultPosition, wxDefaultSize,
                                     wxHL_DEFAULT_STYLE);
    if ( family == wxOS_MAC_OSX_DARWIN )
    {
        link->SetNormalColour(wxColour("#6666FF"));
        link->SetHoverColour(wxColour("#9999FF"));
        link->SetVisitedColour(wxColour("#6666FF"));
    }
    else
    {
        UseLinkColours(link, "#1558A8", "#0D3A75", "#1558A8");
    }
    return link;
}

} // anonymous namespace

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_BUTTON(ID_BUTTON_PLAY, MainFrame::OnButtonPlay)
    EVT_BUTTON(ID_BUTTON_RESET, MainFrame::OnButtonReset)
    EVT_BUTTON(ID_BUTTON_EXIT, MainFrame::OnButtonExit)
    EVT_CHOICE(ID_CHOICE_DEVICE, MainFrame::OnChooseDevice)
    EVT_HYPERLINK(wxID_ANY, MainFrame::OnLink)
wxEND_EVENT_TABLE()

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, GALVORANCE_TITLE,
              wxDefaultPosition, wxSize(520, 520),
              wxCAPTION | wxCLIP_CHILDREN | wxSTAY_ON_TOP | wxCLOSE_BOX |
                  wxSYSTEM_MENU,
              "frame")
{
}

MainFrame::~MainFrame() = default;

void MainFrame::Initialize()
{
    const wxOperatingSystemId family = OperatingSystemFamily();
    if ( family != wxOS_MAC_OSX_DARWIN )
        SetBackgroundColour(wxColour("#ffe8c0"));
    SetForegroundColour(wxColour("#000000"));
    wxWindow* const parent = MakeControlsParent(this);

    const wxFont titleFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                           wxFONTWEIGHT_BOLD, false, wxEmptyString,
                           wxFONTENCODING_DEFAULT);
    const wxBitmapBundle banner = Banner(GetDPIScaleFactor());

    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(new wxStaticBitmap(parent, wxID_ANY, banner), 0, wxALL,
                   FromDIP(10));

    auto* column = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(column, 1, wxALL, FromDIP(10));

    auto* heading = new wxStaticText(parent, wxID_ANY, _("Graphic Options"));
    heading->SetFont(titleFont);
    column->Add(heading, 0, 0, 0);

    auto* grid = new wxFlexGridSizer(2, FromDIP(10), FromDIP(10));
    column->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));

    wxStaticText* label = AddLabel(grid, parent, _("Monitor:"));
    m_choiceDevice = new wxChoice(parent, ID_CHOICE_DEVICE, wxDefaultPosition,
                                  FromDIP(wxSize(200, -1)));
    MeasureShownEntryOnly(m_choiceDevice);
    LoadMonitors();
    AddOption(grid, label, m_choiceDevice);

    label = AddLabel(grid, parent, _("Resolution:"));
    m_choiceResolution = new wxChoice(parent, wxID_ANY, wxDefaultPosition,
                                      FromDIP(wxSize(200, -1)));
    MeasureShownEntryOnly(m_choiceResolution);
    AddOption(grid, label, m_choiceResolution);

    m_checkFullscreen = new wxCheckBox(parent, wxID_ANY, _("Fullscreen Mode"));
    AddUnlabelled(grid, m_checkFullscreen);

    label = AddLabel(grid, parent, _("Quality Preset:"));
    m_choiceQuality = new wxChoice(parent, wxID_ANY, wxDefaultPosition,
                                   FromDIP(wxSize(200, -1)));
    MeasureShownEntryOnly(m_choiceQuality);
    for ( const QualityPreset& preset : QualityPresets )
        m_choiceQuality->Append(wxGetTranslation(preset.label));
    AddOption(grid, label, m_choiceQuality);

    AddUnlabelled(grid, NewLink(parent, family, _("Visit our discord server"),
                                GALVORANCE_COMMUNITY_URL));
    AddUnlabelled(grid, NewLink(parent, family, _("See Online Scoreboard"),
                                "https://" GALVORANCE_SCOREBOARD_HOST
                                "/cloud/scoreboard.php?initial"));
    AddUnlabelled(grid, NewLink(parent, family, _("Galvorance website"),
                                GALVORANCE_WEBSITE_URL));

    if ( !m_executableDir.empty() )
    {
        column->Add(new wxStaticText(parent, wxID_ANY,
                        _("To enable gamepad support, please use this command:")),
                    0, wxEXPAND, 20);
        const wxString text = "snap connect galvorance-overglinted:joystick";
        auto* command = new wxTextCtrl(parent, wxID_ANY, text);
        wxFont font = command->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        command->SetFont(font);
        // At least as wide as the command, so that all of it shows and moving
        // to its end scrolls nothing: the caret, drawn after the last letter,
        // and the rounding of the text's width take a pixel or two more.
        // Across the column where a font makes another control wider.
        wxSize extent = command->GetTextExtent(text);
        extent.IncBy(command->FromDIP(2), 0);
        command->SetInitialSize(
            wxSize(command->GetSizeFromTextSize(extent).x, wxDefaultCoord));
        column->Add(command, 0, wxEXPAND, 20);
        column->AddSpacer(FromDIP(80));
    }
    else
    {
        column->AddSpacer(FromDIP(120));
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonPlay = new wxButton(parent, ID_BUTTON_PLAY, _("Start Game"));
    buttons->Add(m_buttonPlay, 0, 0, 0);
    buttons->AddSpacer(FromDIP(5));
    buttons->Add(new wxButton(parent, ID_BUTTON_RESET, _("Reset Settings")), 0, 0, 0);
    buttons->AddSpacer(FromDIP(5));
    buttons->Add(new wxButton(parent, ID_BUTTON_EXIT, _("Exit")), 0, 0, 0);
    column->Add(buttons, 0, wxALL, FromDIP(10));

    FitToControls(this, parent, mainSizer);
    // Once it has its size, on the monitor it opens on.
    Centre(wxBOTH);

    m_monitorWatch = std::make_unique<MonitorWatch>(
        this, [this] { OnMonitorsChanged(); });
}

void MainFrame::OnButtonPlay(wxCommandEvent& WXUNUSED(event))
{
    m_buttonPlay->Disable();
    const GameChoices choices = Choices();
    StoreTelling(this, choices);

    const wxOperatingSystemId family = OperatingSystemFamily();
    GameCommand command;
    if ( !BuildGameCommand(family, m_executableDir, choices, command) )
    {
        CloseAndWakeUp();
        // A window waiting for deletion is refused as a parent.
        ShowMessage(nullptr, _("This operating system is not compatible with the game!"),
                    _("Message"), wxICON_INFORMATION);
        return;
    }

    // Looked at before the start, which says less ("No such file or
    // directory"); the player can then put the game in place and press again.
    GameProblem problem = WhyGameCannotStart(family, command.game);
    if ( problem.fault == GameFault::None )
    {
        // The game's folder may hold a line end: the log shows it escaped.
        wxLogMessage("CMD: %s", Printable(command.text));
        // The game gets every controller: the launcher holds none of them.
        StopGameController();
        problem = StartGame(command.arguments);
        if ( problem.fault != GameFault::None )
            StartGameController();
    }
    if ( problem.fault != GameFault::None )
    {
        ReportGameNotStarted(TellGameProblem(problem, command.game,
                                             GameFolder(family, command.game)));
        return;
    }
    // Closed only once the game runs, so that a failed start leaves a window
    // to report it in. Destruction waits for the next idle time anyway.
    CloseAndWakeUp();
}

void MainFrame::StartGameController()
{
    if ( !m_navigation )
        m_navigation = std::make_unique<ControllerNavigation>(this, ID_BUTTON_PLAY);
    if ( !m_controller )
        m_controller = std::make_unique<GameController>(
            [this](PadAction action) { m_navigation->Act(action); });
    m_controller->Start();
}

void MainFrame::StopGameController()
{
    if ( m_controller )
        m_controller->Stop();
}

void MainFrame::ReportGameNotStarted(const GameProblemText& text)
{
    // A folder's name may hold a line end: the log shows it escaped.
    wxLogError("%s", Printable(text.logged));
    ShowMessage(this, text.shown, _("Start Game"), wxICON_ERROR);
    m_buttonPlay->Enable();
    // Disabling it took the keyboard focus away; a player at the keyboard
    // presses it again once the game is in place.
    m_buttonPlay->SetFocus();
}

void MainFrame::OnButtonReset(wxCommandEvent& WXUNUSED(event))
{
    ResetSettings();
}

void MainFrame::OnButtonExit(wxCommandEvent& WXUNUSED(event))
{
    SaveSettings();
    CloseAndWakeUp();
}

void MainFrame::CloseAndWakeUp()
{
    Close(false);
    // The closed window is destroyed at the next idle time, and only input
    // events bring one: a press that arrives some other way, such as from a
    // screen reader, would leave the window on screen.
    wxWakeUpIdle();
}

void MainFrame::OnMonitorsChanged()
{
    const KeptFocus focus(this);
    // Taken from the old list: the same index may now be another monitor.
    RememberChoice();
    // A number shown for the old list may now name another monitor.
    if ( m_monitorBadge )
        m_monitorBadge->Hide();
    // The toolkit keeps what it has learnt of the displays until told.
    wxDisplay::InvalidateCache();
    LoadMonitors();
    // Before the stored choices are loaded there is nothing to keep.
    if ( m_chosenMonitor.empty() )
        return;
    if ( !m_choiceDevice->IsEmpty() )
        m_choiceDevice->SetSelection(
            EntryOrDefault(m_monitorIds.Index(m_chosenMonitor), m_choiceDevice->GetCount(),
                           DefaultChoices().device));
    LoadResolutions();
    if ( !m_chosenSize.empty() )
        m_choiceResolution->SetStringSelection(m_chosenSize);
}

void MainFrame::RememberChoice()
{
    // With every output off the toolkit may still list one monitor, made up
    // of the whole screen: choosing it is no choice of the player's.
    const int device = m_choiceDevice->GetSelection();
    if ( device == wxNOT_FOUND || !m_monitorOn[device] )
        return;
    m_chosenMonitor = m_monitorIds[device];
    m_chosenSize = m_choiceResolution->GetStringSelection();
}

void MainFrame::OnChooseDevice(wxCommandEvent& WXUNUSED(event))
{
    LoadResolutionsKeepingSize();
    IdentifyChosenMonitor();
}

// Only the player's own picks come here: a selection made from code raises
// no choice event, so neither start-up nor a refill shows the number.
void MainFrame::IdentifyChosenMonitor()
{
    const int entry = m_choiceDevice->GetSelection();
    if ( m_choiceDevice->GetCount() < 2 || entry == wxNOT_FOUND )
        return;
    const wxRect area = MonitorArea(entry);
    if ( area.IsEmpty() )
        return;
    if ( !m_monitorBadge )
        m_monitorBadge = new MonitorBadge(this);
    m_monitorBadge->ShowNumber(entry + 1, area);
}

wxRect MainFrame::MonitorArea(int entry) const
{
    // Until GDK has told of a change, an entry may name a display that no
    // longer exists.
    if ( entry < 0 || static_cast<size_t>(entry) >= m_displays.size() ||
         m_displays[entry] >= wxDisplay::GetCount() )
        return wxRect();
    return wxDisplay(m_displays[entry]).GetGeometry();
}

void MainFrame::LoadResolutionsKeepingSize()
{
    const wxString chosen = m_choiceResolution->GetStringSelection();
    LoadResolutions();
    if ( !chosen.empty() )
        m_choiceResolution->SetStringSelection(chosen);
}

void MainFrame::OnLink(wxHyperlinkEvent& event)
{
    // The page opens in a window of its own, which this one would otherwise
    // keep covering. Dropped first, so that the page's window, which maps
    // later, ends up above.
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
    const wxString url = event.GetURL();
    if ( wxLaunchDefaultBrowser(url) )
        return;

    // The toolkit has logged the failure with the address.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    ShowAddress(this, url);
}

void MainFrame::LoadSettings()
{
    const GameChoices defaults = DefaultChoices();
    const GameChoices stored = ReadPreferences();

    // A monitor unplugged since the last run leaves an index past the list.
    m_choiceDevice->SetSelection(EntryOrDefault(
        stored.device, m_choiceDevice->GetCount(), defaults.device));
    LoadResolutions();
    for ( unsigned i = 0; i < m_choiceResolution->GetCount(); ++i )
    {
        if ( m_choiceResolution->GetString(i) == stored.resolution )
        {
            m_choiceResolution->SetSelection(static_cast<int>(i));
            break;
        }
    }

    m_checkFullscreen->SetValue(stored.fullscreen);

    // An unknown preset would otherwise be stored back as -1.
    m_choiceQuality->SetSelection(EntryOrDefault(
        stored.quality, m_choiceQuality->GetCount(), defaults.quality));
}

void MainFrame::SaveSettings()
{
    StoreTelling(this, Choices());
}

void MainFrame::ResetSettings()
{
    const GameChoices defaults = DefaultChoices();
    m_choiceDevice->SetSelection(defaults.device);
    LoadResolutions();
    m_choiceResolution->SetStringSelection(defaults.resolution);
    m_choiceQuality->SetSelection(defaults.quality);
    m_checkFullscreen->SetValue(defaults.fullscreen);
}

GameChoices MainFrame::Choices() const
{
    GameChoices choices;
    choices.device = m_choiceDevice->GetSelection();
    choices.resolution = m_choiceResolution->GetStringSelection();
    choices.fullscreen = m_checkFullscreen->GetValue();
    choices.quality = m_choiceQuality->GetSelection();
    return choices;
}

void MainFrame::LoadMonitors()
{
    m_choiceDevice->Clear();
    wxArrayString ids;
    for ( unsigned i = 0; i < wxDisplay::GetCount(); ++i )
        ids.Add(MonitorId(i));
    // Numbered as the game, which starts afresh, numbers them.
    const MonitorOrder order = PlatformMonitorOrder();
    m_displays = InStartOrder(ids, order.names);
    m_monitorIds.clear();
    m_monitorOn.clear();
    for ( size_t entry = 0; entry < m_displays.size(); ++entry )
    {
        const unsigned display = m_displays[entry];
        m_choiceDevice->Append(wxString::Format(_("Monitor %d"), static_cast<int>(entry) + 1));
        m_monitorIds.Add(ids[display]);
        m_monitorOn.push_back(!order.known || order.names.Index(ids[display]) != wxNOT_FOUND);
    }
}

void MainFrame::LoadResolutions()
{
    m_choiceResolution->Clear();

    const unsigned count = wxDisplay::GetCount();
    if ( count == 0 )
        return;

    // The monitor list follows the displays once GDK has told of a change;
    // until then an entry may name a display that no longer exists.
    const int selected = m_choiceDevice->GetSelection();
    const unsigned index =
        selected >= 0 && static_cast<size_t>(selected) < m_displays.size() &&
                m_displays[selected] < count
            ? m_displays[selected]
            : 0;

    const wxArrayString texts = MonitorResolutions(index);
    if ( texts.empty() )
        return;

    m_choiceResolution->Append(texts);
    m_choiceResolution->SetSelection(0);
}
