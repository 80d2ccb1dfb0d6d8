#include "ControlsParent.h"

#include <wx/frame.h>

// GTK moves the focus with Tab and presses the focused button with Enter
// among the frame's own children, where a panel would only add a level for a
// screen reader to read.
wxWindow* MakeControlsParent(wxFrame* frame)
{
    return frame;
}

void FitToControls(wxFrame* frame, wxWindow* WXUNUSED(parent), wxSizer* sizer)
{
    frame->SetSizerAndFit(sizer, true);
}
