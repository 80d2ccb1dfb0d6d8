// A save's steps on Unix: links checked for their owner, the old file's
// mode and group carried over, the folder synced after the rename; and the
// reading of what a save wrote, which follows the same links.
#include "SavedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "LogText.h"
#include "SystemReason.h"

namespace SavedFile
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
    return wxString::Format("error %d: %s", error, LoggedReason(error));
}

// The folder a path names its file in, and the file's name there.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameIn(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether name is one TemporaryName made for a file named base.
bool IsTemporaryOf(const std::string& name, const std::string& base)
{
    static const std::string suffix = ".tmp";
    constexpr size_t digits = 16;
    if ( name.size() != base.size() + 1 + digits + suffix.size() ||
         name.compare(0, base.size(), base) != 0 || name[base.size()] != '.' ||
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 )
        return false;
    for ( size_t i = base.size() + 1; i < base.size() + 1 + digits; ++i )
    {
        const char c = name[i];
        if ( !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) )
            return false;
    }
    return true;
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
    // Not even opened: opening a device can start what it drives.
    struct stat status;
    if ( lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISLNK(status.st_mode) )
    {
        why = "not a regular file";
        return Read::Refused;
    }
    // The last link followed is the player's or root's; one beyond the
    // links a save follows is not.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if ( fd < 0 )
    {
        const int error = errno;
        why = SystemError(error);
        return error == ENOENT ? Read::Missing : Read::Unopened;
    }
    file.Attach(fd);
    return Read::Done;
}

// The system's own name of the open file: it leads to it whatever was
// renamed or linked since.
wxString NameOfOpen(const wxFile& file, const wxString& WXUNUSED(name))
{
    (void)lseek(file.fd(), 0, SEEK_SET);
#ifdef __linux__
    return wxString::Format("/proc/self/fd/%d", file.fd());
#else
    return wxString::Format("/dev/fd/%d", file.fd());
#endif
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
                   Printable(wxString(path.c_str(), *wxConvFileName)));
        return false;
    }
    target = wxString(path.c_str(), *wxConvFileName);
    return true;
}

wxString Identity(const wxString& name)
{
    std::string path;
    if ( !FollowLinks(name, path) )
        path = name.fn_str();
    struct stat status;
    if ( lstat(path.c_str(), &status) != 0 )
        return "none";
    // A save's new file may take the inode number of one removed before: its
    // time of writing tells them apart.
    return wxString::Format("%llu:%llu:%lld.%09ld", static_cast<unsigned long long>(status.st_dev),
                            static_cast<unsigned long long>(status.st_ino),
                            static_cast<long long>(status.st_mtim.tv_sec),
                            static_cast<long>(status.st_mtim.tv_nsec));
}

Standing WhatStands(const wxString& target, wxString& what)
{
    struct stat status;
    // Where it cannot be looked at, the save's own steps tell why.
    if ( lstat(target.fn_str(), &status) != 0 )
        return Standing::Missing;
    if ( S_ISREG(status.st_mode) )
        return Standing::Regular;
    struct stat null;
    if ( S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         status.st_rdev == null.st_rdev )
        return Standing::Discard;
    if ( S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) )
        what = "a device";
    else if ( S_ISFIFO(status.st_mode) )
        what = "a pipe";
    else if ( S_ISSOCK(status.st_mode) )
        what = "a socket";
    else if ( S_ISDIR(status.st_mode) )
        what = "a folder";
    else if ( S_ISLNK(status.st_mode) )
        what = "a link past the links a save follows";
    else
        what = "not a regular file";
    return Standing::Other;
}

// The old file's permission bits as far as the new file's own allow (those
// the player's defaults give a new file), with the group's bits where the
// file keeps the folder's group, so that the other players of a shared
// folder can still save; and its group where the player belongs to it (the
// kernel refuses any other). Never writable by everyone, never executable,
// set-user-id, set-group-id or sticky: a choices file runs nothing.
void KeepPermissions(const wxString& old, wxFile& file)
{
    struct stat made;
    if ( fstat(file.fd(), &made) != 0 )
        return;
    mode_t mode = made.st_mode & 0666;
    struct stat status;
    if ( stat(old.fn_str(), &status) == 0 )
    {
        struct stat folder;
        const std::string path(old.fn_str());
        const bool grouped = fchown(file.fd(), static_cast<uid_t>(-1), status.st_gid) == 0;
        if ( grouped && stat(FolderOf(path).c_str(), &folder) == 0 &&
             folder.st_gid == status.st_gid )
            mode |= 0060;
        mode &= status.st_mode;
    }
    (void)fchmod(file.fd(), mode & 0664);
}

void RemoveLeftovers(const wxString& target)
{
    const std::string path(target.fn_str());
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( folder < 0 )
        return;
    DIR* const listing = fdopendir(folder);
    if ( !listing )
    {
        close(folder);
        return;
    }
    // Far longer than any save takes, even one that waits on a slow disk.
    const time_t before = std::time(nullptr) - 10 * 60;
    const std::string base = NameIn(path);
    while ( const dirent* entry = readdir(listing) )
    {
        struct stat status;
        if ( IsTemporaryOf(entry->d_name, base) &&
             fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_mtime < before )
            (void)unlinkat(folder, entry->d_name, 0);
    }
    closedir(listing);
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
    wxLogSysError("File '%s' couldn't be renamed '%s'", Printable(source), Printable(target));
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

} // namespace SavedFile
