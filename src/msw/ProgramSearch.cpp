/*
 * Resolves a program's name to a path by Windows' own search, or to an empty string on failure.
 */
#include "ProgramSearch.h"

#include <vector>

#include <wx/msw/wrapwin.h>

wxString FindProgram(const wxString& program)
{
    std::vector<wchar_t> path(MAX_PATH);
    for ( ;; )
    {
        const DWORD length = ::SearchPathW(nullptr, program.wc_str(), nullptr,
                                           static_cast<DWORD>(path.size()),
                                           path.data(), nullptr);
        if ( length == 0 )
            return wxString();
        // Success leaves the null uncounted: a path of 299 characters returns 300 against 260,
        // then 299 against 300.
        if ( length < path.size() )
            return wxString(path.data(), length);
        path.resize(length); // the size it needs, with the final null
    }
}
