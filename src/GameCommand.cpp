#include "GameCommand.h"
#include "ProgramSearch.h"
#include "SystemReason.h"
#include "WorkingFolder.h"

#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

bool BuildGameCommand(wxOperatingSystemId family, const wxString& gameDir,
                      const GameChoices& choices, GameCommand& command)
{
    wxArrayString program;
    switch ( family )
    {
        case wxOS_MAC_OSX_DARWIN:
            command.game = "./Galvorance.app";
            program.Add("open");
            program.Add(command.game);
            program.Add("--args");
            break;
        case wxOS_WINDOWS_9X:
        case wxOS_WINDOWS_NT:
            command.game = "Galvorance.exe";
            program.Add(command.game);
            break;
        case wxOS_UNIX_LINUX:
            command.game = gameDir.empty() ? wxString("./Galvorance.x86_64")
                                           : gameDir + "/Galvorance.x86_64";
            program.Add(command.game);
            break;
        default:
            return false;
    }

    wxStringTokenizer size(choices.resolution, "x");
    const wxString width = size.GetNextToken();
    const wxString height = size.GetNextToken();

    // A preset outside the list starts the game at the lowest quality.
    const bool known = choices.quality >= 0 &&
                       choices.quality < static_cast<int>(WXSIZEOF(QualityPresets));
    const char* const quality = QualityPresets[known ? choices.quality : 0].game;

    const std::pair<wxString, wxString> options[] = {
        {"-screen-fullscreen", choices.fullscreen ? "1" : "0"},
        {"-screen-width", width},
        {"-screen-height", height},
        {"-screen-quality", quality},
        {"-monitor", wxString::Format("%d", choices.device + 1)},
    };

    // The program's words stay whole, whatever the game directory holds.
    command.text = wxJoin(program, ' ', '\0');
    command.arguments = program;
    for ( const auto& option : options )
    {
        command.text << ' ' << option.first << ' ' << option.second;
        command.arguments.Add(option.first);
        // With no resolution selected the size options go without a value.
        if ( !option.second.empty() )
            command.arguments.Add(option.second);
    }
    return true;
}

GameProblem WhyGameCannotStart(wxOperatingSystemId family, const wxString& game)
{
    const auto fault = [](GameFault fault) { return GameProblem{fault, 0}; };
    wxString file = game;
    if ( family == wxOS_WINDOWS_NT || family == wxOS_WINDOWS_9X )
    {
        file = FindProgram(game);
        if ( file.empty() )
            return fault(GameFault::NotFound);
    }
    // Symbolic links are followed, as the system does when it starts the game.
    if ( !wxFileName::Exists(file, wxFILE_EXISTS_ANY & ~wxFILE_EXISTS_SYMLINK) )
        return fault(GameFault::NotFound);
    if ( family == wxOS_MAC_OSX_DARWIN )
        return fault(wxFileName::DirExists(file) ? GameFault::None : GameFault::NotABundle);
    if ( !wxFileName::FileExists(file) )
        return fault(GameFault::NotAFile);
    if ( family == wxOS_UNIX_LINUX && !wxFileName::IsFileExecutable(file) )
        return fault(GameFault::NotExecutable);
    return fault(GameFault::None);
}

wxString GameFolder(wxOperatingSystemId family, const wxString& game)
{
    if ( family == wxOS_WINDOWS_NT || family == wxOS_WINDOWS_9X )
        return wxString();
    // Taken apart as the system reads the path, without expanding anything.
    const wxString folder = game.BeforeLast('/');
    if ( game.StartsWith("/") )
        return folder.empty() ? wxString("/") : folder;
    const wxString cwd = WorkingFolder();
    if ( folder.empty() || folder == "." )
        return cwd;
    return cwd.EndsWith("/") ? cwd + folder : cwd + "/" + folder;
}

namespace
{

// The sentence in English and in the player's language, from the same
// arguments.
template <typename... Arguments>
GameProblemText Tell(const char* sentence, const Arguments&... arguments)
{
    return {wxString::Format(sentence, arguments...),
            wxString::Format(wxGetTranslation(sentence), arguments...)};
}

} // anonymous namespace

GameProblemText TellGameProblem(const GameProblem& problem, const wxString& game,
                                const wxString& folder)
{
    // Whole sentences, so that a translation may put the words in its own
    // order. Without a folder (Windows) they read as they always have.
    if ( folder.empty() )
    {
        switch ( problem.fault )
        {
            case GameFault::NotFound:
                return Tell(wxTRANSLATE("The game cannot be started: %s was not found."), game);
            case GameFault::NotAFile:
                return Tell(wxTRANSLATE("The game cannot be started: %s is not a file."), game);
            default:
                return Tell(wxTRANSLATE("The game cannot be started: %s could not be run."), game);
        }
    }
    switch ( problem.fault )
    {
        case GameFault::NotFound:
            // TRANSLATORS: the game's file, then the folder it was looked for in.
            return Tell(wxTRANSLATE("The game cannot be started: %s was not found in %s."),
                        game, folder);
        case GameFault::NotAFile:
            return Tell(wxTRANSLATE("The game cannot be started: %s in %s is not a file."),
                        game, folder);
        case GameFault::NotExecutable:
            return Tell(wxTRANSLATE("The game cannot be started: %s in %s is not executable."),
                        game, folder);
        case GameFault::NotABundle:
            return Tell(wxTRANSLATE("The game cannot be started: %s in %s is not an "
                                    "application bundle."),
                        game, folder);
        default:
        {
            // The system's reason in English for the log, in the player's
            // language for the message box.
            // TRANSLATORS: the game's file, its folder, then the system's reason.
            const char* const sentence =
                wxTRANSLATE("The game cannot be started: %s in %s could not be run (%s).");
            return {wxString::Format(sentence, game, folder, LoggedReason(problem.error)),
                    wxString::Format(wxGetTranslation(sentence), game, folder,
                                     PlayerReason(problem.error))};
        }
    }
}
