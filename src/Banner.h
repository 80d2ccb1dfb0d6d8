#ifndef GALVORANCE_BANNER_H
#define GALVORANCE_BANNER_H

#include <wx/bmpbndl.h>

// The banner for a window at the given scale; empty when it cannot be decoded.
wxBitmapBundle Banner(double scale);

#endif // GALVORANCE_BANNER_H
