#ifndef GALVORANCE_SYSTEMREASON_H
#define GALVORANCE_SYSTEMREASON_H

#include <wx/string.h>

// The system's words for one of its error numbers (errno on Unix, the
// system's error code on Windows), as the log has always written them: on
// Unix the C library's own English, whatever the process's message locale.
wxString LoggedReason(int error);

// The same words in the player's language where the system has them: on Unix
// from the C library's catalog for the launcher's language, on Windows in the
// system's own language. Else as LoggedReason.
wxString PlayerReason(int error);

// A logged failure ("... (error 30: Read-only file system)", "... is not
// read: it is not a regular file.") told in the player's language: the
// system's reason where it names an error number, else what was refused;
// the logged text itself where it is neither.
wxString PlayerReasonOf(const wxString& logged);

// The domain of the C library's messages.
inline constexpr const char* SystemDomain = "libc";

#endif // GALVORANCE_SYSTEMREASON_H
