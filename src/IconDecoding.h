#ifndef GALVORANCE_ICONDECODING_H
#define GALVORANCE_ICONDECODING_H

#include <functional>

#include <wx/iconbndl.h>

// Starts decoding the launcher's icon; the call returned gives it, waiting
// for the decoding where it still runs.
std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm);

#endif // GALVORANCE_ICONDECODING_H
