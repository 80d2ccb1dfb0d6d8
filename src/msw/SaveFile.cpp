// A save's steps on Windows: the move itself replaces the old file and
// returns once it is on the disk.
#include "SaveFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <wx/log.h>
#include <wx/msw/wrapwin.h>

namespace SaveFile
{

Read OpenToRead(const wxString& name, wxFile& file, wxString& why)
{
    const int fd = _wopen(name.wc_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if ( fd < 0 )
    {
        // As the toolkit tells it: the system's error, not the C library's.
        const unsigned long error = ::GetLastError();
        why = wxString::Format("error %lu: %s", error, wxSysErrorMsgStr(error));
        return Read::Unopened;
    }
    file.Attach(fd);
    return Read::Done;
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

} // namespace SaveFile
