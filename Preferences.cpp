#include "Preferences.h"

#include <climits>
#include <memory>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace
{

const wxString PreferencesFile = "preferences.ini";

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
    return std::make_unique<wxFileConfig>("galvorance_launcher", wxEmptyString,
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
    if ( !wxFile::Exists(PreferencesFile) )
    {
        wxLogMessage("Preferences file not found, creating a new one.");
        StorePreferences(defaults, UserChoices::Keep);
    }

    wxFileInputStream file(PreferencesFile);
    // Where "preferences.ini" cannot be read (a game folder the player may
    // not write to), the saves went to the per-user file. Reading a stream
    // that failed to open would trip a toolkit assertion.
    const std::unique_ptr<wxFileConfig> reader =
        file.IsOk() ? NewStreamConfig(file) : NewUserConfig();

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

// The writer is the toolkit's per-user config, so when the file cannot be
// written its unsaved lines reach "~/.galvorance_launcher" as it is destroyed.
void StorePreferences(const GameChoices& choices, UserChoices userChoices)
{
    const std::unique_ptr<wxFileConfig> writer = NewUserConfig();
    writer->Write("device", static_cast<long>(choices.device));
    writer->Write("resolution", choices.resolution);
    writer->Write("fullscreen", choices.fullscreen ? 1L : 0L);
    writer->Write("quality", static_cast<long>(choices.quality));

    wxFileOutputStream stream(PreferencesFile);
    // Saving into a stream that failed to open trips a toolkit assertion.
    if ( stream.IsOk() )
    {
        writer->Save(stream, wxConvAuto());
        return;
    }
    wxLogError("Error saving user configuration data.");
    if ( userChoices == UserChoices::Keep &&
         HoldsChoices(*NewUserConfig(wxCONFIG_USE_LOCAL_FILE)) )
        writer->DisableAutoSave();
}
