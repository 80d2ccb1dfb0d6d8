#ifndef GALVORANCE_TIEDLABEL_H
#define GALVORANCE_TIEDLABEL_H

class wxStaticText;
class wxWindow;

// Makes label the one a screen reader announces for control.
void TieLabel(wxStaticText* label, wxWindow* control);

#endif // GALVORANCE_TIEDLABEL_H
