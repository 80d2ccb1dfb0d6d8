#include "SingleLauncher.h"

#include <cstdint>

// FNV-1a over the UTF-8 bytes, 64 bits in hexadecimal: short enough for any
// name the system gives a lock.
wxString SingleLauncher::Key(const wxString& identity)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const wxScopedCharBuffer bytes = identity.utf8_str();
    for ( std::size_t i = 0; i < bytes.length(); ++i )
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return wxString::Format("%016llx", static_cast<unsigned long long>(hash));
}
