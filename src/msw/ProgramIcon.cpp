#include "ProgramIcon.h"

// The program carries the icon among its resources, where Explorer finds it
// too (resources/galvorance-launcher.rc.in).
wxIconBundle ProgramIcon(const char* const* WXUNUSED(xpm))
{
    return wxIconBundle("galvorance", nullptr);
}
