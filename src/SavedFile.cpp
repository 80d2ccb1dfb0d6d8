#include "SavedFile.h"

#include <random>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "LogText.h"

namespace SavedFile
{

namespace
{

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

// A new file beside target, under a name no one could have guessed, made by
// this call alone; a file left by an earlier save, or planted, only means
// another name. False, logged, where none can be made.
bool OpenTemporary(const wxString& target, wxFile& file, wxString& temporary)
{
    // Each name drawn from the system's randomness whole: a generator seeded
    // once would let a name seen give away the ones that follow.
    std::random_device randomness;
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        const unsigned long long number =
            static_cast<unsigned long long>(randomness()) << 32 | randomness();
        temporary = TemporaryName(target, number);
        {
            const wxLogNull quiet; // a name taken is no fault
            if ( file.Open(temporary, wxFile::write_excl) )
                return true;
        }
        if ( !wxFileName::Exists(temporary, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW) )
            break;
    }
    // Once more, for the system's reason in the log.
    return file.Open(temporary, wxFile::write_excl);
}

} // anonymous namespace

// The bytes on the disk before they take the file's place: else a power loss
// can leave an empty file.
bool SaveBeside(const wxString& name, const std::string& bytes)
{
    wxString target, what;
    if ( !Target(name, target) )
        return false;
    switch ( WhatStands(target, what) )
    {
        case Standing::Discard:
            return true;
        case Standing::Other:
            wxLogError("'%s' is %s, which a save does not replace.", Printable(name), what);
            return false;
        case Standing::Regular:
            // A rename replaces even a file that may not be written.
            if ( !wxFile().Open(target, wxFile::read_write) )
                return false;
            break;
        case Standing::Missing:
            break;
    }

    wxFile file;
    wxString temporary;
    if ( !OpenTemporary(target, file, temporary) )
        return false;
    KeepPermissions(target, file);
    const bool written = WriteAll(file, bytes) && SyncToDisk(file);
    const bool closed = file.Close();
    if ( written && closed && Replace(temporary, target) )
    {
        SyncFolderOf(target);
        RemoveLeftovers(target);
        return true;
    }
    wxRemoveFile(temporary);
    return false;
}

} // namespace SavedFile
