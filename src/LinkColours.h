#ifndef GALVORANCE_LINKCOLOURS_H
#define GALVORANCE_LINKCOLOURS_H

class wxHyperlinkCtrl;

// Colours for a link on the window's fixed light background.
void UseLinkColours(wxHyperlinkCtrl* link, const char* normal,
                    const char* hover, const char* visited);

#endif // GALVORANCE_LINKCOLOURS_H
