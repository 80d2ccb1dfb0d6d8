#ifndef GALVORANCE_SAVEDFILE_H
#define GALVORANCE_SAVEDFILE_H

#include <string>

#include <wx/file.h>
#include <wx/string.h>

// A file saved in one go and read back: the save, and the steps of it and of
// the reading as each system takes them (src/unix/ and src/msw/).
namespace SavedFile
{

// The most a saved file is read to: far above any real one.
constexpr long MaxBytes = 1L << 20;

enum class Read { Done, Missing, Unopened, Refused };

// Opens the file name for reading, reached through no link a save would not
// follow and without waiting on a pipe or a device. Else why holds the
// system's error (Missing where nothing stands at the links' end, which a
// save would create, else Unopened) or what was refused.
Read OpenToRead(const wxString& name, wxFile& file, wxString& why);

// A name under which the toolkit, opening it, reads the very file open for
// reading, from its start, wherever name leads by now.
wxString NameOfOpen(const wxFile& file, const wxString& name);

// Whether the open file is a regular one, and its size.
bool IsRegular(const wxFile& file, wxFileOffset& size);

// The file a save of name replaces, or false (logged) where a link on the
// way may not be followed.
bool Target(const wxString& name, wxString& target);

// What stands where a save would put the file: nothing yet, a regular file
// it may replace, the system's null device (nothing is to be kept there), or
// something else it must leave alone, told in what ("a pipe", ...).
enum class Standing { Missing, Regular, Discard, Other };
Standing WhatStands(const wxString& target, wxString& what);

// What tells the file name leads to (through the links a save follows)
// apart from any other and from itself before a save replaced it; "none"
// where nothing stands there.
wxString Identity(const wxString& name);

// The name of a save's own file beside target before it takes target's
// place, drawn from number; RemoveLeftovers knows them by it.
inline wxString TemporaryName(const wxString& target, unsigned long long number)
{
    return wxString::Format("%s.%016llx.tmp", target, number);
}

// Gives a new file the old one's permissions where the system keeps any, as
// far as the player's defaults for a new file and the folder's group allow.
void KeepPermissions(const wxString& old, wxFile& file);

// Removes the player's own files named as TemporaryName names them beside
// target, left by saves that were stopped midway long ago.
void RemoveLeftovers(const wxString& target);

// The file's bytes on the disk, not only in the system's cache.
bool SyncToDisk(wxFile& file);

// Puts source in the place of target in one step (or not at all).
bool Replace(const wxString& source, const wxString& target);

// The rename on the disk itself, where the system needs telling.
void SyncFolderOf(const wxString& file);

// Writes bytes to a file of their own beside the file name saves into, on
// the disk before it takes that file's place; on any failure that file is as
// it was and the new one is gone (logged). Only a regular file is replaced;
// where name leads to the null device, nothing is to be kept, and that is
// done.
bool SaveBeside(const wxString& name, const std::string& bytes);

} // namespace SavedFile

#endif // GALVORANCE_SAVEDFILE_H
