#ifndef GALVORANCE_CONTROLSPARENT_H
#define GALVORANCE_CONTROLSPARENT_H

class wxFrame;
class wxSizer;
class wxWindow;

// The window to make frame's controls in, in frame's colours: one where Tab
// moves the focus among them and Enter presses the focused button.
wxWindow* MakeControlsParent(wxFrame* frame);

// Lays out the controls made in parent by sizer, and fits frame to them.
void FitToControls(wxFrame* frame, wxWindow* parent, wxSizer* sizer);

#endif // GALVORANCE_CONTROLSPARENT_H
