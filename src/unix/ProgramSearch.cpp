/*
 * Hands the program's name back unchanged, without searching for it.
 */
#include "ProgramSearch.h"

wxString FindProgram(const wxString& program)
{
    return program;
}
