#include "MainFrame.h"

#include <sys/utsname.h>

#include <iostream>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/sstream.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "left_2x_png.h"
#include "left_png.h"
#include "links.h"

namespace
{

const wxString PreferencesFile = "preferences.ini";
const wxString DefaultResolution = "1920x1080";
const long DefaultDevice = 0;
const long DefaultQuality = 1;

// The toolkit's config parser asserts on lines it copes with all the same (a
// key that is empty, a group header given twice); a hand-edited file must not
// stop the launcher in an assertion dialog while it is read.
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

// Writes the four choices to the preferences file. The writer is the
// toolkit's per-user config, so when the file cannot be written its unsaved
// lines reach "~/.galvorance_launcher" as it is destroyed.
void StorePreferences(const wxString& device, const wxString& resolution,
                      const wxString& fullscreen, const wxString& quality)
{
    // The per-user and system-wide files are parsed here.
    const ParserAssertionsOff quiet;
    wxFileConfig writer("galvorance_launcher", wxEmptyString, wxEmptyString,
                        wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                        wxConvAuto());
    writer.Write("device", device);
    writer.Write("resolution", resolution);
    writer.Write("fullscreen", fullscreen);
    writer.Write("quality", quality);

    wxFileOutputStream stream(PreferencesFile);
    // Saving into a stream that failed to open trips a toolkit assertion.
    if ( stream.IsOk() )
        writer.Save(stream, wxConvAuto());
    else
        wxLogError("Error saving user configuration data.");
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

void StartGame(const wxArrayString& arguments)
{
    std::vector<const wchar_t*> argv;
    for ( const wxString& argument : arguments )
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);

    // Lines still buffered would otherwise follow the game's own output.
    std::cout.flush();
    wxExecute(argv.data(), wxEXEC_ASYNC);
}

} // anonymous namespace

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_BUTTON(ID_BUTTON_PLAY, MainFrame::OnButtonPlay)
    EVT_BUTTON(ID_BUTTON_RESET, MainFrame::OnButtonReset)
    EVT_BUTTON(ID_BUTTON_EXIT, MainFrame::OnButtonExit)
    EVT_CHOICE(ID_CHOICE_DEVICE, MainFrame::OnChooseDevice)
wxEND_EVENT_TABLE()

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Galvorance Game Launcher 1.0.1",
              wxDefaultPosition, wxSize(520, 520),
              wxCAPTION | wxCLIP_CHILDREN | wxSTAY_ON_TOP | wxCLOSE_BOX |
                  wxSYSTEM_MENU,
              "frame")
{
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
    for ( unsigned i = 0; i < wxDisplay::GetCount(); ++i )
        m_choiceDevice->Append(wxString::Format("Monitor %d", i + 1));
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
    m_choiceQuality->Append("Low / Fast");
    m_choiceQuality->Append("Medium");
    m_choiceQuality->Append("High Quality");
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
}

void MainFrame::OnButtonPlay(wxCommandEvent& WXUNUSED(event))
{
    m_buttonPlay->Disable();
    SaveSettings();
    // Destruction is deferred to the next idle time, so the controls are
    // still there to be read below.
    CloseAndWakeUp();

    GameChoices choices;
    choices.resolution = m_choiceResolution->GetStringSelection();
    choices.quality = m_choiceQuality->GetSelection();
    choices.device = m_choiceDevice->GetSelection();
    choices.fullscreen = m_checkFullscreen->GetValue();

    GameCommand command;
    if ( !BuildGameCommand(OperatingSystemFamily(), m_executableDir, choices,
                           command) )
    {
        // A window waiting for deletion is refused as a parent.
        wxMessageBox("This operating system is not compatible with the game!");
        return;
    }

    wxLogMessage("CMD: %s", command.text);
    StartGame(command.arguments);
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

void MainFrame::OnChooseDevice(wxCommandEvent& WXUNUSED(event))
{
    const wxString chosen = m_choiceResolution->GetStringSelection();
    LoadResolutions();
    if ( !chosen.empty() )
        m_choiceResolution->SetStringSelection(chosen);
}

void MainFrame::LoadSettings()
{
    if ( !wxFile::Exists(PreferencesFile) )
    {
        wxLogMessage("Preferences file not found, creating a new one.");
        StorePreferences("0", DefaultResolution, "1", "1");
    }

    wxFileInputStream file(PreferencesFile);
    // Reading a stream that failed to open trips a toolkit assertion; an
    // empty one leaves every key at its default.
    wxStringInputStream nothing(wxEmptyString);
    const ParserAssertionsOff quiet;
    wxFileConfig reader(file.IsOk() ? static_cast<wxInputStream&>(file)
                                    : nothing,
                        wxConvAuto());

    const wxString resolution = reader.Read("resolution", DefaultResolution);
    wxLogMessage("Device     : %s", reader.Read("device", "0"));
    wxLogMessage("Resolution : %s", resolution);
    wxLogMessage("fullscreen : %s", reader.Read("fullscreen", "1"));
    wxLogMessage("quality    : %s", reader.Read("quality", "1"));

    // A monitor unplugged since the last run leaves an index past the list.
    m_choiceDevice->SetSelection(
        EntryOrDefault(reader.ReadLong("device", DefaultDevice),
                       m_choiceDevice->GetCount(), DefaultDevice));
    LoadResolutions();
    for ( unsigned i = 0; i < m_choiceResolution->GetCount(); ++i )
    {
        if ( m_choiceResolution->GetString(i) == resolution )
        {
            m_choiceResolution->SetSelection(static_cast<int>(i));
            break;
        }
    }

    m_checkFullscreen->SetValue(reader.ReadLong("fullscreen", 0) == 1);

    // An unknown preset would otherwise be stored back as -1.
    m_choiceQuality->SetSelection(
        EntryOrDefault(reader.ReadLong("quality", DefaultQuality),
                       m_choiceQuality->GetCount(), DefaultQuality));
}

void MainFrame::SaveSettings()
{
    StorePreferences(wxString::Format("%d", m_choiceDevice->GetSelection()),
                     m_choiceResolution->GetStringSelection(),
                     m_checkFullscreen->GetValue() ? "1" : "0",
                     wxString::Format("%d", m_choiceQuality->GetSelection()));
}

void MainFrame::ResetSettings()
{
    m_choiceDevice->SetSelection(DefaultDevice);
    LoadResolutions();
    m_choiceResolution->SetStringSelection(DefaultResolution);
    m_choiceQuality->SetSelection(DefaultQuality);
    m_checkFullscreen->SetValue(true);
}

void MainFrame::LoadResolutions()
{
    m_choiceResolution->Clear();

    const unsigned count = wxDisplay::GetCount();
    if ( count == 0 )
        return;

    // The monitor list is filled once; a monitor unplugged since then would
    // name a display that no longer exists.
    const int selected = m_choiceDevice->GetSelection();
    const unsigned index =
        selected >= 0 && static_cast<unsigned>(selected) < count
            ? static_cast<unsigned>(selected)
            : 0;

    const wxDisplay display(index);
    wxArrayVideoModes modes = display.GetModes(wxDefaultVideoMode);
    // Some backends list no mode at all; the monitor's current size is then
    // the one mode it certainly offers.
    if ( modes.empty() )
    {
        const wxRect geometry = display.GetGeometry();
        modes.Add(wxVideoMode(geometry.width, geometry.height));
    }

    const wxArrayString texts = ResolutionTexts(modes, display.GetScaleFactor());
    if ( texts.empty() )
        return;

    m_choiceResolution->Append(texts);
    m_choiceResolution->SetSelection(0);
}

wxOperatingSystemId OperatingSystemFamily()
{
    // Asked of the kernel directly: the toolkit's own query starts child
    // processes found through PATH, which is slow and can fail.
    static const wxOperatingSystemId family = [] {
        utsname name;
        if ( uname(&name) != 0 )
            return wxOS_UNKNOWN;
        return wxPlatformInfo::GetOperatingSystemId(wxString(name.sysname));
    }();
    return family;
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
            program.Add("open");
            program.Add("./Galvorance.app");
            program.Add("--args");
            break;
        case wxOS_WINDOWS_9X:
        case wxOS_WINDOWS_NT:
            program.Add("Galvorance.exe");
            break;
        case wxOS_UNIX_LINUX:
            program.Add(gameDir.empty() ? wxString("./Galvorance.x86_64")
                                        : gameDir + "/Galvorance.x86_64");
            break;
        default:
            return false;
    }

    wxStringTokenizer size(choices.resolution, "x");
    const wxString width = size.GetNextToken();
    const wxString height = size.GetNextToken();

    wxString quality = "Low";
    if ( choices.quality == 1 )
        quality = "Medium";
    else if ( choices.quality == 2 )
        quality = "High";

    const wxString options = wxString::Format(
        "-screen-fullscreen %d -screen-width %s -screen-height %s "
        "-screen-quality %s -monitor %d",
        choices.fullscreen ? 1 : 0, width, height, quality, choices.device + 1);

    command.text = wxJoin(program, ' ', '\0') + " " + options;
    // The program words stay whole, whatever the game directory holds; the
    // options split as the toolkit splits a command line.
    command.arguments = program;
    for ( const wxString& option :
          wxCmdLineParser::ConvertStringToArgs(options, wxCMD_LINE_SPLIT_UNIX) )
        command.arguments.Add(option);
    return true;
}
