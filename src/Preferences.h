#ifndef GALVORANCE_PREFERENCES_H
#define GALVORANCE_PREFERENCES_H

#include <wx/string.h>

#include "GameChoices.h"

// The choices saved last in this folder: those of "preferences.ini", or of
// the per-user file where they were saved for this folder (its
// "preferences.ini" could not take them), or, where the file's top notes no
// folder, where "preferences.ini" is missing or may not be written. Only a
// regular file of at most 1 MiB is read, through no link of another user's;
// anything else is logged and counts as unreadable. A missing
// "preferences.ini" is created from the defaults when the per-user file
// holds no choices for it. The texts read are taken as written (no
// variable is expanded) and logged as they stand, control characters
// escaped; indexes are not checked against any list.
GameChoices ReadPreferences();

// Why the choices were kept nowhere: the last error each save logged.
struct UnsavedChoices
{
    wxString folderError; // of "preferences.ini"
    wxString userError;   // of the per-user file
    wxString userFile;    // the per-user file's path
};

// Replaces "preferences.ini" with the four choices in one step, on the disk
// before it counts as saved, and then drops choices the per-user file held
// for this folder; or where that fails, leaves it as it was and saves them
// the same way into the per-user file, beside those of other folders,
// noting the folder they belong to. False, with why, where that fails too.
bool StorePreferences(const GameChoices& choices, UnsavedChoices* unsaved = nullptr);

#endif // GALVORANCE_PREFERENCES_H
