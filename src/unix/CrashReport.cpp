// The crash line on Unix. The handler may only copy bytes and call what is
// async-signal-safe: everything a line needs but the stack and the time is
// made beforehand, and backtrace() is called once so that its unwinder is
// loaded before a crash, not inside one.
#include "CrashReport.h"

#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace
{

struct FatalSignal
{
    int number;
    const char* name;
};

constexpr FatalSignal FatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
};

// GTK's drawing alone can be a hundred frames deep above the launcher's.
constexpr int MaxFrames = 256;

// The program's build ID in hexadecimal, where it was loaded and what it spans.
char g_buildId[2 * 64 + 1] = "none";
std::uintptr_t g_base = 0;
std::uintptr_t g_start = 0;
std::uintptr_t g_end = 0;
// Seconds east of UTC, for the log's time stamp.
long g_utcOffset = 0;

// A stack overflow leaves no stack to run the handler on.
alignas(16) char g_signalStack[64 * 1024];

int NoteProgram(dl_phdr_info* info, size_t, void*)
{
    // The first object is the program itself.
    g_base = info->dlpi_addr;
    g_start = UINTPTR_MAX;
    for ( int i = 0; i < info->dlpi_phnum; ++i )
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if ( header.p_type == PT_LOAD )
        {
            const std::uintptr_t start = g_base + header.p_vaddr;
            if ( start < g_start )
                g_start = start;
            if ( start + header.p_memsz > g_end )
                g_end = start + header.p_memsz;
        }
        if ( header.p_type != PT_NOTE )
            continue;
        const char* note = reinterpret_cast<const char*>(g_base + header.p_vaddr);
        const char* const end = note + header.p_memsz;
        while ( note + sizeof(ElfW(Nhdr)) <= end )
        {
            const auto* nhdr = reinterpret_cast<const ElfW(Nhdr)*>(note);
            const char* name = note + sizeof(ElfW(Nhdr));
            const char* desc = name + ((nhdr->n_namesz + 3) & ~3u);
            if ( nhdr->n_type == NT_GNU_BUILD_ID && nhdr->n_namesz == 4 &&
                 std::memcmp(name, "GNU", 4) == 0 && nhdr->n_descsz <= 64 )
            {
                static const char digits[] = "0123456789abcdef";
                for ( unsigned j = 0; j < nhdr->n_descsz; ++j )
                {
                    const auto byte = static_cast<unsigned char>(desc[j]);
                    g_buildId[2 * j] = digits[byte >> 4];
                    g_buildId[2 * j + 1] = digits[byte & 15];
                }
                g_buildId[2 * nhdr->n_descsz] = '\0';
            }
            note = desc + ((nhdr->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

// Appends to a line of fixed room, cutting what does not fit. Only at
// namespace scope, where it is zero-initialized before the program starts: a
// static inside the handler would take a lock when first reached.
struct Line
{
    char text[256 + 20 * MaxFrames];
    size_t length;

    void Add(const char* part)
    {
        while ( *part && length < sizeof(text) )
            text[length++] = *part++;
    }

    void AddHex(std::uintptr_t value)
    {
        char digits[2 * sizeof(value)];
        int count = 0;
        do
        {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while ( value );
        Add("0x");
        while ( count && length < sizeof(text) )
            text[length++] = digits[--count];
    }

    void AddTwoDigits(long value)
    {
        const char digits[] = {char('0' + value / 10), char('0' + value % 10), '\0'};
        Add(digits);
    }
};

Line g_line;
Line g_stamp;

void WriteAll(int fd, const char* text, size_t length)
{
    while ( length )
    {
        const ssize_t written = write(fd, text, length);
        if ( written <= 0 )
            return;
        text += written;
        length -= size_t(written);
    }
}

extern "C" void OnFatalSignal(int number)
{
    const int saved = errno;
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);

    Line& line = g_line;
    line.length = 0;
    line.Add("Fatal signal ");
    for ( const FatalSignal& fatal : FatalSignals )
    {
        if ( fatal.number == number )
            line.Add(fatal.name);
    }
    line.Add("; build ID ");
    line.Add(g_buildId);
    line.Add("; stack:");
    // The first frame is this handler's own. Frames outside the program (in
    // the system's libraries), which its debug file cannot map, are one "-"
    // for each run of them.
    bool outside = false;
    for ( int i = 1; i < count; ++i )
    {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        if ( address >= g_start && address < g_end )
        {
            line.Add(" ");
            line.AddHex(address - g_base);
            outside = false;
        }
        else if ( !outside )
        {
            line.Add(" -");
            outside = true;
        }
    }
    line.Add("\n");
    WriteAll(STDERR_FILENO, line.text, line.length);

    // In the log, with its time stamp.
    const long now = long((std::time(nullptr) + g_utcOffset) % 86400);
    Line& stamp = g_stamp;
    stamp.length = 0;
    stamp.AddTwoDigits(now / 3600);
    stamp.Add(":");
    stamp.AddTwoDigits(now / 60 % 60);
    stamp.Add(":");
    stamp.AddTwoDigits(now % 60);
    stamp.Add(": ");
    WriteAll(STDOUT_FILENO, stamp.text, stamp.length);
    WriteAll(STDOUT_FILENO, line.text, line.length);

    // The default action follows once the handler returns: the handler was
    // reset on entry and the signal is blocked until then.
    raise(number);
    errno = saved;
}

} // anonymous namespace

void ReportCrashes()
{
    dl_iterate_phdr(NoteProgram, nullptr);

    const std::time_t now = std::time(nullptr);
    std::tm local;
    if ( localtime_r(&now, &local) )
        g_utcOffset = local.tm_gmtoff;
    if ( g_utcOffset < 0 )
        g_utcOffset += 86400;

    void* frame;
    backtrace(&frame, 1);

    stack_t stack = {};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof(g_signalStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for ( const FatalSignal& fatal : FatalSignals )
        sigaction(fatal.number, &action, nullptr);
}
