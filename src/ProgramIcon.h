#ifndef GALVORANCE_PROGRAMICON_H
#define GALVORANCE_PROGRAMICON_H

#include <wx/iconbndl.h>

// The launcher's icon as the system keeps it for the program: on Windows
// among its resources, at every size Windows asks for; elsewhere decoded from
// xpm, the artwork the program is built with.
wxIconBundle ProgramIcon(const char* const* xpm);

#endif // GALVORANCE_PROGRAMICON_H
