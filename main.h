#ifndef GALVORANCE_MAIN_H
#define GALVORANCE_MAIN_H

#include <memory>

#include <wx/app.h>

class SingleLauncher;

// Settles where the launcher runs, then builds and shows its window.
class Application : public wxApp
{
public:
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<SingleLauncher> m_single;
};

wxDECLARE_APP(Application);

#endif // GALVORANCE_MAIN_H
