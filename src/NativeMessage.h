#ifndef GALVORANCE_NATIVEMESSAGE_H
#define GALVORANCE_NATIVEMESSAGE_H

// Whether a message box that the platform draws itself is open over the
// launcher, and its answer as its button (accept) or its close box gives it.
bool IsMessageOpen();
void AnswerMessage(bool accept);

#endif // GALVORANCE_NATIVEMESSAGE_H
