// Feeds bytes to the preferences reader as "preferences.ini" and as the
// per-user file, the latter with and without a note of this folder, and
// saves what it read; once more where "preferences.ini" cannot be saved (a
// folder stands in its place), so that the save changes the per-user file.
// A crash, a sanitizer report, a toolkit assertion or a line of the log that
// holds a control character fails the run.

#include "Preferences.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace
{

std::string g_dir;
std::string g_work;
std::string g_userFile;
// The folder the fuzzer was started in, where its own files stay.
int g_start = -1;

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

// Discards the log, but every line, the parser's included, must be one line
// of the launcher's own.
class ValueLinesCheck : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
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

// The fuzzer's arguments with its files named from the folder it was
// started in: each input is read in a folder of its own, and a crash there
// leaves the input where the arguments say.
void ArtifactsWhereStarted(int* argc, char*** argv)
{
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    char* const cwd = getcwd(nullptr, 0);
    if ( !cwd )
        return;
    const std::string here = std::string(cwd) + "/";
    std::free(cwd);
    bool prefixed = false;
    texts.assign(*argv, *argv + *argc);
    for ( std::string& arg : texts )
    {
        for ( const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="} )
        {
            if ( arg.compare(0, flag.size(), flag) != 0 )
                continue;
            prefixed = true;
            if ( arg.size() > flag.size() && arg[flag.size()] != '/' )
                arg.insert(flag.size(), here);
        }
    }
    if ( !prefixed )
        texts.push_back("-artifact_prefix=" + here);
    for ( std::string& arg : texts )
        pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

} // anonymous namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ArtifactsWhereStarted(argc, argv);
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
    g_start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( g_start < 0 || mkdir(g_work.c_str(), 0755) != 0 || mkdir(home.c_str(), 0755) != 0 )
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
    // Only while the input is read: the fuzzer's corpus and logs are named
    // from where it was started.
    if ( chdir(g_work.c_str()) != 0 )
    {
        std::perror(g_work.c_str());
        std::abort();
    }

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
    if ( fchdir(g_start) != 0 )
    {
        std::perror("the starting folder");
        std::abort();
    }
    return 0;
}
