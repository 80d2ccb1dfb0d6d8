// The working folder on Unix: getcwd() sized by the system (the toolkit's
// wxGetCwd() gives up at 1,024 bytes), its bytes as UTF-8 whatever the
// locale, and the status of "." for what tells it apart.
#include "WorkingFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace
{

// Any byte string and back again: one that is no UTF-8 stays its bytes.
const wxMBConvUTF8& Bytes()
{
    static const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

} // anonymous namespace

wxString WorkingFolder()
{
    char* const name = getcwd(nullptr, 0);
    if ( !name )
        return wxString();
    const wxString folder(name, Bytes());
    std::free(name);
    return folder;
}

wxString WorkingFolderIdentity()
{
    struct stat status;
    if ( stat(".", &status) != 0 )
        return WorkingFolder();
    return wxString::Format("%llu:%llu", static_cast<unsigned long long>(status.st_dev),
                            static_cast<unsigned long long>(status.st_ino));
}
