#ifndef GALVORANCE_BACKEND_H
#define GALVORANCE_BACKEND_H

// Before the toolkit starts: the windowing system to prefer.
void ChooseBackend();

#endif // GALVORANCE_BACKEND_H
