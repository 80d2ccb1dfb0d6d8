/*
 * Turns a logged failure into words for the player: an error number is tried first, then known
 * refusal phrases, else the text comes back unchanged.
 */
#include "SystemReason.h"

#include <wx/translation.h>

wxString PlayerReasonOf(const wxString& logged)
{
    // As the toolkit and the saves log a system error.
    for ( size_t at = logged.find("error "); at != wxString::npos;
          at = logged.find("error ", at + 1) )
    {
        // Skips the six characters of "error ", so "(error 30: Read-only" leaves "30" before the
        // colon.
        const size_t digits = at + 6;
        const size_t colon = logged.find(": ", digits);
        unsigned long error = 0;
        // ToULong fails unless the whole piece is a number, so "error " in other wording only
        // moves the search on.
        if ( colon != wxString::npos && colon > digits &&
             logged.substr(digits, colon - digits).ToULong(&error) )
            return PlayerReason(static_cast<int>(error));
    }
    const struct
    {
        const char* logged;
        // Only marked for the catalogs here; wxGetTranslation looks it up when a phrase matches.
        const char* told;
    } refusals[] = {
        {"it is not a regular file.", wxTRANSLATE("it is not a regular file")},
        {"which a save does not replace.", wxTRANSLATE("it is not a regular file")},
        {"it is larger than 1 MiB.", wxTRANSLATE("it is larger than 1 MiB")},
        {"a link of another user's", wxTRANSLATE("it is reached through a link of another user's")},
    };
    for ( const auto& refusal : refusals )
    {
        if ( logged.Contains(refusal.logged) )
            return wxGetTranslation(refusal.told);
    }
    return logged;
}
