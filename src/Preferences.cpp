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

#include "SaveFile.h"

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

// Writes the writer's lines to a file of their own beside the saved file,
// on the disk before it takes that file's place (else a power loss can
// leave an empty file); on any failure the saved file is as it was and the
// new one is gone.
bool SaveBeside(wxFileConfig& writer)
{
    wxString target;
    if ( !SaveFile::Target(PreferencesFile, target) )
        return false;
    // A rename replaces even a file that may not be written.
    if ( wxFile::Exists(target) && !wxFile().Open(target, wxFile::read_write) )
        return false;

    const wxString temporary =
        wxString::Format("%s.%lu.tmp", target, wxGetProcessId());
    wxFile file;
    if ( !file.Open(temporary, wxFile::write_excl) )
        return false;
    SaveFile::KeepPermissions(target, file);
    const bool written = WriteAll(file, Lines(writer)) && SaveFile::SyncToDisk(file);
    const bool closed = file.Close();
    if ( written && closed && SaveFile::Replace(temporary, target) )
    {
        SaveFile::SyncFolderOf(target);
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
