// A stand-in for the game that records the environment it was started with,
// as the system handed it over: each entry followed by a null byte, in order,
// in game-environment beside itself (the file appears whole).
#include <cstdio>
#include <string>

extern char** environ;

int main(int, char** argv)
{
    const std::string path = argv[0];
    const std::string dir = path.substr(0, path.find_last_of('/') + 1);
    const std::string file = dir + "game-environment";
    std::FILE* out = std::fopen((file + ".tmp").c_str(), "wb");
    if ( !out )
        return 1;
    for ( char** entry = environ; *entry; ++entry )
    {
        std::fputs(*entry, out);
        std::fputc('\0', out);
    }
    if ( std::fclose(out) != 0 )
        return 1;
    return std::rename((file + ".tmp").c_str(), file.c_str()) == 0 ? 0 : 1;
}
