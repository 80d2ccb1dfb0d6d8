/*
 * Looks a kernel name up in a small fixed table, comparing whole names.
 */
#include "OperatingSystem.h"

wxOperatingSystemId KernelFamily(const wxString& kernel)
{
    // The toolkit's own table knows no "Darwin".
    static const struct
    {
        const char* name;
        wxOperatingSystemId family;
    } kernels[] = {
        {"Linux", wxOS_UNIX_LINUX},
        {"Darwin", wxOS_MAC_OSX_DARWIN},
    };
    for ( const auto& known : kernels )
    {
        // The false makes the comparison ignore case: "linux" finds wxOS_UNIX_LINUX too.
        if ( kernel.IsSameAs(known.name, false) )
            return known.family;
    }
    return wxOS_UNKNOWN;
}
