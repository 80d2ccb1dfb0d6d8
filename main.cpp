#include "main.h"

#include <iostream>

#include <gdk/gdk.h>

#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "MainFrame.h"

#include "resources/icon.xpm"

bool Application::Initialize(int& argc, wxChar** argv)
{
    // A Wayland session usually has an X11 display beside it, and only there
    // does the toolkit list video modes, keep the window on top and centre it.
    // Chosen here rather than through GDK_BACKEND, which the game would inherit.
    gdk_set_allowed_backends("x11,*");
    return wxApp::Initialize(argc, argv);
}

bool Application::OnInit()
{
    // Installed first, so that a failure to follow the snap variables is a
    // line on standard output rather than a modal box before the window.
    delete wxLog::SetActiveTarget(new wxLogStream(&std::cout, wxConvWhateverWorks));

    wxString gameDir;

    wxStringToStringHashMap environment;
    if ( wxGetEnvMap(&environment) )
    {
        for ( const auto& variable : environment )
        {
            const wxString& name = variable.first;
            const wxString& value = variable.second;
            if ( name == "SNAP_USER_DATA" )
            {
                std::cout << "SNAP_USER_DATA detected, Change working directory to: "
                          << value.mb_str(wxConvWhateverWorks) << std::endl;
                wxSetWorkingDirectory(value);
            }
            if ( name == "SNAP" )
            {
                std::cout << "SNAP detected, Set executable directory to: "
                          << value.mb_str(wxConvWhateverWorks) << std::endl;
                gameDir = value;
            }
        }
    }

    wxImage::AddHandler(new wxPNGHandler);

    auto* frame = new MainFrame();
    frame->m_executableDir = gameDir;
    frame->SetIcon(wxIcon(icon_xpm));
    frame->Initialize();
    frame->LoadSettings();
    frame->Show(true);
    return true;
}

wxIMPLEMENT_APP(Application);
