// The smallest program of the launcher's kind: one empty frame, built with the
// same toolkit libraries and compiler flags. The benchmark compares against it.
#include <wx/app.h>
#include <wx/frame.h>

class MinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        (new wxFrame(nullptr, wxID_ANY, "Minimal frame"))->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
