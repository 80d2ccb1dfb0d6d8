#include "GameCommand.h"

#if !defined(__WINDOWS__) && !defined(__APPLE__)
#include <sys/utsname.h>
#endif
#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>
#endif

#include <utility>
#include <vector>

#include <wx/buffer.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

wxOperatingSystemId OperatingSystemFamily()
{
#if defined(__WINDOWS__)
    return wxOS_WINDOWS_NT;
#elif defined(__APPLE__)
    return wxOS_MAC_OSX_DARWIN;
#else
    // Asked of the kernel directly: the toolkit's own query starts child
    // processes found through PATH, which is slow and can fail.
    static const wxOperatingSystemId family = [] {
        utsname name;
        if ( uname(&name) != 0 )
            return wxOS_UNKNOWN;
        return KernelFamily(wxString(name.sysname));
    }();
    return family;
#endif
}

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

#ifdef __WINDOWS__
namespace
{

// The file Windows starts for a program named without a folder: the first
// one beside the launcher, in the working directory, in the system's folders
// or along PATH. Empty when there is none.
wxString FoundAsWindowsStartsIt(const wxString& program)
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

} // anonymous namespace
#endif // __WINDOWS__

wxString WhyGameCannotStart(wxOperatingSystemId family, const wxString& game)
{
    wxString file = game;
#ifdef __WINDOWS__
    if ( family == wxOS_WINDOWS_NT || family == wxOS_WINDOWS_9X )
    {
        file = FoundAsWindowsStartsIt(game);
        if ( file.empty() )
            return "was not found";
    }
#endif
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

// Linux builds start the game with posix_spawn (GameStartPosix.cpp).
#ifndef __linux__

wxString StartGame(const wxArrayString& arguments)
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
    return wxExecute(argv.data(), wxEXEC_ASYNC) != 0 ? wxString()
                                                     : wxString("could not be run");
}

#endif // !__linux__
