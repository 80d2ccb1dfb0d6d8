/*
 * Defers the decoding: it runs when the returned function is called, on the caller's thread.
 */
#include "IconDecoding.h"

#include "ProgramIcon.h"

std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm)
{
    return [xpm] { return ProgramIcon(xpm); };
}
