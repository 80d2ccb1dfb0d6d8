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
#include <sys/stat.h>
#endif
#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>
#endif

namespace
{

const wxString PreferencesFile = "preferences.ini";
const wxString ApplicationName = "galvorance_launcher";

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
    return std::make_unique<wxFileConfig>(ApplicationName, wxEmptyString,
                                          wxEmptyString, wxEmptyString, style,
                                          wxConvAuto());
}

std::unique_ptr<wxFileConfig> NewStreamConfig(wxInputStream& stream)
{
    const ParserAssertionsOff quiet;
    return std::make_unique<wxFileConfig>(stream, wxConvAuto());
}

bool HoldsChoices(const wxFileConfig& config)
{
    return config.HasEntry("device") || config.HasEntry("resolution") ||
           config.HasEntry("fullscreen") || config.HasEntry("quality");
}

// The per-user config when the choices it holds were saved after those of
// "preferences.ini": that file is missing or may not be written (so saves
// went around it), or it is older. Else none.
std::unique_ptr<wxFileConfig> UserConfigSavedLater()
{
    const wxString user = wxFileConfig::GetLocalFileName(ApplicationName);
    if ( !wxFileExists(user) )
        return nullptr;
    // The times count whole seconds; within one, "preferences.ini" wins.
    if ( wxFileName::IsFileWritable(PreferencesFile) &&
         wxFileModificationTime(user) <= wxFileModificationTime(PreferencesFile) )
        return nullptr;
    if ( !HoldsChoices(*NewUserConfig(wxCONFIG_USE_LOCAL_FILE)) )
        return nullptr;
    return NewUserConfig();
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

// The file a save replaces: a link is followed to its target, so the link
// stays and the target gets the new lines.
wxString SavedFile()
{
    wxFileName file(PreferencesFile);
    // As many links as the system itself follows before it gives up.
    for ( int hop = 0; hop < 40 && file.Exists(wxFILE_EXISTS_SYMLINK); ++hop )
    {
        const wxFileName target = file.ResolveLink();
        if ( !target.IsOk() )
            break;
        file = target;
    }
    return file.GetFullPath();
}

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

// A new file gets the old one's permissions, as rewriting it in place kept
// them; a first one gets the usual ones for a new file.
void KeepPermissions(const wxString& old, wxFile& file)
{
#ifdef __UNIX__
    struct stat status;
    if ( stat(old.fn_str(), &status) == 0 )
        (void)fchmod(file.fd(), status.st_mode & 07777);
#else
    // Other systems keep no such bits for the launcher to carry over.
    wxUnusedVar(old);
    wxUnusedVar(file);
#endif
}

// Puts source in the place of target in one step (or not at all): the
// toolkit's wxRenameFile would fall back on deleting target and copying.
bool Replace(const wxString& source, const wxString& target)
{
#ifdef __WINDOWS__
    // rename() there refuses a target that exists.
    const bool replaced = ::MoveFileExW(source.wc_str(), target.wc_str(),
                                        MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool replaced = wxRename(source, target) == 0;
#endif
    if ( !replaced )
        wxLogSysError("File '%s' couldn't be renamed '%s'", source, target);
    return replaced;
}

// Writes the writer's lines to a file of their own beside the saved file,
// then puts it in that file's place; on any failure the saved file is as it
// was and the new one is gone.
bool SaveBeside(wxFileConfig& writer)
{
    const wxString target = SavedFile();
    // A rename replaces even a file that may not be written.
    if ( wxFile::Exists(target) && !wxFile().Open(target, wxFile::read_write) )
        return false;

    const wxString temporary =
        wxString::Format("%s.%lu.tmp", target, wxGetProcessId());
    wxFile file;
    if ( !file.Open(temporary, wxFile::write_excl) )
        return false;
    KeepPermissions(target, file);
    const bool written = WriteAll(file, Lines(writer));
    const bool closed = file.Close();
    if ( written && closed && Replace(temporary, target) )
        return true;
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
    std::unique_ptr<wxFileConfig> reader = UserConfigSavedLater();
    if ( !reader )
    {
        // The per-user file holds no choices that defaults could replace.
        if ( !wxFile::Exists(PreferencesFile) )
        {
            wxLogMessage("Preferences file not found, creating a new one.");
            StorePreferences(defaults);
        }
        wxFileInputStream file(PreferencesFile);
        // Reading a stream that failed to open would trip a toolkit
        // assertion; the saves then went to the per-user file.
        reader = file.IsOk() ? NewStreamConfig(file) : NewUserConfig();
    }

    // The log shows the stored texts as they are, a missing key as the text
    // a first start stores.
    GameChoices stored;
    stored.resolution = reader->Read("resolution", defaults.resolution);
    wxLogMessage("Device     : %s", reader->Read("device", Text(defaults.device)));
    wxLogMessage("Resolution : %s", stored.resolution);
    wxLogMessage("fullscreen : %s",
                 reader->Read("fullscreen", Text(defaults.fullscreen ? 1 : 0)));
    wxLogMessage("quality    : %s", reader->Read("quality", Text(defaults.quality)));

    stored.device = ReadIndex(*reader, "device", defaults.device);
    // Only a stored 1 checks the box: a file without the key (an empty one)
    // leaves it unchecked, although the log line above shows the default "1".
    stored.fullscreen = reader->ReadLong("fullscreen", 0) == 1;
    stored.quality = ReadIndex(*reader, "quality", defaults.quality);
    return stored;
}

void StorePreferences(const GameChoices& choices)
{
    if ( SaveBeside(*NewWriter(choices)) )
        return;
    wxLogError("Error saving user configuration data.");
    // Written here, not left to a writer's destructor: one whose lines were
    // saved beside the file counts as saved, and would write nothing.
    NewWriter(choices)->Flush();
}
