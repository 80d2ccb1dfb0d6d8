// The toolkit's own way, for ports that need no native touches (GTK builds
// use src/gtk/NativeLook.cpp).
#include "NativeLook.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#ifdef __WXMSW__
#include <windows.h>
#endif

#include "ProgramIcon.h"

void ChooseBackend()
{
}

void PrepareLooks()
{
}

std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm)
{
    return [xpm] { return ProgramIcon(xpm); };
}

// The toolkit moves the focus with Tab and presses the focused button with
// Enter only among the children of a panel. A panel does not take its
// parent's colours by itself.
wxWindow* MakeControlsParent(wxFrame* frame)
{
    auto* const panel = new wxPanel(frame);
    panel->SetBackgroundColour(frame->GetBackgroundColour());
    panel->SetForegroundColour(frame->GetForegroundColour());
    return panel;
}

void FitToControls(wxFrame* frame, wxWindow* parent, wxSizer* sizer)
{
    parent->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(parent, 1, wxEXPAND);
    frame->SetSizerAndFit(frameSizer, true);
}

void TieLabel(wxStaticText* WXUNUSED(label), wxWindow* WXUNUSED(control))
{
}

void MeasureShownEntryOnly(wxChoice* WXUNUSED(list))
{
}

void UseLinkColours(wxHyperlinkCtrl* WXUNUSED(link), const char* WXUNUSED(normal),
                    const char* WXUNUSED(hover), const char* WXUNUSED(visited))
{
}

KeptFocus::KeptFocus(wxWindow* window)
    : m_window(window), m_focused(wxWindow::FindFocus())
{
}

KeptFocus::~KeptFocus()
{
    auto* focused = static_cast<wxWindow*>(m_focused);
    if ( focused && wxWindow::FindFocus() != focused &&
         wxGetTopLevelParent(focused) == m_window )
        focused->SetFocus();
}

wxWindow* FocusedControl(wxTopLevelWindow* window)
{
    wxWindow* focused = wxWindow::FindFocus();
    return focused && wxGetTopLevelParent(focused) == window ? focused : nullptr;
}

#ifdef __WXMSW__

void ShowFocusRing(wxTopLevelWindow* window)
{
    ::SendMessage(static_cast<HWND>(window->GetHandle()), WM_CHANGEUISTATE,
                  MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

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

#else

// The toolkit's own message boxes are dialogs of its own, answered as such.
void ShowFocusRing(wxTopLevelWindow* WXUNUSED(window))
{
}

bool IsMessageOpen()
{
    return false;
}

void AnswerMessage(bool WXUNUSED(accept))
{
}

#endif
