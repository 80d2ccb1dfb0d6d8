// The toolkit's own way, for ports that need no native touches (GTK builds
// use NativeLookGtk.cpp).
#include "NativeLook.h"

#include <wx/window.h>

void ChooseBackend()
{
}

void PrepareLooks()
{
}

// Nothing is decoded until the returned function is called, and it captures only the pointer, so
// the XPM data must still exist then.
std::function<wxIcon()> StartDecodingIcon(const char* const* xpm)
{
    return [xpm] { return wxIcon(xpm); };
}

void TieLabel(wxStaticText* WXUNUSED(label), wxWindow* WXUNUSED(control))
{
}

void UseLinkColours(wxHyperlinkCtrl* WXUNUSED(link), const char* WXUNUSED(normal),
                    const char* WXUNUSED(hover), const char* WXUNUSED(visited))
{
}

// Must be constructed before the work that may move the focus.
KeptFocus::KeptFocus(wxWindow* window)
    : m_window(window), m_focused(wxWindow::FindFocus())
{
}

// Refocuses only if focus has moved and the remembered control's top-level window is m_window,
// which must therefore be top-level itself.
KeptFocus::~KeptFocus()
{
    auto* focused = static_cast<wxWindow*>(m_focused);
    if ( focused && wxWindow::FindFocus() != focused &&
         wxGetTopLevelParent(focused) == m_window )
        focused->SetFocus();
}
