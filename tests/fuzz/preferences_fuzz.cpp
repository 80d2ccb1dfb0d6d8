// Feeds bytes to the preferences reader as "preferences.ini" and as the
// per-user file, the latter with and without a note of this folder, and
// saves what it read; once more where "preferences.ini" cannot be saved (a
// folder stands in its place), so that the save changes the per-user file. A crash, a sanitizer report, a toolkit assertion or a
// value line of the log that holds a control character fails the run.

#include "Preferences.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace
{

std::string g_dir;
std::string g_work;
std::string g_userFile;

int RemoveOne(const char* path, const struct stat*, int, FTW*)
{
    return std::remove(path);
}

void RemoveFolder()
{
    nftw(g_dir.c_str(), RemoveOne, 8, FTW_DEPTH | FTW_PHYS);
}

void AbortOnAssert(const wxString& file, int line, const wxString& func,
                   const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion at %s:%d in %s: %s %s\n",
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()),
                 static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

// Discards the log, but a line that shows a stored value must be one line
// of the launcher's own.
class ValueLinesCheck : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        static const char* const values[] = {"Device     : ", "Resolution : ",
                                             "fullscreen : ", "quality    : "};
        bool value = false;
        for ( const char* start : values )
            value = value || msg.StartsWith(start);
        if ( !value )
            return;
        for ( const wxUniChar c : msg )
        {
            if ( c.GetValue() < 0x20 || c.GetValue() == 0x7F )
            {
                std::fprintf(stderr, "a control character in the log line '%s'\n",
                             static_cast<const char*>(msg.utf8_str()));
                std::abort();
            }
        }
    }
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if ( !file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
         std::fclose(file) != 0 )
    {
        std::perror(path.c_str());
        std::abort();
    }
}

} // anonymous namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of its own, on tmpfs where there is one: every save syncs.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/galvorance-fuzz.XXXXXX";
    if ( !mkdtemp(&dir[0]) )
    {
        std::perror("mkdtemp");
        std::abort();
    }
    g_dir = dir;
    std::atexit(RemoveFolder);
    g_work = dir + "/game";
    const std::string home = dir + "/home";
    if ( mkdir(g_work.c_str(), 0755) != 0 || mkdir(home.c_str(), 0755) != 0 ||
         chdir(g_work.c_str()) != 0 )
    {
        std::perror(dir.c_str());
        std::abort();
    }
    setenv("HOME", home.c_str(), 1);
    g_userFile = home + "/.galvorance_launcher";

    static wxInitializer toolkit;
    if ( !toolkit.IsOk() )
        std::abort();
    wxSetAssertHandler(AbortOnAssert);
    wxLog::SetActiveTarget(new ValueLinesCheck);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // As "preferences.ini".
    std::remove(g_userFile.c_str());
    WriteBytes("preferences.ini", bytes);
    StorePreferences(ReadPreferences());

    // As the per-user file where "preferences.ini" is missing.
    std::remove("preferences.ini");
    WriteBytes(g_userFile, bytes);
    StorePreferences(ReadPreferences());

    // As the per-user file holding choices saved for this folder.
    WriteBytes(g_userFile, bytes + "\nfolder=" + g_work + "\n");
    StorePreferences(ReadPreferences());

    // As the per-user file, which the save of the choices read then changes.
    std::remove("preferences.ini");
    if ( mkdir("preferences.ini", 0755) != 0 )
    {
        std::perror("preferences.ini");
        std::abort();
    }
    WriteBytes(g_userFile, bytes);
    StorePreferences(ReadPreferences());
    StorePreferences(ReadPreferences());
    rmdir("preferences.ini");
    return 0;
}
