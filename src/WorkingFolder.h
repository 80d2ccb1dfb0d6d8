#ifndef GALVORANCE_WORKINGFOLDER_H
#define GALVORANCE_WORKINGFOLDER_H

#include <wx/string.h>

// The folder the launcher runs in, as the lock, the per-user file's note and
// the log name it: src/unix/ and src/msw/ hold the two ways.

// Its name, of any length, as the same text under every locale (on Unix a
// byte that is no UTF-8 is kept as the toolkit's private-use stand-in for
// it); "" where the system names none.
wxString WorkingFolder();

// What tells the working folder apart, however it is reached and however
// long its name: on Unix the file system and inode of "." itself (a link, a
// bind mount), or its name where "." cannot be looked at; on Windows its name as
// Windows compares names (the full path with short names spelt out, "\"
// between names, no trailing one, in capitals). Only text: comparing it
// with one noted before touches no other folder.
wxString WorkingFolderIdentity();

#endif // GALVORANCE_WORKINGFOLDER_H
