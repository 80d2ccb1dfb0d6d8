// The environment the game starts with on Unix: the launcher's, with the
// variables the toolkit sets for itself put back as they were.
#include "StartEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The variables the toolkit sets for itself as it starts: wxGTK names the
// file names' encoding where it finds none it takes (unset, empty, "@locale"
// first), the locale's character set or else UTF-8. (GDK also takes
// DESKTOP_STARTUP_ID out, so that no child claims the launcher's start-up
// notice; that stays as GDK leaves it.)
const char* const ToolkitVariables[] = {"G_FILENAME_ENCODING"};

// Each of ToolkitVariables as the launcher was started with it.
struct StartValue
{
    std::string name;
    std::string entry; // "NAME=value"; empty where it was unset
};
std::vector<StartValue> g_startValues;

// The place in g_startValues of the variable of an environment entry, or the
// size of g_startValues where none is noted for it.
size_t NotedPlace(const char* entry)
{
    size_t place = 0;
    for ( const StartValue& noted : g_startValues )
    {
        if ( std::strncmp(entry, noted.name.c_str(), noted.name.size()) == 0 &&
             entry[noted.name.size()] == '=' )
            break;
        ++place;
    }
    return place;
}

} // anonymous namespace

void NoteStartEnvironment()
{
    g_startValues.clear();
    for ( const char* name : ToolkitVariables )
    {
        const char* value = std::getenv(name);
        g_startValues.push_back(
            {name, value ? std::string(name) + '=' + value : std::string()});
    }
}

std::vector<char*> GameEnvironment()
{
    std::vector<bool> seen(g_startValues.size(), false);
    std::vector<char*> envp;
    // The first entry of a name is the one the toolkit sets; a later one is
    // left alone.
    for ( char** entry = environ; *entry; ++entry )
    {
        const size_t place = NotedPlace(*entry);
        if ( place == g_startValues.size() || seen[place] )
        {
            envp.push_back(*entry);
            continue;
        }
        seen[place] = true;
        if ( !g_startValues[place].entry.empty() )
            envp.push_back(g_startValues[place].entry.data());
    }
    // One the toolkit took out comes back, last.
    for ( size_t place = 0; place < g_startValues.size(); ++place )
    {
        if ( !seen[place] && !g_startValues[place].entry.empty() )
            envp.push_back(g_startValues[place].entry.data());
    }
    envp.push_back(nullptr);
    return envp;
}
