// Windows words its errors in the user's language itself, as the log always
// had them.
#include "SystemReason.h"

#include <wx/log.h>

wxString LoggedReason(int error)
{
    return wxSysErrorMsgStr(static_cast<unsigned long>(error));
}

wxString PlayerReason(int error)
{
    return LoggedReason(error);
}
