#ifndef GALVORANCE_PROGRAMSEARCH_H
#define GALVORANCE_PROGRAMSEARCH_H

#include <wx/string.h>

// The file Windows starts for a program named without a folder: the first one
// beside the launcher, in the working directory, in the system's folders or
// along PATH; empty when there is none. A Windows command names its game so.
// Elsewhere, where the game is named by its path, the name as it is: a
// Windows command's checks then read it against the working directory.
wxString FindProgram(const wxString& program);

#endif // GALVORANCE_PROGRAMSEARCH_H
