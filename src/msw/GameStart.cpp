// The game on Windows: the system's family, the file Windows starts for a
// program named without a folder, and its start by the toolkit.
#include "GameCommand.h"

#include <vector>

#include <wx/buffer.h>
#include <wx/utils.h>
#include <wx/msw/wrapwin.h>

wxOperatingSystemId OperatingSystemFamily()
{
    return wxOS_WINDOWS_NT;
}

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
        if ( length < path.size() )
            return wxString(path.data(), length);
        path.resize(length); // the size it needs, with the final null
    }
}

// wxMSW sets no variable for itself: the game gets the environment as it is.
void NoteStartEnvironment()
{
}

GameProblem StartGame(const wxArrayString& arguments)
{
    // The wide texts are kept alive here: a build of the toolkit that stores
    // its strings as UTF-8 makes each one on request.
    std::vector<wxWCharBuffer> texts;
    texts.reserve(arguments.size());
    std::vector<const wchar_t*> argv;
    for ( const wxString& argument : arguments )
    {
        texts.push_back(argument.wc_str());
        argv.push_back(texts.back().data());
    }
    argv.push_back(nullptr);

    // The system reports here only that it could not make the process.
    if ( wxExecute(argv.data(), wxEXEC_ASYNC) != 0 )
        return GameProblem();
    return {GameFault::NotRun, 0};
}
