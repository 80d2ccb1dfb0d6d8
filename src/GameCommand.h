#ifndef GALVORANCE_GAMECOMMAND_H
#define GALVORANCE_GAMECOMMAND_H

#include <wx/arrstr.h>
#include <wx/platinfo.h>
#include <wx/string.h>
#include <wx/translation.h>

#include "GameChoices.h"

// The quality list's entries, and the name the game receives for each. The
// list shows each label translated; the game and preferences.ini get the
// English name and the index whatever the language.
struct QualityPreset
{
    const char* label;
    const char* game;
};
inline constexpr QualityPreset QualityPresets[] = {
    {wxTRANSLATE("Low / Fast"), "Low"},
    {wxTRANSLATE("Medium"), "Medium"},
    {wxTRANSLATE("High Quality"), "High"},
};

// What the game is started with: the logged command text and the argument
// vector handed to the system.
struct GameCommand
{
    wxString text;
    wxArrayString arguments;
    wxString game; // the game's own file, which must be there to start it
};

// The command for a family; false for a family the game does not run on.
bool BuildGameCommand(wxOperatingSystemId family, const wxString& gameDir,
                      const GameChoices& choices, GameCommand& command);

// What keeps the game from starting.
enum class GameFault
{
    None,
    NotFound,
    NotAFile,
    NotExecutable,
    NotABundle, // macOS starts a folder
    NotRun,     // the system could not run it
};

struct GameProblem
{
    GameFault fault = GameFault::None;
    int error = 0; // the system's error number for NotRun, where it gives one
};

// Why the game file of a command cannot be started, or GameFault::None when
// it can.
GameProblem WhyGameCannotStart(wxOperatingSystemId family, const wxString& game);

// The folder the game is looked for in: its path's folder, read against the
// working directory. Empty on Windows, which looks in several places.
wxString GameFolder(wxOperatingSystemId family, const wxString& game);

// A problem told as one sentence: in English for the log, and in the
// player's language for the message box.
struct GameProblemText
{
    wxString logged;
    wxString shown;
};
GameProblemText TellGameProblem(const GameProblem& problem, const wxString& game,
                                const wxString& folder);

// Starts the game without a shell and without waiting for it, in the working
// directory and with the launcher's environment (NoteStartEnvironment); the
// game runs on after the launcher ends. Returns GameFault::NotRun, with the
// system's error where it gives one, or GameFault::None once the game runs.
GameProblem StartGame(const wxArrayString& arguments);

#endif // GALVORANCE_GAMECOMMAND_H
