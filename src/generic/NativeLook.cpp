// The toolkit's own way, for ports that need no native touches (GTK builds
// use src/gtk/NativeLook.cpp).
#include "NativeLook.h"

#include <wx/window.h>

void ChooseBackend()
{
}

void PrepareLooks()
{
}

std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm)
{
#ifdef __WXMSW__
    // The program carries the icon at every size Windows asks for among its
    // resources, where Explorer finds it too (resources/galvorance-launcher.rc.in).
    wxUnusedVar(xpm);
    return [] { return wxIconBundle("galvorance", nullptr); };
#else
    return [xpm] { return wxIconBundle(wxIcon(xpm)); };
#endif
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
