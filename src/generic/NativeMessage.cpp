#include "NativeMessage.h"

#include <wx/defs.h>

// The toolkit's own message boxes are dialogs of its own, answered as such.
bool IsMessageOpen()
{
    return false;
}

void AnswerMessage(bool WXUNUSED(accept))
{
}
