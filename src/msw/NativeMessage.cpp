/*
 * Finds a visible dialog-class window of the calling thread and posts it a button's command, so
 * both entry points must run on the thread that owns the message box.
 */
#include "NativeMessage.h"

#include <windows.h>

namespace
{

// The system's message box: a dialog window of the launcher's thread.
BOOL CALLBACK FindMessage(HWND window, LPARAM found)
{
    wchar_t name[16];
    if ( ::IsWindowVisible(window) && ::GetClassNameW(window, name, 16) &&
         ::lstrcmpW(name, L"#32770") == 0 )
    {
        *reinterpret_cast<HWND*>(found) = window;
        // Ends the enumeration at the first match; without one, the caller's handle stays null.
        return FALSE;
    }
    return TRUE;
}

HWND OpenMessage()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMessage, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // anonymous namespace

bool IsMessageOpen()
{
    return OpenMessage() != nullptr;
}

void AnswerMessage(bool accept)
{
    if ( HWND message = OpenMessage() )
        ::PostMessage(message, WM_COMMAND, accept ? IDOK : IDCANCEL, 0);
}
