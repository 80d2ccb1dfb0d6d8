// The working folder on Windows: its name of any length, in the system's own
// UTF-16; a folder is told apart by its name.
#include "WorkingFolder.h"

#include <direct.h>

#include <cstdlib>

wxString WorkingFolder()
{
    wchar_t* const name = _wgetcwd(nullptr, 0);
    if ( !name )
        return wxString();
    const wxString folder(name);
    std::free(name);
    return folder;
}

wxString FolderIdentity(const wxString& folder)
{
    return folder;
}

bool SameFolder(const wxString& one, const wxString& other)
{
    return one == other;
}
