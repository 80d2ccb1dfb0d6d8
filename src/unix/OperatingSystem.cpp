#include "OperatingSystem.h"

#include <sys/utsname.h>

wxOperatingSystemId OperatingSystemFamily()
{
    // Asked of the kernel directly: the toolkit's own query starts child
    // processes found through PATH, which is slow and can fail.
    static const wxOperatingSystemId family = [] {
        utsname name;
        if ( uname(&name) != 0 )
            return wxOS_UNKNOWN;
        return KernelFamily(wxString(name.sysname));
    }();
    return family;
}
