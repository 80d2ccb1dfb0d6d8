#ifndef GALVORANCE_FOCUSRING_H
#define GALVORANCE_FOCUSRING_H

class wxTopLevelWindow;

// Shows window's focus ring as a key press shows it, for input that is no
// key press (a game controller's).
void ShowFocusRing(wxTopLevelWindow* window);

#endif // GALVORANCE_FOCUSRING_H
