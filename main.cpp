// Start-up: where the launcher runs, one launcher per folder, the log, and
// the one window, built, filled and shown.
#include "main.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <wx/filefn.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include "Backend.h"
#include "BringToFront.h"
#include "CheckMark.h"
#include "CrashReport.h"
#include "FontLoading.h"
#include "IconDecoding.h"
#include "LogText.h"
#include "TextLanguage.h"
#include "MainFrame.h"
#include "SingleLauncher.h"
#include "StartEnvironment.h"
#include "Translations.h"
#include "WorkingFolder.h"

#include "resources/icon.xpm"


namespace
{

// The value of an environment variable, decoded as UTF-8 where it is not
// ASCII: the toolkit's own lookup decodes in the process's C locale and
// loses such a value, so a snap directory named in UTF-8 would vanish.
bool GetVariable(const char* name, wxString& value)
{
    const char* raw = std::getenv(name);
    if ( !raw )
        return false;
    value = wxString(raw, wxConvWhateverWorks);
    return true;
}

// Each line reaches standard output as it is logged: a launcher that is
// killed, or a terminal watching it, would otherwise see nothing until exit.
class LineLog : public wxLogStream
{
public:
    explicit LineLog(std::ostream* stream) : wxLogStream(stream, wxConvWhateverWorks) {}

protected:
    // One line each, whatever the text holds: a toolkit's message may quote
    // a file's or a folder's bytes.
    void DoLogText(const wxString& text) override
    {
        wxLogStream::DoLogText(Printable(text.EndsWith("\n") ? text.substr(0, text.size() - 1)
                                                              : text));
        m_ostr->flush();
    }
};

// What another launcher in this folder asks for: the windows shown, back from
// the taskbar and in front, the frame first so that a message over it stays
// above it. False when none is left, as while the launcher ends.
bool BringWindowsForward()
{
    bool any = false;
    for ( wxWindow* window : wxTopLevelWindows )
    {
        if ( !window->IsShown() || wxTheApp->IsScheduledForDestruction(window) )
            continue;
        // A tool window (the monitor's number) serves the frame: raised,
        // it would take the focus from it.
        if ( window->HasFlag(wxFRAME_TOOL_WINDOW) )
            continue;
        if ( auto* topLevel = wxDynamicCast(window, wxTopLevelWindow) )
            BringToFront(*topLevel);
        else
            window->Raise();
        any = true;
    }
    return any;
}

} // anonymous namespace

bool Application::Initialize(int& argc, wxChar** argv)
{
    ReportCrashes();
    NoteStartEnvironment();
    ChooseBackend();
    return wxApp::Initialize(argc, argv);
}

bool Application::OnInit()
{
    wxString gameDir;

    wxString userData;
    if ( GetVariable("SNAP_USER_DATA", userData) )
    {
        std::cout << "SNAP_USER_DATA detected, Change working directory to: "
                  << Printable(userData).mb_str(wxConvWhateverWorks) << std::endl;
        wxSetWorkingDirectory(userData);
    }
    if ( GetVariable("SNAP", gameDir) )
    {
        std::cout << "SNAP detected, Set executable directory to: "
                  << Printable(gameDir).mb_str(wxConvWhateverWorks) << std::endl;
    }

    delete wxLog::SetActiveTarget(new LineLog(&std::cout));

    // After the snap variables have settled the folder: it is the one whose
    // preferences.ini and game the launcher uses.
    const wxString folder = WorkingFolder();
    m_single = std::make_unique<SingleLauncher>(folder, BringWindowsForward);
    if ( m_single->BroughtOtherForward() )
    {
        wxLogMessage("The launcher already runs in %s; it has been brought "
                     "to the front.", Printable(folder));
        // Nothing of this launcher's outlives it: the toolkit's clean-up
        // would only keep the player waiting for the process to end.
        std::cout.flush();
        std::fflush(nullptr);
        std::_Exit(0);
    }

    // Before another thread runs: reading the catalogs swaps a global
    // conversion for a moment.
    const wxString language = UseTranslations();
    // Started as early as a window is certain: it can go on while the rest
    // is set up.
    const auto icon = StartDecodingIcon(icon_xpm);
    StartLoadingFonts();
    UseBitmapCheckMark();
    DrawTextsFor(language);
    wxImage::AddHandler(new wxPNGHandler);

    auto* frame = new MainFrame();
    frame->m_executableDir = gameDir;
    frame->SetIcons(icon());
    frame->Initialize();
    frame->LoadSettings();
    frame->Show(true);
    // Nothing of the controllers' before the window is up.
    frame->CallAfter(&MainFrame::StartGameController);
    return true;
}

int Application::OnExit()
{
    // Let go of the folder while the event loop's sources still work.
    m_single.reset();
    return wxApp::OnExit();
}

wxIMPLEMENT_APP(Application);
