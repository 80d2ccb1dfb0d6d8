#ifndef GALVORANCE_SAVEFILE_H
#define GALVORANCE_SAVEFILE_H

#include <string>

#include <wx/file.h>
#include <wx/string.h>

// The steps of a save that replaces a file in one go, and of the reading of
// what it saved, as each system takes them: src/unix/ and src/msw/ hold the
// two ways.
namespace SaveFile
{

// The most a saved file is read to: far above any real one.
constexpr long MaxBytes = 1L << 20;

enum class Read { Done, Unopened, Refused };

// Opens the file name for reading, reached through no link a save would not
// follow and without waiting on a pipe or a device. Else why holds the
// system's error (Unopened) or what was refused.
Read OpenToRead(const wxString& name, wxFile& file, wxString& why);

// Whether the open file is a regular one, and its size.
bool IsRegular(const wxFile& file, wxFileOffset& size);

// The file a save of name replaces, or false (logged) where a link on the
// way may not be followed.
bool Target(const wxString& name, wxString& target);

// Gives a new file the old one's permissions where the system keeps any.
void KeepPermissions(const wxString& old, wxFile& file);

// The file's bytes on the disk, not only in the system's cache.
bool SyncToDisk(wxFile& file);

// Puts source in the place of target in one step (or not at all).
bool Replace(const wxString& source, const wxString& target);

// The rename on the disk itself, where the system needs telling.
void SyncFolderOf(const wxString& file);

} // namespace SaveFile

#endif // GALVORANCE_SAVEFILE_H
