#ifndef GALVORANCE_FOCUSEDCONTROL_H
#define GALVORANCE_FOCUSEDCONTROL_H

class wxTopLevelWindow;
class wxWindow;

// The control of window that holds its keyboard focus, whether or not the
// window is the active one; null where none does.
wxWindow* FocusedControl(wxTopLevelWindow* window);

#endif // GALVORANCE_FOCUSEDCONTROL_H
