#include "MainFrame.h"

#if !defined(__WINDOWS__) && !defined(__APPLE__)
#include <sys/utsname.h>
#endif

#include <iostream>
#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "left_2x_png.h"
#include "left_png.h"
#include "links.h"

// Last: the X headers define macros (None, Status, Bool) that clash with
// names in the toolkit's headers.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/Xrandr.h>

namespace
{

const wxString PreferencesFile = "preferences.ini";

// The quality list's entries, and the name the game receives for each.
struct QualityPreset
{
    const char* label;
    const char* game;
};
const QualityPreset QualityPresets[] = {
    {"Low / Fast", "Low"},
    {"Medium", "Medium"},
    {"High Quality", "High"},
};

// The choices of a first start, and what "Reset Settings" puts back.
GameChoices DefaultChoices()
{
    GameChoices choices;
    choices.device = 0;
    choices.resolution = "1920x1080";
    choices.fullscreen = true;
    choices.quality = 1;
    return choices;
}

// The toolkit's config parser asserts on lines it copes with all the same (a
// key that is empty, a group header given twice); a hand-edited file must not
// stop the launcher in an assertion dialog while it is parsed. Only parsing:
// everything else runs with the toolkit's checks in place.
class ParserAssertionsOff
{
public:
    ParserAssertionsOff() : m_handler(wxSetAssertHandler(nullptr)) {}
    ~ParserAssertionsOff() { wxSetAssertHandler(m_handler); }

    ParserAssertionsOff(const ParserAssertionsOff&) = delete;
    ParserAssertionsOff& operator=(const ParserAssertionsOff&) = delete;

private:
    const wxAssertHandler_t m_handler;
};

// The toolkit's config of this application: "~/.galvorance_launcher" over
// "/etc/galvorance_launcher.conf", or only the per-user file.
std::unique_ptr<wxFileConfig> NewUserConfig(
    long style = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE)
{
    const ParserAssertionsOff quiet;
    return std::make_unique<wxFileConfig>("galvorance_launcher", wxEmptyString,
                                          wxEmptyString, wxEmptyString, style,
                                          wxConvAuto());
}

std::unique_ptr<wxFileConfig> NewStreamConfig(wxInputStream& stream)
{
    const ParserAssertionsOff quiet;
    return std::make_unique<wxFileConfig>(stream, wxConvAuto());
}

bool HoldsChoices(const wxFileConfig& config)
{
    return config.HasEntry("device") || config.HasEntry("resolution") ||
           config.HasEntry("fullscreen") || config.HasEntry("quality");
}

// Writes the four choices to the preferences file. The writer is the
// toolkit's per-user config, so when the file cannot be written its unsaved
// lines reach "~/.galvorance_launcher" as it is destroyed. keepUserChoices
// spares choices already saved there, which first-start defaults must not
// replace.
void StorePreferences(const GameChoices& choices, bool keepUserChoices = false)
{
    const std::unique_ptr<wxFileConfig> writer = NewUserConfig();
    writer->Write("device", static_cast<long>(choices.device));
    writer->Write("resolution", choices.resolution);
    writer->Write("fullscreen", choices.fullscreen ? 1L : 0L);
    writer->Write("quality", static_cast<long>(choices.quality));

    wxFileOutputStream stream(PreferencesFile);
    // Saving into a stream that failed to open trips a toolkit assertion.
    if ( stream.IsOk() )
    {
        writer->Save(stream, wxConvAuto());
        return;
    }
    wxLogError("Error saving user configuration data.");
    if ( keepUserChoices && HoldsChoices(*NewUserConfig(wxCONFIG_USE_LOCAL_FILE)) )
        writer->DisableAutoSave();
}

// An integer as the preferences file stores it.
wxString Text(long value)
{
    return wxString::Format("%ld", value);
}

// An index into a list of count entries, or fallback when it names none.
int EntryOrDefault(long index, unsigned count, long fallback)
{
    return index >= 0 && index < static_cast<long>(count)
               ? static_cast<int>(index)
               : static_cast<int>(fallback);
}

// The label goes into the grid before its control exists: a screen reader
// takes a text as the label of the control created right after it. The
// mnemonic link makes the relation explicit.
wxStaticText* AddLabel(wxFlexGridSizer* grid, wxWindow* parent,
                       const wxString& label)
{
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    grid->Add(text, 0, wxALIGN_CENTRE_VERTICAL, 0);
    return text;
}

void AddOption(wxFlexGridSizer* grid, wxStaticText* label, wxWindow* control)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()),
                                  control->GetHandle());
    grid->Add(control, 0, 0, 0);
}

// A control that speaks for itself, with an empty cell to its left.
void AddUnlabelled(wxFlexGridSizer* grid, wxWindow* control)
{
    grid->Add(0, 0);
    grid->Add(control, 0, 0, 0);
}

// The theme's link colours are meant for the theme's own background, not for
// the window's fixed light one; under a dark theme they become unreadable.
// The native link ignores SetNormalColour and friends, but its text follows
// a style sheet of its own.
void UseLinkColours(wxHyperlinkCtrl* link, const char* normal,
                    const char* hover, const char* visited)
{
    GtkWidget* text = gtk_bin_get_child(GTK_BIN(link->GetHandle()));
    if ( !text )
        return;
    const wxString css = wxString::Format(
        "button:link > label { color: %s; }"
        " button:visited > label { color: %s; }"
        " button:link:hover > label, button:visited:hover > label"
        " { color: %s; }",
        normal, visited, hover);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(text),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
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

// The GDK monitor behind the toolkit's display index: the monitor of the same
// index when its geometry agrees, else the first one of that geometry.
GdkMonitor* MonitorAt(GdkDisplay* display, unsigned index, const wxRect& geometry)
{
    const auto at = [&geometry](GdkMonitor* monitor) {
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        return wxRect(area.x, area.y, area.width, area.height) == geometry;
    };
    const int count = gdk_display_get_n_monitors(display);
    if ( static_cast<int>(index) < count )
    {
        GdkMonitor* monitor = gdk_display_get_monitor(display, static_cast<int>(index));
        if ( monitor && at(monitor) )
            return monitor;
    }
    for ( int i = 0; i < count; ++i )
    {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if ( monitor && at(monitor) )
            return monitor;
    }
    return nullptr;
}

// The modes of the RandR output behind a monitor, in the output's own order
// (the preferred mode first) and in device pixels, as the player sees them:
// a monitor turned a quarter offers each mode with width and height swapped.
// Empty where RandR cannot answer: no X11 display, no RandR 1.3, no output
// behind the monitor, or an output without modes.
wxArrayVideoModes OutputModes(unsigned index, const wxRect& geometry)
{
    wxArrayVideoModes modes;
    GdkDisplay* display = gdk_display_get_default();
    if ( !display || !GDK_IS_X11_DISPLAY(display) )
        return modes;
    GdkMonitor* monitor = MonitorAt(display, index, geometry);
    const RROutput output = monitor ? gdk_x11_monitor_get_output(monitor) : None;
    if ( output == None )
        return modes;

    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if ( !XRRQueryExtension(xdisplay, &event, &error) ||
         !XRRQueryVersion(xdisplay, &major, &minor) ||
         major < 1 || (major == 1 && minor < 3) )
        return modes;

    // An output or CRTC gone since GDK last looked answers with an X error,
    // which would otherwise end the program.
    gdk_x11_display_error_trap_push(display);
    // The current state only: probing the outputs again can take long.
    XRRScreenResources* screen =
        XRRGetScreenResourcesCurrent(xdisplay, DefaultRootWindow(xdisplay));
    XRROutputInfo* info = screen ? XRRGetOutputInfo(xdisplay, screen, output)
                                 : nullptr;
    bool quarterTurn = false;
    if ( info && info->crtc != None )
    {
        if ( XRRCrtcInfo* crtc = XRRGetCrtcInfo(xdisplay, screen, info->crtc) )
        {
            quarterTurn = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            XRRFreeCrtcInfo(crtc);
        }
    }
    for ( int i = 0; info && i < info->nmode; ++i )
    {
        for ( int j = 0; j < screen->nmode; ++j )
        {
            const XRRModeInfo& mode = screen->modes[j];
            if ( mode.id != info->modes[i] )
                continue;
            const int width = static_cast<int>(mode.width);
            const int height = static_cast<int>(mode.height);
            modes.Add(quarterTurn ? wxVideoMode(height, width)
                                  : wxVideoMode(width, height));
            break;
        }
    }
    if ( info )
        XRRFreeOutputInfo(info);
    if ( screen )
        XRRFreeScreenResources(screen);
    gdk_x11_display_error_trap_pop_ignored(display);
    return modes;
}

void MonitorsChanged(GdkScreen* WXUNUSED(screen), gpointer frame)
{
    static_cast<MainFrame*>(frame)->OnMonitorsChanged();
}

// The banner as drawn for 100 % and for 200 %. Only the drawing a window
// shows is decoded, so a desktop at 100 % never pays for the large one. At
// any other scale it is scaled from the nearest drawing, so that the window
// keeps its layout.
class BannerBundle : public wxBitmapBundleImpl
{
public:
    // Decodes the drawing for the given scale; false when it cannot be.
    bool Prepare(double scale) { return Drawn(Nearest(Size(0) * scale)).IsOk(); }

    wxSize GetDefaultSize() const override { return Size(0); }

    wxSize GetPreferredBitmapSizeAtScale(double scale) const override
    {
        return Size(0) * scale;
    }

    // Never an invalid bitmap, which the toolkit would assert on: one
    // drawing at least was decoded by Prepare.
    wxBitmap GetBitmap(const wxSize& size) override
    {
        const size_t nearest = Nearest(size);
        if ( size == Size(nearest) && Drawn(nearest).IsOk() )
            return Drawn(nearest);
        if ( !m_scaled.IsOk() || m_scaled.GetSize() != size )
        {
            const wxBitmap& from = Drawn(nearest).IsOk() ? Drawn(nearest)
                                                         : Drawn(1 - nearest);
            m_scaled = wxBitmap(from.ConvertToImage().Scale(
                size.x, size.y, wxIMAGE_QUALITY_HIGH));
            m_scaled.SetScaleFactor(double(size.y) / Size(0).y);
        }
        return m_scaled;
    }

private:
    static constexpr size_t Count = 2;

    static wxSize Size(size_t i) { return wxSize(240, 480) * int(i + 1); }
    static size_t Nearest(const wxSize& size) { return size.y > Size(0).y ? 1 : 0; }

    // A failed decoding is not tried again: the bytes stay the same.
    const wxBitmap& Drawn(size_t i)
    {
        if ( !m_tried[i] )
        {
            m_tried[i] = true;
            m_drawn[i] = i == 0 ? wxBITMAP_PNG_FROM_DATA(left)
                                : wxBITMAP_PNG_FROM_DATA(left_2x);
            // The toolkit draws a bitmap at its own scale factor, and one
            // that differs would be copied at every redraw.
            if ( m_drawn[i].IsOk() )
                m_drawn[i].SetScaleFactor(double(i + 1));
        }
        return m_drawn[i];
    }

    wxBitmap m_drawn[Count];
    bool m_tried[Count] = {};
    wxBitmap m_scaled;
};

// The banner for a window at the given scale; empty when it cannot be decoded.
wxBitmapBundle Banner(double scale)
{
    auto* banner = new BannerBundle;
    if ( !banner->Prepare(scale) )
    {
        banner->DecRef();
        return wxBitmapBundle();
    }
    return wxBitmapBundle::FromImpl(banner);
}

// False when the system could not create the game's process.
bool StartGame(const wxArrayString& arguments)
{
    std::vector<const wchar_t*> argv;
    for ( const wxString& argument : arguments )
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);

    // Lines still buffered would otherwise follow the game's own output.
    std::cout.flush();
    return wxExecute(argv.data(), wxEXEC_ASYNC) != 0;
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
    : wxFrame(nullptr, wxID_ANY, "Galvorance Game Launcher 1.0.1",
              wxDefaultPosition, wxSize(520, 520),
              wxCAPTION | wxCLIP_CHILDREN | wxSTAY_ON_TOP | wxCLOSE_BOX |
                  wxSYSTEM_MENU,
              "frame")
{
}

MainFrame::~MainFrame()
{
    GdkScreen* screen = gdk_screen_get_default();
    if ( screen && m_monitorsChangedHandler != 0 )
        g_signal_handler_disconnect(screen, m_monitorsChangedHandler);
}

void MainFrame::Initialize()
{
    const wxOperatingSystemId family = OperatingSystemFamily();
    if ( family != wxOS_MAC_OSX_DARWIN )
        SetBackgroundColour(wxColour("#ffe8c0"));
    SetForegroundColour(wxColour("#000000"));

    const wxFont titleFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                           wxFONTWEIGHT_BOLD, false, wxEmptyString,
                           wxFONTENCODING_DEFAULT);
    const wxBitmapBundle banner = Banner(GetDPIScaleFactor());

    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(new wxStaticBitmap(this, wxID_ANY, banner), 0, wxALL, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(column, 1, wxALL, 10);

    auto* heading = new wxStaticText(this, wxID_ANY, "Graphic Options");
    heading->SetFont(titleFont);
    column->Add(heading, 0, 0, 0);

    auto* grid = new wxFlexGridSizer(2, 10, 10);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);

    wxStaticText* label = AddLabel(grid, this, "Monitor:");
    m_choiceDevice = new wxChoice(this, ID_CHOICE_DEVICE, wxDefaultPosition,
                                  wxSize(200, -1));
    LoadMonitors();
    AddOption(grid, label, m_choiceDevice);

    label = AddLabel(grid, this, "Resolution:");
    m_choiceResolution = new wxChoice(this, wxID_ANY, wxDefaultPosition,
                                      wxSize(200, -1));
    AddOption(grid, label, m_choiceResolution);

    m_checkFullscreen = new wxCheckBox(this, wxID_ANY, "Fullscreen Mode");
    AddUnlabelled(grid, m_checkFullscreen);

    label = AddLabel(grid, this, "Quality Preset:");
    m_choiceQuality = new wxChoice(this, wxID_ANY, wxDefaultPosition,
                                   wxSize(200, -1));
    for ( const QualityPreset& preset : QualityPresets )
        m_choiceQuality->Append(preset.label);
    AddOption(grid, label, m_choiceQuality);

    AddUnlabelled(grid, NewLink(this, family, "Visit our discord server",
                                GALVORANCE_COMMUNITY_URL));
    AddUnlabelled(grid, NewLink(this, family, "See Online Scoreboard",
                                "https://" GALVORANCE_SCOREBOARD_HOST
                                "/cloud/scoreboard.php?initial"));
    AddUnlabelled(grid, NewLink(this, family, "Galvorance website",
                                GALVORANCE_WEBSITE_URL));

    if ( !m_executableDir.empty() )
    {
        column->Add(new wxStaticText(this, wxID_ANY,
                        "To enable gamepad support, please use this command:"),
                    0, wxEXPAND, 20);
        auto* command = new wxTextCtrl(this, wxID_ANY,
                            "snap connect galvorance-overglinted:joystick");
        wxFont font = command->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        command->SetFont(font);
        column->Add(command, 0, wxEXPAND, 20);
        column->AddSpacer(80);
    }
    else
    {
        column->AddSpacer(120);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonPlay = new wxButton(this, ID_BUTTON_PLAY, "Start Game");
    buttons->Add(m_buttonPlay, 0, 0, 0);
    buttons->AddSpacer(5);
    buttons->Add(new wxButton(this, ID_BUTTON_RESET, "Reset Settings"), 0, 0, 0);
    buttons->AddSpacer(5);
    buttons->Add(new wxButton(this, ID_BUTTON_EXIT, "Exit"), 0, 0, 0);
    column->Add(buttons, 0, wxALL, 10);

    Centre(wxBOTH);
    SetSizerAndFit(mainSizer, true);

    if ( GdkScreen* screen = gdk_screen_get_default() )
        m_monitorsChangedHandler = g_signal_connect(
            screen, "monitors-changed", G_CALLBACK(MonitorsChanged), this);
}

void MainFrame::OnButtonPlay(wxCommandEvent& WXUNUSED(event))
{
    m_buttonPlay->Disable();
    const GameChoices choices = Choices();
    SaveSettings(choices);

    const wxOperatingSystemId family = OperatingSystemFamily();
    GameCommand command;
    if ( !BuildGameCommand(family, m_executableDir, choices, command) )
    {
        CloseAndWakeUp();
        // A window waiting for deletion is refused as a parent.
        wxMessageBox("This operating system is not compatible with the game!");
        return;
    }

    // The system only tells the game's process that it cannot run the file,
    // so look before starting it; the player can then put the game in place
    // and press again.
    const wxString problem = WhyGameCannotStart(family, command.game);
    if ( !problem.empty() )
    {
        ReportGameNotStarted(wxString::Format(
            "The game cannot be started: %s %s.", command.game, problem));
        return;
    }

    wxLogMessage("CMD: %s", command.text);
    if ( !StartGame(command.arguments) )
    {
        ReportGameNotStarted(wxString::Format(
            "The game cannot be started: the system could not create a "
            "process for %s.", command.game));
        return;
    }
    // Closed only once the game runs, so that a failed start leaves a window
    // to report it in. Destruction waits for the next idle time anyway.
    CloseAndWakeUp();
}

void MainFrame::ReportGameNotStarted(const wxString& text)
{
    wxLogError("%s", text);
    wxMessageBox(text, "Start Game", wxOK | wxICON_ERROR | wxCENTRE, this);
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
    // Refilling a list takes the keyboard focus away from it; the toolkit
    // does not always know where the focus is, GTK does.
    GtkWindow* const window = GTK_WINDOW(GetHandle());
    GtkWidget* const focused = gtk_window_get_focus(window);
    if ( focused )
        g_object_ref(focused);

    const int device = m_choiceDevice->GetSelection();
    // The toolkit keeps what it has learnt of the displays until told.
    wxDisplay::InvalidateCache();
    LoadMonitors();
    // Before the stored choices are loaded there is nothing to keep.
    if ( device != wxNOT_FOUND )
    {
        if ( !m_choiceDevice->IsEmpty() )
            m_choiceDevice->SetSelection(
                EntryOrDefault(device, m_choiceDevice->GetCount(),
                               DefaultChoices().device));
        LoadResolutionsKeepingSize();
    }

    if ( focused )
    {
        if ( gtk_window_get_focus(window) != focused &&
             gtk_widget_get_toplevel(focused) == GTK_WIDGET(window) )
            gtk_widget_grab_focus(focused);
        g_object_unref(focused);
    }
}

void MainFrame::OnChooseDevice(wxCommandEvent& WXUNUSED(event))
{
    LoadResolutionsKeepingSize();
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
    ShowAddress(url);
}

// The address in a read-only field, so that the player can copy it into a
// browser of their own.
void MainFrame::ShowAddress(const wxString& url)
{
    wxDialog dialog(this, wxID_ANY, "Open the page");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY,
                   "No web browser could be started. The page's address:"),
               0, wxALL, 10);
    auto* address = new wxTextCtrl(&dialog, wxID_ANY, url, wxDefaultPosition,
                                   wxDefaultSize, wxTE_READONLY);
    address->SetInitialSize(
        address->GetSizeFromTextSize(address->GetTextExtent(url)));
    sizer->Add(address, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(dialog.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(sizer);
    dialog.Centre();
    // Selected, so that a copy takes the whole address at once.
    address->SetFocus();
    address->SelectAll();
    dialog.ShowModal();
}

void MainFrame::LoadSettings()
{
    const GameChoices defaults = DefaultChoices();
    if ( !wxFile::Exists(PreferencesFile) )
    {
        wxLogMessage("Preferences file not found, creating a new one.");
        StorePreferences(defaults, /* keepUserChoices */ true);
    }

    wxFileInputStream file(PreferencesFile);
    // Where "preferences.ini" cannot be read (a game folder the player may
    // not write to), the saves went to the per-user file. Reading a stream
    // that failed to open would trip a toolkit assertion.
    const std::unique_ptr<wxFileConfig> reader =
        file.IsOk() ? NewStreamConfig(file) : NewUserConfig();

    // The log shows the stored texts as they are, a missing key as the text
    // a first start stores.
    const wxString resolution = reader->Read("resolution", defaults.resolution);
    wxLogMessage("Device     : %s", reader->Read("device", Text(defaults.device)));
    wxLogMessage("Resolution : %s", resolution);
    wxLogMessage("fullscreen : %s",
                 reader->Read("fullscreen", Text(defaults.fullscreen ? 1 : 0)));
    wxLogMessage("quality    : %s", reader->Read("quality", Text(defaults.quality)));

    // A monitor unplugged since the last run leaves an index past the list.
    m_choiceDevice->SetSelection(
        EntryOrDefault(reader->ReadLong("device", defaults.device),
                       m_choiceDevice->GetCount(), defaults.device));
    LoadResolutions();
    for ( unsigned i = 0; i < m_choiceResolution->GetCount(); ++i )
    {
        if ( m_choiceResolution->GetString(i) == resolution )
        {
            m_choiceResolution->SetSelection(static_cast<int>(i));
            break;
        }
    }

    // Only a stored 1 checks the box: a file without the key (an empty one)
    // leaves it unchecked, although the log line above shows the default "1".
    m_checkFullscreen->SetValue(reader->ReadLong("fullscreen", 0) == 1);

    // An unknown preset would otherwise be stored back as -1.
    m_choiceQuality->SetSelection(
        EntryOrDefault(reader->ReadLong("quality", defaults.quality),
                       m_choiceQuality->GetCount(), defaults.quality));
}

void MainFrame::SaveSettings()
{
    SaveSettings(Choices());
}

void MainFrame::SaveSettings(const GameChoices& choices)
{
    StorePreferences(choices);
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
    for ( unsigned i = 0; i < wxDisplay::GetCount(); ++i )
        m_choiceDevice->Append(wxString::Format("Monitor %d", i + 1));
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
        selected >= 0 && static_cast<unsigned>(selected) < count
            ? static_cast<unsigned>(selected)
            : 0;

    const wxDisplay display(index);
    const wxRect geometry = display.GetGeometry();
    // The toolkit reports only the current size, in logical pixels; RandR
    // knows every mode of the monitor, in device pixels.
    wxArrayVideoModes modes = OutputModes(index, geometry);
    double scale = 1.0;
    if ( modes.empty() )
    {
        modes = display.GetModes(wxDefaultVideoMode);
        scale = display.GetScaleFactor();
    }
    // Some backends list no mode at all; the monitor's current size is then
    // the one mode it certainly offers.
    if ( modes.empty() )
        modes.Add(wxVideoMode(geometry.width, geometry.height));

    const wxArrayString texts = ResolutionTexts(modes, scale);
    if ( texts.empty() )
        return;

    m_choiceResolution->Append(texts);
    m_choiceResolution->SetSelection(0);
}

wxOperatingSystemId OperatingSystemFamily()
{
#if defined(__WINDOWS__)
    return wxOS_WINDOWS_NT;
#elif defined(__APPLE__)
    return wxOS_MAC_OSX_DARWIN;
#else
    // Asked of the kernel directly: the toolkit's own query starts child
    // processes found through PATH, which is slow and can fail.
    static const wxOperatingSystemId family = [] {
        utsname name;
        if ( uname(&name) != 0 )
            return wxOS_UNKNOWN;
        return KernelFamily(wxString(name.sysname));
    }();
    return family;
#endif
}

wxOperatingSystemId KernelFamily(const wxString& kernel)
{
    // The toolkit's own table knows no "Darwin".
    static const struct
    {
        const char* name;
        wxOperatingSystemId family;
    } kernels[] = {
        {"Linux", wxOS_UNIX_LINUX},
        {"Darwin", wxOS_MAC_OSX_DARWIN},
    };
    for ( const auto& known : kernels )
    {
        if ( kernel.IsSameAs(known.name, false) )
            return known.family;
    }
    return wxOS_UNKNOWN;
}

wxArrayString ResolutionTexts(const wxArrayVideoModes& modes, double scale)
{
    wxArrayString texts;
    for ( size_t i = 0; i < modes.GetCount(); ++i )
    {
        const wxVideoMode& mode = modes[i];
        if ( mode.GetWidth() <= 0 || mode.GetHeight() <= 0 )
            continue;
        const wxString text =
            wxString::Format("%dx%d", wxRound(mode.GetWidth() * scale),
                             wxRound(mode.GetHeight() * scale));
        if ( texts.Index(text, true) == wxNOT_FOUND )
            texts.Add(text);
    }
    return texts;
}

bool BuildGameCommand(wxOperatingSystemId family, const wxString& gameDir,
                      const GameChoices& choices, GameCommand& command)
{
    wxArrayString program;
    switch ( family )
    {
        case wxOS_MAC_OSX_DARWIN:
            command.game = "./Galvorance.app";
            program.Add("open");
            program.Add(command.game);
            program.Add("--args");
            break;
        case wxOS_WINDOWS_9X:
        case wxOS_WINDOWS_NT:
            command.game = "Galvorance.exe";
            program.Add(command.game);
            break;
        case wxOS_UNIX_LINUX:
            command.game = gameDir.empty() ? wxString("./Galvorance.x86_64")
                                           : gameDir + "/Galvorance.x86_64";
            program.Add(command.game);
            break;
        default:
            return false;
    }

    wxStringTokenizer size(choices.resolution, "x");
    const wxString width = size.GetNextToken();
    const wxString height = size.GetNextToken();

    // A preset outside the list starts the game at the lowest quality.
    const bool known = choices.quality >= 0 &&
                       choices.quality < static_cast<int>(WXSIZEOF(QualityPresets));
    const char* const quality = QualityPresets[known ? choices.quality : 0].game;

    const std::pair<wxString, wxString> options[] = {
        {"-screen-fullscreen", choices.fullscreen ? "1" : "0"},
        {"-screen-width", width},
        {"-screen-height", height},
        {"-screen-quality", quality},
        {"-monitor", wxString::Format("%d", choices.device + 1)},
    };

    // The program's words stay whole, whatever the game directory holds.
    command.text = wxJoin(program, ' ', '\0');
    command.arguments = program;
    for ( const auto& option : options )
    {
        command.text << ' ' << option.first << ' ' << option.second;
        command.arguments.Add(option.first);
        // With no resolution selected the size options go without a value.
        if ( !option.second.empty() )
            command.arguments.Add(option.second);
    }
    return true;
}

wxString WhyGameCannotStart(wxOperatingSystemId family, const wxString& game)
{
    // Symbolic links are followed, as the system does when it starts the game.
    if ( !wxFileName::Exists(game, wxFILE_EXISTS_ANY & ~wxFILE_EXISTS_SYMLINK) )
        return "was not found";
    if ( family == wxOS_MAC_OSX_DARWIN )
        return wxFileName::DirExists(game) ? "" : "is not an application bundle";
    if ( !wxFileName::FileExists(game) )
        return "is not a file";
    if ( family == wxOS_UNIX_LINUX && !wxFileName::IsFileExecutable(game) )
        return "is not executable";
    return wxEmptyString;
}
