// The launcher's window without the launcher: the same controls in the same
// layout, with the same banner, icon and looks, showing the default choices,
// but with no preferences file, no monitor or mode lookup and no game
// command. The benchmark's floor: what any program showing this window pays.
//   launcher-floor [MONITORS SIZES]
// The lists hold as many rows as the launcher's would (default 1 and 1):
// GTK measures each row, so the counts are part of what the window costs.
// They are given, not looked up, so that the floor holds none of the
// launcher's logic; the benchmark counts them with xrandr.
#include <vector>

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/imagpng.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "Backend.h"
#include "Banner.h"
#include "CheckMark.h"
#include "ControlsParent.h"
#include "FontLoading.h"
#include "GameCommand.h"
#include "IconDecoding.h"
#include "LinkColours.h"
#include "ListMeasuring.h"
#include "TiedLabel.h"
#include "links.h"
#include "version.h"

#include "resources/icon.xpm"

namespace
{

// count rows for a list, row(i) the text of row i.
std::vector<wxString> Rows(unsigned count, wxString (*row)(unsigned))
{
    std::vector<wxString> rows;
    for ( unsigned i = 0; i < count; ++i )
        rows.push_back(row(i));
    return rows;
}

wxString MonitorRow(unsigned i)
{
    return wxString::Format("Monitor %u", i + 1);
}

// The default size first, then made-up sizes of the same form.
wxString SizeRow(unsigned i)
{
    return i == 0 ? wxString("1920x1080")
                  : wxString::Format("%ux%u", 640 + 16 * i, 360 + 9 * i);
}

void AddOption(wxFlexGridSizer* grid, wxWindow* parent, const wxString& text,
               const std::vector<wxString>& entries, int selected = 0)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    grid->Add(label, 0, wxALIGN_CENTRE_VERTICAL, 0);
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(200, -1));
    MeasureShownEntryOnly(choice);
    for ( const wxString& entry : entries )
        choice->Append(entry);
    choice->SetSelection(selected);
    TieLabel(label, choice);
    grid->Add(choice, 0, 0, 0);
}

void AddLink(wxFlexGridSizer* grid, wxWindow* parent, const wxString& label,
             const wxString& url)
{
    auto* link = new wxHyperlinkCtrl(parent, wxID_ANY, label, url);
    UseLinkColours(link, "#1558A8", "#0D3A75", "#1558A8");
    grid->Add(0, 0);
    grid->Add(link, 0, 0, 0);
}

void BuildWindow(wxFrame* frame, unsigned monitors, unsigned sizes)
{
    frame->SetBackgroundColour(wxColour("#ffe8c0"));
    frame->SetForegroundColour(wxColour("#000000"));
    wxWindow* const parent = MakeControlsParent(frame);

    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(new wxStaticBitmap(parent, wxID_ANY,
                                      Banner(frame->GetDPIScaleFactor())),
                   0, wxALL, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(column, 1, wxALL, 10);

    auto* heading = new wxStaticText(parent, wxID_ANY, "Graphic Options");
    heading->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                            wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, 0, 0);

    auto* grid = new wxFlexGridSizer(2, 10, 10);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);
    AddOption(grid, parent, "Monitor:", Rows(monitors, MonitorRow));
    AddOption(grid, parent, "Resolution:", Rows(sizes, SizeRow));
    auto* fullscreen = new wxCheckBox(parent, wxID_ANY, "Fullscreen Mode");
    fullscreen->SetValue(true);
    grid->Add(0, 0);
    grid->Add(fullscreen, 0, 0, 0);
    std::vector<wxString> qualities;
    for ( const QualityPreset& preset : QualityPresets )
        qualities.push_back(preset.label);
    AddOption(grid, parent, "Quality Preset:", qualities, 1);
    AddLink(grid, parent, "Visit our discord server", GALVORANCE_COMMUNITY_URL);
    AddLink(grid, parent, "See Online Scoreboard",
            "https://" GALVORANCE_SCOREBOARD_HOST "/cloud/scoreboard.php?initial");
    AddLink(grid, parent, "Galvorance website", GALVORANCE_WEBSITE_URL);
    column->AddSpacer(120);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, wxID_ANY, "Start Game"), 0, 0, 0);
    buttons->AddSpacer(5);
    buttons->Add(new wxButton(parent, wxID_ANY, "Reset Settings"), 0, 0, 0);
    buttons->AddSpacer(5);
    buttons->Add(new wxButton(parent, wxID_ANY, "Exit"), 0, 0, 0);
    column->Add(buttons, 0, wxALL, 10);

    frame->Centre(wxBOTH);
    FitToControls(frame, parent, mainSizer);
}

} // anonymous namespace

class FloorApp : public wxApp
{
    // The count given as argument n, else 1.
    unsigned Count(int n) const
    {
        unsigned long count = 1;
        if ( n < argc && (!argv[n].ToULong(&count) || count < 1 || count > 1000) )
            count = 1;
        return static_cast<unsigned>(count);
    }

public:
    bool Initialize(int& argc, wxChar** argv) override
    {
        ChooseBackend();
        return wxApp::Initialize(argc, argv);
    }

    bool OnInit() override
    {
        const auto icon = StartDecodingIcon(icon_xpm);
        StartLoadingFonts();
        UseBitmapCheckMark();
        wxImage::AddHandler(new wxPNGHandler);
        auto* frame = new wxFrame(nullptr, wxID_ANY, GALVORANCE_TITLE,
                                  wxDefaultPosition, wxSize(520, 520),
                                  wxCAPTION | wxCLIP_CHILDREN | wxSTAY_ON_TOP |
                                      wxCLOSE_BOX | wxSYSTEM_MENU);
        frame->SetIcons(icon());
        BuildWindow(frame, Count(1), Count(2));
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(FloorApp);
