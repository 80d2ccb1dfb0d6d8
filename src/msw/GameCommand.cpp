// The game's start on Windows, by the toolkit.
#include "GameCommand.h"

#include <vector>

#include <wx/buffer.h>
#include <wx/utils.h>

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
