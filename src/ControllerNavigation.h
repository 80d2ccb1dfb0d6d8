#ifndef GALVORANCE_CONTROLLERNAVIGATION_H
#define GALVORANCE_CONTROLLERNAVIGATION_H

#include <wx/defs.h>

class wxTopLevelWindow;
class wxWindow;

// What the player asks with a game controller, whichever controller it is.
enum class PadAction
{
    Up,    // the focus to the previous control in Tab order
    Down,  // to the next
    Left,  // the focused list to its previous entry, the check box off
    Right, // the focused list to its next entry, the check box on
    Press, // presses the focused button or link, toggles the check box
    Back,  // closes an open message; nothing in the window itself
    Start  // "Start Game", from anywhere
};

// Does a controller's action to the launcher's window, or to the message
// over it, with the events the keyboard and the mouse raise: a list's
// handlers cannot tell the controller from a pick of the player's.
class ControllerNavigation
{
public:
    ControllerNavigation(wxTopLevelWindow* frame, wxWindowID startButton);

    void Act(PadAction action);

private:
    void ActInDialog(wxTopLevelWindow* dialog, PadAction action);
    void ActInFrame(PadAction action);
    // The first input of the controller: the focus, made visible, on
    // "Start Game", so that a second press starts the game as shown.
    void Greet();
    void MoveFocus(wxTopLevelWindow* root, bool forward);
    static void Step(wxWindow* control, int by);
    static void Press(wxWindow* control);

    wxTopLevelWindow* const m_frame;
    const wxWindowID m_startButton;
    bool m_greeted = false;
};

#endif // GALVORANCE_CONTROLLERNAVIGATION_H
