// The working folder on Windows: its name of any length, in the system's own
// UTF-16; a folder is told apart by its name as Windows compares names.
#include "WorkingFolder.h"

#include <direct.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/msw/wrapwin.h>

wxString WorkingFolder()
{
    wchar_t* const name = _wgetcwd(nullptr, 0);
    if ( !name )
        return wxString();
    const wxString folder(name);
    std::free(name);
    return folder;
}

// The folder as Windows compares names: the full path with every short (8.3)
// name spelled out, "\" between names, no separator after the last one
// (but for a drive's root), without regard to letter case.
wxString WorkingFolderIdentity()
{
    std::wstring path(WorkingFolder().wc_str());
    if ( const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) )
    {
        std::vector<wchar_t> full(size);
        if ( GetFullPathNameW(path.c_str(), size, full.data(), nullptr) < size )
            path = full.data();
    }
    // Only a folder that exists has a long name to find.
    if ( const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0) )
    {
        std::vector<wchar_t> full(size);
        if ( GetLongPathNameW(path.c_str(), full.data(), size) < size )
            path = full.data();
    }
    for ( wchar_t& c : path )
    {
        if ( c == L'/' )
            c = L'\\';
    }
    while ( path.size() > 1 && path.back() == L'\\' &&
            !(path.size() == 3 && path[1] == L':') )
        path.pop_back();
    if ( !path.empty() )
        CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return wxString(path.c_str());
}
