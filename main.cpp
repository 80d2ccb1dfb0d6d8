#include "main.h"

#include <cstdlib>
#include <iostream>

#include <wx/filefn.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include "MainFrame.h"
#include "NativeLook.h"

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
    void DoLogText(const wxString& text) override
    {
        wxLogStream::DoLogText(text);
        m_ostr->flush();
    }
};

} // anonymous namespace

bool Application::Initialize(int& argc, wxChar** argv)
{
    ChooseBackend();
    return wxApp::Initialize(argc, argv);
}

bool Application::OnInit()
{
    // Started first: it can go on while the rest is set up.
    const auto icon = StartDecodingIcon(icon_xpm);
    PrepareLooks();

    wxString gameDir;

    wxString userData;
    if ( GetVariable("SNAP_USER_DATA", userData) )
    {
        std::cout << "SNAP_USER_DATA detected, Change working directory to: "
                  << userData.mb_str(wxConvWhateverWorks) << std::endl;
        wxSetWorkingDirectory(userData);
    }
    if ( GetVariable("SNAP", gameDir) )
    {
        std::cout << "SNAP detected, Set executable directory to: "
                  << gameDir.mb_str(wxConvWhateverWorks) << std::endl;
    }

    wxImage::AddHandler(new wxPNGHandler);
    delete wxLog::SetActiveTarget(new LineLog(&std::cout));

    auto* frame = new MainFrame();
    frame->m_executableDir = gameDir;
    frame->SetIcon(icon());
    frame->Initialize();
    frame->LoadSettings();
    frame->Show(true);
    return true;
}

wxIMPLEMENT_APP(Application);
