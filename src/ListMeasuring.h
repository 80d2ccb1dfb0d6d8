#ifndef GALVORANCE_LISTMEASURING_H
#define GALVORANCE_LISTMEASURING_H

class wxChoice;

// Lets a list of fixed width be measured by the entry it shows rather than by
// every entry it holds.
void MeasureShownEntryOnly(wxChoice* list);

#endif // GALVORANCE_LISTMEASURING_H
