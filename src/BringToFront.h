#ifndef GALVORANCE_BRINGTOFRONT_H
#define GALVORANCE_BRINGTOFRONT_H

class wxTopLevelWindow;

// Brings a window to the front for a later launcher: back from the taskbar
// where it was minimised, then raised (src/msw/ adds the way Wine needs).
void BringToFront(wxTopLevelWindow& window);

#endif // GALVORANCE_BRINGTOFRONT_H
