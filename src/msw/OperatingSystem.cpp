/*
 * Answers with a constant, without asking the system at run time.
 */
#include "OperatingSystem.h"

wxOperatingSystemId OperatingSystemFamily()
{
    return wxOS_WINDOWS_NT;
}
