#ifndef GALVORANCE_WORKINGFOLDER_H
#define GALVORANCE_WORKINGFOLDER_H

#include <wx/string.h>

// The folder the launcher runs in, as the lock, the per-user file's note and
// the log name it: src/unix/ and src/msw/ hold the two ways.

// Its name, of any length, as the same text under every locale (on Unix a
// byte that is no UTF-8 is kept as the toolkit's private-use stand-in for
// it); "" where the system names none.
wxString WorkingFolder();

// What tells a folder named so apart, however it is reached: on Unix its file
// system and inode (a link, a bind mount), or the name itself where it cannot
// be looked at; on Windows the name as Windows compares names (the full path
// with short names spelt out, "\" between names, no trailing one, in capitals).
wxString FolderIdentity(const wxString& folder);

// Whether two names are the same folder.
bool SameFolder(const wxString& one, const wxString& other);

#endif // GALVORANCE_WORKINGFOLDER_H
