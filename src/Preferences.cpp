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

#include "LogText.h"
#include "SavedFile.h"
#include "WorkingFolder.h"

namespace
{

const wxString PreferencesFile = "preferences.ini";
const wxString ApplicationName = "galvorance_launcher";
// The per-user file's note of the game folder its choices were saved for.
const wxString FolderKey = "folder";
// Beside it, what tells that folder apart (WorkingFolderIdentity()), so that
// finding this folder's choices touches no other folder; and what stood as
// its "preferences.ini" when they went around it (SavedFile::Identity()): a
// file saved there since is newer than they are.
const wxString IdentityKey = "identity";
const wxString InsteadOfKey = "instead-of";
// The per-user file's groups of the choices saved for each folder its
// "preferences.ini" could not take, one group per folder: "[folder-1]",
// "[folder-2]" and on. Never copied into a "preferences.ini".
const wxString FolderGroupPrefix = "folder-";
const char* const ChoiceKeys[] = {"device", "resolution", "fullscreen", "quality"};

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

// While the files are parsed, the parser's messages, which show what the
// files hold, reach the log escaped, and only the first few of them.
class ParserMessages : public wxLogChain
{
public:
    ParserMessages() : wxLogChain(nullptr) {}
    ~ParserMessages() override
    {
        wxLog::SetActiveTarget(GetOldLog());
        if ( m_left > 0 )
            wxLogWarning("%lu more messages of the parser are not shown.", m_left);
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg,
                     const wxLogRecordInfo& info) override
    {
        if ( m_shown < Shown )
        {
            ++m_shown;
            wxLogChain::DoLogRecord(level, Printable(msg), info);
        }
        else
            ++m_left;
    }

private:
    static constexpr unsigned long Shown = 10;
    unsigned long m_shown = 0;
    unsigned long m_left = 0;
};

// While it lives, the last error logged, which still reaches the log.
class LastError : public wxLogChain
{
public:
    LastError() : wxLogChain(nullptr) {}
    const wxString& Text() const { return m_text; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg,
                     const wxLogRecordInfo& info) override
    {
        if ( level <= wxLOG_Error )
            m_text = msg;
        wxLogChain::DoLogRecord(level, msg, info);
    }

private:
    wxString m_text;
};

wxString UserFileName()
{
    return wxFileConfig::GetLocalFileName(ApplicationName);
}

// The bytes of a file that may be read as the launcher's own, read from
// file, left open; a file planted in its place (a device, a pipe, a huge
// file, a link of another user's) is told in the log and counts as
// unreadable. Given missing, nothing at the end of the links is no fault but
// is told there.
bool Readable(const wxString& name, std::string& bytes, wxFile& file, bool* missing = nullptr)
{
    bytes.clear();
    file.Close();
    wxString why;
    wxFileOffset size = 0;
    switch ( SavedFile::OpenToRead(name, file, why) )
    {
        case SavedFile::Read::Missing:
            if ( missing )
            {
                *missing = true;
                return false;
            }
            wxLogError("can't open file '%s' (%s)", Printable(name), why);
            return false;
        case SavedFile::Read::Done:
            if ( !SavedFile::IsRegular(file, size) )
                why = "not a regular file";
            else if ( size > SavedFile::MaxBytes )
                why = "larger than 1 MiB";
            break;
        case SavedFile::Read::Unopened:
            wxLogError("can't open file '%s' (%s)", Printable(name), why);
            return false;
        case SavedFile::Read::Refused:
            break;
    }
    if ( !why.empty() )
    {
        wxLogError("'%s' is not read: it is %s.", Printable(name), why);
        return false;
    }
    // A chunk past the limit at most: a file grown since it was opened is
    // refused too. The toolkit logs a failed read.
    char chunk[65536];
    while ( bytes.size() <= static_cast<size_t>(SavedFile::MaxBytes) )
    {
        const ssize_t got = file.Read(chunk, sizeof chunk);
        if ( got == wxInvalidOffset )
            return false;
        if ( got == 0 )
            return true;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    wxLogError("'%s' is not read: it is larger than 1 MiB.", Printable(name));
    return false;
}

bool Readable(const wxString& name, std::string& bytes)
{
    wxFile file;
    return Readable(name, bytes, file);
}

std::unique_ptr<wxFileConfig> NewStreamConfig(wxInputStream& stream);

// The per-user file as one read or save of the choices finds it: read once,
// so that a file that may not be read is told once, and then kept up to date
// with what the save writes there.
class UserFile
{
public:
    UserFile()
        : m_name(UserFileName()),
          m_exists(wxFileName::Exists(m_name, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
    {
        const LastError error;
        Look();
        m_refusal = error.Text();
    }

    // Why it may not be read, as logged when it was looked at; else empty.
    const wxString& Refusal() const { return m_refusal; }

    // Its own lines, for a look or a change; none where it exists but may
    // not be read, so that a save leaves it alone.
    std::unique_ptr<wxFileConfig> Lines() const
    {
        if ( m_exists && !m_readable )
            return nullptr;
        wxMemoryInputStream stream(m_bytes.data(), m_bytes.size());
        return NewStreamConfig(stream);
    }

    // The toolkit's config of this application: the file, where it may be
    // read, over "/etc/galvorance_launcher.conf".
    std::unique_ptr<wxFileConfig> OverSystemFile() const
    {
        const ParserAssertionsOff quiet;
        const ParserMessages shown;
        // The file checked, not whatever its name leads to by now.
        auto config = std::make_unique<wxFileConfig>(
            ApplicationName, wxEmptyString,
            m_readable ? SavedFile::NameOfOpen(m_file, m_name) : wxString(), wxEmptyString,
            wxCONFIG_USE_GLOBAL_FILE | (m_readable ? wxCONFIG_USE_LOCAL_FILE : 0),
            wxConvAuto());
        // The stored texts are choices, never paths: "$HOME" is no folder.
        config->SetExpandEnvVars(false);
        // Saved only as a whole, through SaveBeside.
        config->DisableAutoSave();
        return config;
    }

    // Replaces the file with these lines as SaveBeside does.
    bool Save(const std::string& bytes);

private:
    // Reads it where it exists; a link of the player's own to a file not
    // made yet leads to where a save creates it.
    void Look()
    {
        bool missing = false;
        m_readable = m_exists && Readable(m_name, m_bytes, m_file, &missing);
        if ( missing )
            m_exists = false;
    }

    const wxString m_name;
    std::string m_bytes;
    wxFile m_file;
    bool m_exists;
    bool m_readable = false;
    wxString m_refusal;
};

std::unique_ptr<wxFileConfig> NewStreamConfig(wxInputStream& stream)
{
    const ParserAssertionsOff quiet;
    const ParserMessages shown;
    auto config = std::make_unique<wxFileConfig>(stream, wxConvAuto());
    config->SetExpandEnvVars(false);
    return config;
}

bool HoldsChoices(const wxFileConfig& config)
{
    for ( const char* key : ChoiceKeys )
    {
        if ( config.HasEntry(key) )
            return true;
    }
    return false;
}

// The per-user file's groups of folders' choices.
wxArrayString FolderGroups(const wxFileConfig& config)
{
    wxArrayString groups;
    wxString group;
    long index;
    for ( bool more = config.GetFirstGroup(group, index); more;
          more = config.GetNextGroup(group, index) )
    {
        if ( group.StartsWith(FolderGroupPrefix) )
            groups.push_back("/" + group);
    }
    return groups;
}

// The per-user group saved for this folder, or "": one noting its name or
// what tells it apart, compared as texts.
wxString GroupOfThisFolder(const wxFileConfig& config)
{
    const wxString here = WorkingFolder(), identity = WorkingFolderIdentity();
    for ( const wxString& group : FolderGroups(config) )
    {
        wxString folder, noted;
        if ( (config.Read(group + "/" + FolderKey, &folder) && folder == here) ||
             (config.Read(group + "/" + IdentityKey, &noted) && noted == identity) )
            return group;
    }
    return wxString();
}

// Whether the group's choices are newer than "preferences.ini": it stands
// as it stood when they went around it (a group of before notes nothing).
bool NewerThanTheFile(const wxFileConfig& config, const wxString& group)
{
    wxString noted;
    return !config.Read(group + "/" + InsteadOfKey, &noted) ||
           noted == SavedFile::Identity(PreferencesFile);
}

// Whether the choices at the top of the per-user file, from a launcher of
// before, were saved for this folder.
bool TopNotesThisFolder(const wxFileConfig& config)
{
    wxString folder;
    return config.Read("/" + FolderKey, &folder) && folder == WorkingFolder();
}

// The per-user config where its choices stand in for those of this folder,
// with its path at them: they were saved for it (its "preferences.ini" could
// not take them), or, at the top of the file and without a note of the
// folder they belong to, "preferences.ini" is missing or may not be
// written. Else none.
std::unique_ptr<wxFileConfig> UserConfigStandingIn(const UserFile& user)
{
    const std::unique_ptr<wxFileConfig> local = user.Lines();
    if ( !local )
        return nullptr;
    const wxString group = GroupOfThisFolder(*local);
    if ( !group.empty() && !NewerThanTheFile(*local, group) )
        return nullptr;
    if ( group.empty() )
    {
        if ( !HoldsChoices(*local) )
            return nullptr;
        if ( local->HasEntry(FolderKey) ? !TopNotesThisFolder(*local)
                                        : wxFileName::IsFileWritable(PreferencesFile) )
            return nullptr;
    }
    std::unique_ptr<wxFileConfig> config = user.OverSystemFile();
    config->SetPath(group.empty() ? "/" : group);
    return config;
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

void WriteChoices(wxFileConfig& config, const GameChoices& choices)
{
    config.Write("device", static_cast<long>(choices.device));
    config.Write("resolution", choices.resolution);
    config.Write("fullscreen", choices.fullscreen ? 1L : 0L);
    config.Write("quality", static_cast<long>(choices.quality));
}

// The lines for "preferences.ini": the four choices over the per-user
// file's own lines, without what it keeps for folders.
std::unique_ptr<wxFileConfig> NewWriter(const UserFile& user, const GameChoices& choices)
{
    std::unique_ptr<wxFileConfig> writer = user.OverSystemFile();
    for ( const wxString& group : FolderGroups(*writer) )
        writer->DeleteGroup(group);
    // The notes belong to the per-user file alone.
    for ( const wxString& note : {FolderKey, IdentityKey, InsteadOfKey} )
        writer->DeleteEntry(note, false);
    WriteChoices(*writer, choices);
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

bool UserFile::Save(const std::string& bytes)
{
    if ( !SavedFile::SaveBeside(m_name, bytes) )
        return false;
    // The file saved, for what reads it next.
    m_exists = true;
    Look();
    return true;
}

// After a save into this folder's "preferences.ini", the per-user choices
// saved for it stand in no more; the player's own lines stay.
void DropStandIn(UserFile& user)
{
    const std::unique_ptr<wxFileConfig> local = user.Lines();
    if ( !local )
        return;
    bool changed = false;
    for ( wxString group = GroupOfThisFolder(*local); !group.empty();
          group = GroupOfThisFolder(*local) )
    {
        local->DeleteGroup(group);
        changed = true;
    }
    if ( TopNotesThisFolder(*local) )
    {
        for ( const wxString& note : {FolderKey, IdentityKey, InsteadOfKey} )
            local->DeleteEntry(note, false);
        for ( const char* key : ChoiceKeys )
            local->DeleteEntry(key, false);
        changed = true;
    }
    if ( changed )
        user.Save(Lines(*local));
}

// The choices for this folder into the per-user file, beside those of other
// folders and the player's own lines.
bool SaveForThisFolder(UserFile& user, const GameChoices& choices)
{
    const std::unique_ptr<wxFileConfig> local = user.Lines();
    if ( !local )
        return false;
    wxString group = GroupOfThisFolder(*local);
    for ( long n = 1; group.empty(); ++n )
    {
        const wxString free = wxString::Format("/%s%ld", FolderGroupPrefix, n);
        if ( !local->HasGroup(free) )
            group = free;
    }
    local->SetPath(group);
    local->Write(FolderKey, WorkingFolder());
    local->Write(IdentityKey, WorkingFolderIdentity());
    local->Write(InsteadOfKey, SavedFile::Identity(PreferencesFile));
    WriteChoices(*local, choices);
    local->SetPath("/");
    return user.Save(Lines(*local));
}

bool Store(UserFile& user, const GameChoices& choices, UnsavedChoices* unsaved)
{
    UnsavedChoices why;
    {
        const LastError error;
        if ( SavedFile::SaveBeside(PreferencesFile, Lines(*NewWriter(user, choices))) )
        {
            DropStandIn(user);
            return true;
        }
        why.folderError = error.Text();
    }
    wxLogError("Error saving user configuration data.");
    {
        const LastError error;
        if ( SaveForThisFolder(user, choices) )
            return true;
        // A file that may not be read is left alone, for the reason logged
        // when it was looked at.
        why.userError = error.Text().empty() ? user.Refusal() : error.Text();
        why.userFile = UserFileName();
    }
    wxLogError("The choices could not be saved in '%s' either.", Printable(UserFileName()));
    if ( unsaved )
        *unsaved = why;
    return false;
}

// What stands as "preferences.ini", through the links a save follows; one
// of another user's counts as something a save leaves alone (the read says
// why).
SavedFile::Standing WhatStandsHere()
{
    const wxLogNull quiet;
    wxString target, what;
    if ( !SavedFile::Target(PreferencesFile, target) )
        return SavedFile::Standing::Other;
    return SavedFile::WhatStands(target, what);
}

} // anonymous namespace

GameChoices ReadPreferences()
{
    const GameChoices defaults = DefaultChoices();
    UserFile user;
    std::unique_ptr<wxFileConfig> reader = UserConfigStandingIn(user);
    // What stands here matters only where the per-user file holds nothing.
    const SavedFile::Standing standing =
        reader ? SavedFile::Standing::Regular : WhatStandsHere();
    if ( !reader && standing == SavedFile::Standing::Discard )
    {
        // Nothing is kept here: every start is a first one.
        wxMemoryInputStream nothing(nullptr, 0);
        reader = NewStreamConfig(nothing);
        WriteChoices(*reader, defaults);
    }
    if ( !reader )
    {
        if ( standing == SavedFile::Standing::Missing )
        {
            wxLogMessage("Preferences file not found, creating a new one.");
            Store(user, defaults, nullptr);
        }
        // Where the saves went to the per-user file, it has them; else
        // every key counts as missing.
        std::string bytes;
        if ( Readable(PreferencesFile, bytes) )
        {
            wxMemoryInputStream file(bytes.data(), bytes.size());
            reader = NewStreamConfig(file);
        }
        else if ( !(reader = UserConfigStandingIn(user)) )
        {
            wxMemoryInputStream nothing(nullptr, 0);
            reader = NewStreamConfig(nothing);
        }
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

bool StorePreferences(const GameChoices& choices, UnsavedChoices* unsaved)
{
    UserFile user;
    return Store(user, choices, unsaved);
}
