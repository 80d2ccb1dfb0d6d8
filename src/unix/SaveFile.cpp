// A save's steps on Unix: links checked for their owner, the old file's
// mode and group carried over, the folder synced after the rename; and the
// reading of what a save wrote, which follows the same links.
#include "SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace SaveFile
{

namespace
{

// The file name leads to, or false, with the link in path, where a link on
// the way belongs to another user than the player or root: in a folder
// others may write, such a link could aim a save at any of the player's
// files, or a read at a device or a pipe of theirs.
bool FollowLinks(const wxString& name, std::string& path)
{
    // Bytes, as the system names files; decoded as the toolkit decodes names.
    const wxCharBuffer bytes = name.fn_str();
    path = bytes.data() ? bytes.data() : "";
    // As many links as the system itself follows before it gives up.
    for ( int hop = 0; hop < 40; ++hop )
    {
        struct stat status;
        if ( lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) )
            break;
        if ( status.st_uid != geteuid() && status.st_uid != 0 )
            return false;
        std::vector<char> link(status.st_size > 0 ? status.st_size + 1 : 4096);
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if ( length <= 0 || static_cast<size_t>(length) >= link.size() )
            break;
        const std::string linked(link.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        path = linked[0] == '/' || slash == std::string::npos
                   ? linked
                   : path.substr(0, slash + 1) + linked;
    }
    return true;
}

wxString SystemError(int error)
{
    return wxString::Format("error %d: %s", error, wxSysErrorMsgStr(error));
}

} // anonymous namespace

Read OpenToRead(const wxString& name, wxFile& file, wxString& why)
{
    std::string path;
    if ( !FollowLinks(name, path) )
    {
        why = "a link of another user's";
        return Read::Refused;
    }
    // The last link followed is the player's or root's; one beyond the
    // links a save follows is not.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if ( fd < 0 )
    {
        why = SystemError(errno);
        return Read::Unopened;
    }
    file.Attach(fd);
    return Read::Done;
}

bool IsRegular(const wxFile& file, wxFileOffset& size)
{
    struct stat status;
    if ( fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode) )
        return false;
    size = status.st_size;
    return true;
}

bool Target(const wxString& name, wxString& target)
{
    std::string path;
    if ( !FollowLinks(name, path) )
    {
        wxLogError("'%s' is a link of another user's, which a save does not follow.",
                   wxString(path.c_str(), *wxConvFileName));
        return false;
    }
    target = wxString(path.c_str(), *wxConvFileName);
    return true;
}

// The old file's permission bits and, where the player belongs to it, its
// group (the kernel refuses any other), so that the other players of a
// shared folder can still save; a first one gets the usual ones. Never
// set-user-id, set-group-id or sticky: a choices file runs nothing.
void KeepPermissions(const wxString& old, wxFile& file)
{
    struct stat status;
    if ( stat(old.fn_str(), &status) != 0 )
        return;
    (void)fchown(file.fd(), static_cast<uid_t>(-1), status.st_gid);
    (void)fchmod(file.fd(), status.st_mode & 0777);
}

bool SyncToDisk(wxFile& file)
{
    // fsync(), which logs its failure.
    return file.Flush();
}

// The toolkit's wxRenameFile, where the rename fails, copies the bytes over
// the target instead, removing it first, which is no one step.
bool Replace(const wxString& source, const wxString& target)
{
    if ( wxRename(source, target) == 0 )
        return true;
    wxLogSysError("File '%s' couldn't be renamed '%s'", source, target);
    return false;
}

// So that a power loss leaves the new file or the old one. Where the folder
// cannot be opened the rename stands unsynced.
void SyncFolderOf(const wxString& file)
{
    const wxString folder = wxFileName(file).GetPath();
    const int fd = open(folder.empty() ? "." : static_cast<const char*>(folder.fn_str()),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( fd < 0 )
        return;
    (void)fsync(fd);
    close(fd);
}

} // namespace SaveFile
