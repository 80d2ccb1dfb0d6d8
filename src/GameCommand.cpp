#include "GameCommand.h"

#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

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
        if ( kernel.IsSameAs(known.name, false) )
            return known.family;
    }
    return wxOS_UNKNOWN;
}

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

wxString WhyGameCannotStart(wxOperatingSystemId family, const wxString& game)
{
    wxString file = game;
    if ( family == wxOS_WINDOWS_NT || family == wxOS_WINDOWS_9X )
    {
        file = FindProgram(game);
        if ( file.empty() )
            return "was not found";
    }
    // Symbolic links are followed, as the system does when it starts the game.
    if ( !wxFileName::Exists(file, wxFILE_EXISTS_ANY & ~wxFILE_EXISTS_SYMLINK) )
        return "was not found";
    if ( family == wxOS_MAC_OSX_DARWIN )
        return wxFileName::DirExists(file) ? "" : "is not an application bundle";
    if ( !wxFileName::FileExists(file) )
        return "is not a file";
    if ( family == wxOS_UNIX_LINUX && !wxFileName::IsFileExecutable(file) )
        return "is not executable";
    return wxEmptyString;
}
