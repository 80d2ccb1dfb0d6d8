#ifndef GALVORANCE_MAIN_H
#define GALVORANCE_MAIN_H

#include <wx/app.h>

// Settles where the launcher runs, then builds and shows its window.
class Application : public wxApp
{
public:
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
};

wxDECLARE_APP(Application);

#endif // GALVORANCE_MAIN_H
