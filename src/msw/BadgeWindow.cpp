#include "BadgeWindow.h"

#include <wx/frame.h>
#include <wx/msw/wrapwin.h>

namespace
{

// wxMSW activates a frame clicked on; the toolkit has no style against it.
class BadgeFrame : public wxFrame
{
public:
    explicit BadgeFrame(wxWindow* owner)
        : wxFrame(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                  wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE)
    {
    }

    // A click on the badge leaves the keyboard focus where it is.
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override
    {
        if ( message == WM_MOUSEACTIVATE )
            return MA_NOACTIVATE;
        return wxFrame::MSWWindowProc(message, wParam, lParam);
    }
};

} // anonymous namespace

wxWindow* NewBadgeWindow(wxWindow* owner)
{
    return new BadgeFrame(owner);
}

// On top among the windows that stay on top already; raising it again would
// activate it.
void ShowBadgeInFront(wxWindow* badge)
{
    wxStaticCast(badge, wxFrame)->ShowWithoutActivating();
}
