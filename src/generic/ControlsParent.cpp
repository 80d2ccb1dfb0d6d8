#include "ControlsParent.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

// The toolkit moves the focus with Tab and presses the focused button with
// Enter only among the children of a panel. A panel does not take its
// parent's colours by itself.
wxWindow* MakeControlsParent(wxFrame* frame)
{
    auto* const panel = new wxPanel(frame);
    panel->SetBackgroundColour(frame->GetBackgroundColour());
    panel->SetForegroundColour(frame->GetForegroundColour());
    return panel;
}

void FitToControls(wxFrame* frame, wxWindow* parent, wxSizer* sizer)
{
    parent->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(parent, 1, wxEXPAND);
    frame->SetSizerAndFit(frameSizer, true);
}
