// A stand-in for the game on Windows, as the Linux tests have one in shell:
// it records its arguments, argument 0 first, one per line in UTF-8, in
// game-args.txt beside itself (the file appears whole), and its working
// directory in game-cwd.txt, then keeps running for a while as a game would
// (STAND_IN_SECONDS, default 30).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

std::string Utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

// A file beside this program.
std::wstring Beside(const wchar_t* name)
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring path(program, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

bool WriteLines(const std::wstring& path, int count, wchar_t** lines)
{
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if ( !file )
        return false;
    for ( int i = 0; i < count; ++i )
        std::fprintf(file, "%s\n", Utf8(lines[i]).c_str());
    return std::fclose(file) == 0;
}

} // anonymous namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t cwd[MAX_PATH];
    wchar_t* cwdLines[] = {cwd};
    if ( !GetCurrentDirectoryW(MAX_PATH, cwd) ||
         !WriteLines(Beside(L"game-cwd.txt"), 1, cwdLines) )
        return 1;

    const std::wstring partial = Beside(L"game-args.txt.tmp");
    if ( !WriteLines(partial, argc, argv) ||
         !MoveFileExW(partial.c_str(), Beside(L"game-args.txt").c_str(),
                      MOVEFILE_REPLACE_EXISTING) )
        return 1;

    const char* seconds = std::getenv("STAND_IN_SECONDS");
    Sleep(1000 * static_cast<DWORD>(seconds ? std::atoi(seconds) : 30));
    return 0;
}
