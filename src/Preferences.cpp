#include "Preferences.h"

#include <climits>
#include <memory>
#include <string>

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#ifdef __UNIX__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif
#ifdef __WINDOWS__
#include <io.h>

#include <wx/msw/wrapwin.h>
#endif

namespace
{

const wxString PreferencesFile = "preferences.ini";
const wxString ApplicationName = "galvorance_launcher";
// The per-user file's note of the game folder its choices were saved for.
const wxString FolderKey = "folder";

// The toolkit's config parser asserts on lines it copes with all the same (a
// key that is empty, a group header given twice); a hand-edited file must not
// stop the launcher in an assertion dialog while it is parsed. Only parsing:
// everything else runs with the toolkit's checks in place.
class ParserAssertionsOff
{
public:
    ParserAssertionsOff() : m_handler(wxSetAssertHandler(nullptr)) {}
    ~ParserAssertionsOff() { wxSetAssertHandler(m_handler); }

    ParserAssertionsOff(const ParserAssertionsOff&) = delete;
    ParserAssertionsOff& operator=(const ParserAssertionsOff&) = delete;

private:
    const wxAssertHandler_t m_handler;
};

// The toolkit's config of this application: "~/.galvorance_launcher" over
// "/etc/galvorance_launcher.conf", or only the per-user file.
std::unique_ptr<wxFileConfig> NewUserConfig(
    long style = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE)
{
    const ParserAssertionsOff quiet;
    auto config = std::make_unique<wxFileConfig>(ApplicationName, wxEmptyString,
                                                 wxEmptyString, wxEmptyString,
                                                 style, wxConvAuto());
    // The stored texts are choices, never paths: "$HOME" is no folder.
    config->SetExpandEnvVars(false);
    return config;
}

std::unique_ptr<wxFileConfig> NewStreamConfig(wxInputStream& stream)
{
    const ParserAssertionsOff quiet;
    auto config = std::make_unique<wxFileConfig>(stream, wxConvAuto());
    config->SetExpandEnvVars(false);
    return config;
}

bool HoldsChoices(const wxFileConfig& config)
{
    return config.HasEntry("device") || config.HasEntry("resolution") ||
           config.HasEntry("fullscreen") || config.HasEntry("quality");
}

// The game folder, as the per-user file notes it.
wxString GameFolder()
{
    return wxGetCwd();
}

// The per-user config where its choices stand in for those of this folder:
// they were saved for it (its "preferences.ini" could not take them), or,
// without a note of the folder they belong to, "preferences.ini" is missing
// or may not be written. Else none.
std::unique_ptr<wxFileConfig> UserConfigStandingIn()
{
    if ( !wxFileExists(wxFileConfig::GetLocalFileName(ApplicationName)) )
        return nullptr;
    const std::unique_ptr<wxFileConfig> local = NewUserConfig(wxCONFIG_USE_LOCAL_FILE);
    if ( !HoldsChoices(*local) )
        return nullptr;
    wxString folder;
    if ( local->Read(FolderKey, &folder) )
    {
        if ( folder != GameFolder() )
            return nullptr;
    }
    else if ( wxFileName::IsFileWritable(PreferencesFile) )
    {
        return nullptr;
    }
    return NewUserConfig();
}

// After a save into this folder's "preferences.ini", the per-user choices
// saved for it stand in no more; the player's own lines stay.
void DropStandIn()
{
    if ( !wxFileExists(wxFileConfig::GetLocalFileName(ApplicationName)) )
        return;
    const std::unique_ptr<wxFileConfig> local = NewUserConfig(wxCONFIG_USE_LOCAL_FILE);
    local->DisableAutoSave();
    wxString folder;
    if ( !local->Read(FolderKey, &folder) || folder != GameFolder() )
        return;
    local->DeleteEntry(FolderKey, false);
    for ( const char* key : {"device", "resolution", "fullscreen", "quality"} )
        local->DeleteEntry(key, false);
    local->Flush();
}

// A text as a log line shows it: a control character appears escaped, so
// that a stored value cannot start a line of its own.
wxString Printable(const wxString& text)
{
    wxString shown;
    for ( const wxUniChar c : text )
    {
        const wxUint32 code = c.GetValue();
        if ( code == '\n' )
            shown += "\\n";
        else if ( code == '\r' )
            shown += "\\r";
        else if ( code == '\t' )
            shown += "\\t";
        else if ( code < 0x20 || (code >= 0x7F && code < 0xA0) )
            shown += wxString::Format("\\x%02X", static_cast<unsigned>(code));
        else
            shown += c;
    }
    return shown;
}

// An integer as the preferences file stores it.
wxString Text(long value)
{
    return wxString::Format("%ld", value);
}

// A stored index, or -1 (no entry) for one no list could hold.
int ReadIndex(const wxFileConfig& config, const wxString& key, int fallback)
{
    const long value = config.ReadLong(key, fallback);
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : -1;
}

// The toolkit's config of this application, holding the four choices. It
// writes nothing by itself: where its lines go is the caller's decision.
std::unique_ptr<wxFileConfig> NewWriter(const GameChoices& choices)
{
    std::unique_ptr<wxFileConfig> writer = NewUserConfig();
    writer->DisableAutoSave();
    writer->Write("device", static_cast<long>(choices.device));
    writer->Write("resolution", choices.resolution);
    writer->Write("fullscreen", choices.fullscreen ? 1L : 0L);
    writer->Write("quality", static_cast<long>(choices.quality));
    return writer;
}

#ifdef __UNIX__
// The file a save replaces, or false where a link on the way belongs to
// another user than the player or root: in a folder others may write, such
// a link could aim the save at any of the player's files. A link that may be
// followed stays, and its target gets the new lines.
bool SavedFile(wxString& saved)
{
    // Bytes, as the system names files; decoded as the toolkit decodes names.
    std::string path(PreferencesFile.utf8_str());
    // As many links as the system itself follows before it gives up.
    for ( int hop = 0; hop < 40; ++hop )
    {
        struct stat status;
        if ( lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) )
            break;
        if ( status.st_uid != geteuid() && status.st_uid != 0 )
        {
            wxLogError("'%s' is a link of another user's, which a save does not follow.",
                       wxString(path.c_str(), *wxConvFileName));
            return false;
        }
        std::vector<char> target(status.st_size > 0 ? status.st_size + 1 : 4096);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if ( length <= 0 || static_cast<size_t>(length) >= target.size() )
            break;
        const std::string name(target.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        path = name[0] == '/' || slash == std::string::npos
                   ? name
                   : path.substr(0, slash + 1) + name;
    }
    saved = wxString(path.c_str(), *wxConvFileName);
    return true;
}
#else
// Other systems' links are no concern of a launcher's saves.
bool SavedFile(wxString& saved)
{
    saved = PreferencesFile;
    return true;
}
#endif

// The writer's lines as the file holds them.
std::string Lines(wxFileConfig& writer)
{
    wxMemoryOutputStream stream;
    writer.Save(stream, wxConvAuto());
    std::string bytes(static_cast<size_t>(stream.GetLength()), '\0');
    stream.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// Every byte, or false once a write fails (the toolkit logs it). The
// toolkit's file stream takes a short write for a whole one.
bool WriteAll(wxFile& file, const std::string& bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while ( left > 0 )
    {
        const size_t written = file.Write(data, left);
        if ( written == 0 )
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// A new file gets the old one's permission bits and, where the player
// belongs to it, its group (the kernel refuses any other), so that the other
// players of a shared folder can still save; a first one gets the usual ones.
// Never set-user-id, set-group-id or sticky: a choices file runs nothing.
void KeepPermissions(const wxString& old, wxFile& file)
{
#ifdef __UNIX__
    struct stat status;
    if ( stat(old.fn_str(), &status) != 0 )
        return;
    (void)fchown(file.fd(), static_cast<uid_t>(-1), status.st_gid);
    (void)fchmod(file.fd(), status.st_mode & 0777);
#else
    // Other systems keep no such bits for the launcher to carry over.
    wxUnusedVar(old);
    wxUnusedVar(file);
#endif
}

// The file's bytes on the disk, not only in the system's cache.
bool SyncToDisk(wxFile& file)
{
#ifdef __WINDOWS__
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    if ( ::FlushFileBuffers(handle) )
        return true;
    wxLogSysError("can't flush file descriptor %d", file.fd());
    return false;
#else
    // fsync(), which logs its failure.
    return file.Flush();
#endif
}

// Puts source in the place of target in one step (or not at all). The
// toolkit's wxRenameFile, where the rename fails, copies the bytes over the
// target instead (on Unix removing it first), which is no one step.
bool Replace(const wxString& source, const wxString& target)
{
#ifdef __WINDOWS__
    // rename() there refuses a target that exists.
    const bool replaced =
        ::MoveFileExW(source.wc_str(), target.wc_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const bool replaced = wxRename(source, target) == 0;
#endif
    if ( !replaced )
        wxLogSysError("File '%s' couldn't be renamed '%s'", source, target);
    return replaced;
}

// The rename on the disk itself, so that a power loss leaves the new file or
// the old one. Where the folder cannot be opened the rename stands unsynced.
void SyncFolderOf(const wxString& file)
{
#ifdef __UNIX__
    const wxString folder = wxFileName(file).GetPath();
    const int fd = open(folder.empty() ? "." : static_cast<const char*>(folder.fn_str()),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( fd < 0 )
        return;
    (void)fsync(fd);
    close(fd);
#else
    // MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
    wxUnusedVar(file);
#endif
}

// Writes the writer's lines to a file of their own beside the saved file,
// on the disk before it takes that file's place (else a power loss can
// leave an empty file); on any failure the saved file is as it was and the
// new one is gone.
bool SaveBeside(wxFileConfig& writer)
{
    wxString target;
    if ( !SavedFile(target) )
        return false;
    // A rename replaces even a file that may not be written.
    if ( wxFile::Exists(target) && !wxFile().Open(target, wxFile::read_write) )
        return false;

    const wxString temporary =
        wxString::Format("%s.%lu.tmp", target, wxGetProcessId());
    wxFile file;
    if ( !file.Open(temporary, wxFile::write_excl) )
        return false;
    KeepPermissions(target, file);
    const bool written = WriteAll(file, Lines(writer)) && SyncToDisk(file);
    const bool closed = file.Close();
    if ( written && closed && Replace(temporary, target) )
    {
        SyncFolderOf(target);
        return true;
    }
    wxRemoveFile(temporary);
    return false;
}

} // anonymous namespace

GameChoices DefaultChoices()
{
    GameChoices choices;
    choices.device = 0;
    choices.resolution = "1920x1080";
    choices.fullscreen = true;
    choices.quality = 1;
    return choices;
}

GameChoices ReadPreferences()
{
    const GameChoices defaults = DefaultChoices();
    std::unique_ptr<wxFileConfig> reader = UserConfigStandingIn();
    if ( !reader )
    {
        if ( !wxFile::Exists(PreferencesFile) )
        {
            wxLogMessage("Preferences file not found, creating a new one.");
            StorePreferences(defaults);
        }
        wxFileInputStream file(PreferencesFile);
        // Reading a stream that failed to open would trip a toolkit
        // assertion. Where the saves went to the per-user file, it has them;
        // else every key counts as missing.
        if ( file.IsOk() )
            reader = NewStreamConfig(file);
        else if ( !(reader = UserConfigStandingIn()) )
            reader = NewUserConfig(0);
    }

    // The log shows the stored texts as they are, a missing key as the text
    // a first start stores.
    GameChoices stored;
    stored.resolution = reader->Read("resolution", defaults.resolution);
    wxLogMessage("Device     : %s",
                 Printable(reader->Read("device", Text(defaults.device))));
    wxLogMessage("Resolution : %s", Printable(stored.resolution));
    wxLogMessage("fullscreen : %s",
                 Printable(reader->Read("fullscreen", Text(defaults.fullscreen ? 1 : 0))));
    wxLogMessage("quality    : %s",
                 Printable(reader->Read("quality", Text(defaults.quality))));

    stored.device = ReadIndex(*reader, "device", defaults.device);
    // Only a stored 1 checks the box: a file without the key (an empty one)
    // leaves it unchecked, although the log line above shows the default "1".
    stored.fullscreen = reader->ReadLong("fullscreen", 0) == 1;
    stored.quality = ReadIndex(*reader, "quality", defaults.quality);
    return stored;
}

void StorePreferences(const GameChoices& choices)
{
    std::unique_ptr<wxFileConfig> writer = NewWriter(choices);
    // The note belongs to the per-user file alone.
    writer->DeleteEntry(FolderKey, false);
    if ( SaveBeside(*writer) )
    {
        DropStandIn();
        return;
    }
    wxLogError("Error saving user configuration data.");
    // Written here, not left to a writer's destructor: one whose lines were
    // saved beside the file counts as saved, and would write nothing.
    writer = NewWriter(choices);
    writer->Write(FolderKey, GameFolder());
    writer->Flush();
}
