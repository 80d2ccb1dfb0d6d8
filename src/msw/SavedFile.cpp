// A save's steps on Windows: the move itself replaces the old file and
// returns once it is on the disk.
#include "SavedFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <wx/log.h>
#include <wx/msw/wrapwin.h>

#include "SystemReason.h"

namespace SavedFile
{

Read OpenToRead(const wxString& name, wxFile& file, wxString& why)
{
    const int fd = _wopen(name.wc_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if ( fd < 0 )
    {
        // As the toolkit tells it: the system's error, not the C library's.
        const unsigned long error = ::GetLastError();
        why = wxString::Format("error %lu: %s", error, LoggedReason(static_cast<int>(error)));
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::Missing
                                                                           : Read::Unopened;
    }
    file.Attach(fd);
    return Read::Done;
}

// The toolkit opens it by name again, as Windows has no name for an open file.
wxString NameOfOpen(const wxFile& WXUNUSED(file), const wxString& name)
{
    return name;
}

bool IsRegular(const wxFile& file, wxFileOffset& size)
{
    struct _stat64 status;
    if ( _fstat64(file.fd(), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG )
        return false;
    size = status.st_size;
    return true;
}

// Windows' links are no concern of a launcher's saves.
bool Target(const wxString& name, wxString& target)
{
    target = name;
    return true;
}

// The volume, the file's index on it and the time of its last writing: a
// save's new file may take an index freed before.
wxString Identity(const wxString& name)
{
    const HANDLE handle = ::CreateFileW(name.wc_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr);
    if ( handle == INVALID_HANDLE_VALUE )
        return "none";
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if ( !known )
        return "none";
    return wxString::Format("%lu:%lu:%lu:%lu:%lu", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                            info.nFileIndexLow, info.ftLastWriteTime.dwHighDateTime,
                            info.ftLastWriteTime.dwLowDateTime);
}

Standing WhatStands(const wxString& target, wxString& what)
{
    const DWORD attributes = ::GetFileAttributesW(target.wc_str());
    if ( attributes == INVALID_FILE_ATTRIBUTES )
        return Standing::Missing;
    if ( attributes & FILE_ATTRIBUTE_DIRECTORY )
    {
        what = "a folder";
        return Standing::Other;
    }
    return Standing::Regular;
}

// Windows keeps no such bits for the launcher to carry over.
void KeepPermissions(const wxString& WXUNUSED(old), wxFile& WXUNUSED(file))
{
}

bool SyncToDisk(wxFile& file)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    if ( ::FlushFileBuffers(handle) )
        return true;
    wxLogSysError("can't flush file descriptor %d", file.fd());
    return false;
}

// Not on Windows: telling the player's own files from another's there takes
// the security API, and without it another's file could be removed.
void RemoveLeftovers(const wxString& WXUNUSED(target))
{
}

// rename() refuses a target that exists.
bool Replace(const wxString& source, const wxString& target)
{
    if ( ::MoveFileExW(source.wc_str(), target.wc_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) )
        return true;
    wxLogSysError("File '%s' couldn't be renamed '%s'", source, target);
    return false;
}

// MOVEFILE_WRITE_THROUGH has returned once the move was on the disk.
void SyncFolderOf(const wxString& WXUNUSED(file))
{
}

} // namespace SavedFile
