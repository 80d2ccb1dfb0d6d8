#ifndef GALVORANCE_SAVEFILE_H
#define GALVORANCE_SAVEFILE_H

#include <string>

#include <wx/file.h>
#include <wx/string.h>

// The steps of a save that replaces a file in one go, as each system takes
// them: src/unix/ and src/msw/ hold the two ways.
namespace SaveFile
{

// The most a saved file is read to: far above any real one.
constexpr long MaxBytes = 1L << 20;

enum class Read { Done, Unopened, Refused };

// The bytes of the file name, reached through no link a save would not
// follow and opened without waiting on a pipe or a device: Done for a
// regular file of at most MaxBytes. Else why holds the system's error
// (Unopened) or what the file is (Refused).
Read ReadFile(const wxString& name, std::string& bytes, wxString& why);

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
