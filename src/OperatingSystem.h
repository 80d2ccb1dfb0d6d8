#ifndef GALVORANCE_OPERATINGSYSTEM_H
#define GALVORANCE_OPERATINGSYSTEM_H

#include <wx/platinfo.h>
#include <wx/string.h>

// The operating-system family this process runs on, found once per run.
wxOperatingSystemId OperatingSystemFamily();

// The family of a kernel name as uname(2) reports it; wxOS_UNKNOWN for a
// kernel the game has no build for.
wxOperatingSystemId KernelFamily(const wxString& kernel);

#endif // GALVORANCE_OPERATINGSYSTEM_H
