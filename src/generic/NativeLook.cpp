// The toolkit's own way, for ports that need no native touches (GTK builds
// use src/gtk/NativeLook.cpp).
#include "NativeLook.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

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

// The system draws each language's forms by itself.
void DrawTextsFor(const wxString& WXUNUSED(language))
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
