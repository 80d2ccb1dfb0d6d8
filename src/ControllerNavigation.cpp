/*
 * Turns one controller action at a time into focus moves and control events. Act picks the
 * receiver in a fixed order: a native message, then a modal dialog, then the frame, so what lies
 * on top gets the input first. Up and Down walk a freshly collected list of focusable controls, so
 * controls hidden or disabled since the last move drop out. Left, Right and Press change the
 * focused control and then send the event its handlers wait for. The one state kept between calls
 * is whether the controller has been used before.
 */
#include "ControllerNavigation.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/toplevel.h>

#include "FocusRing.h"
#include "FocusedControl.h"
#include "NativeMessage.h"

namespace
{

// The controls Tab reaches in root, in Tab order: its children's order.
void TabOrder(wxWindow* root, std::vector<wxWindow*>& controls)
{
    for ( wxWindow* child : root->GetChildren() )
    {
        // The monitor's number is a window of its own.
        if ( child->IsTopLevel() || !child->IsShown() || !child->IsEnabled() )
            continue;
        // A window with children is replaced by what it holds and is never listed itself; one
        // without children must accept the keyboard focus.
        if ( child->GetChildren().empty() )
        {
            if ( child->AcceptsFocusFromKeyboard() )
                controls.push_back(child);
        }
        else
        {
            TabOrder(child, controls);
        }
    }
}

// The modal dialog made by the toolkit over the frame, if one is open.
wxDialog* OpenDialog()
{
    for ( wxWindow* window : wxTopLevelWindows )
    {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if ( dialog && dialog->IsModal() && dialog->IsShown() )
            return dialog;
    }
    return nullptr;
}

// The toolkit raises no event when code sets a selection or a check box, so Step and Press set the
// value first and then send the event here. It is processed at once: the handlers have run when
// this returns.
void SendCommand(wxWindow* control, wxEventType type, int value, const wxString& text)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    event.SetString(text);
    control->ProcessWindowEvent(event);
}

} // anonymous namespace

ControllerNavigation::ControllerNavigation(wxTopLevelWindow* frame, wxWindowID startButton)
    : m_frame(frame), m_startButton(startButton)
{
}

void ControllerNavigation::Act(PadAction action)
{
    const bool first = !m_greeted;
    // Noted before any branch, so an action spent on a message uses up the greeting too.
    m_greeted = true;
    // A message the toolkit draws natively, with no window of ours in it.
    if ( IsMessageOpen() )
    {
        // Directions are dropped while such a message is open.
        if ( action == PadAction::Press || action == PadAction::Start )
            AnswerMessage(true);
        else if ( action == PadAction::Back )
            AnswerMessage(false);
        return;
    }
    if ( wxDialog* dialog = OpenDialog() )
    {
        ActInDialog(dialog, action);
        return;
    }
    // Start needs no greeting, since it acts on the start button wherever the focus is.
    if ( first && action != PadAction::Start )
    {
        Greet();
        return;
    }
    ActInFrame(action);
}

void ControllerNavigation::Greet()
{
    if ( wxWindow* start = m_frame->FindWindow(m_startButton) )
        start->SetFocus();
    ShowFocusRing(m_frame);
}

void ControllerNavigation::ActInDialog(wxTopLevelWindow* dialog, PadAction action)
{
    // The cast holds because Act passes the dialog that OpenDialog found.
    auto* modal = static_cast<wxDialog*>(dialog);
    switch ( action )
    {
    case PadAction::Up:
    case PadAction::Down:
        MoveFocus(dialog, action == PadAction::Down);
        ShowFocusRing(dialog);
        break;
    case PadAction::Press:
    case PadAction::Start:
        // A button pressed as such; from anywhere else, the dialog's answer.
        if ( auto* button = dynamic_cast<wxButton*>(FocusedControl(dialog)) )
        {
            Press(button);
            break;
        }
        modal->EndModal(modal->GetAffirmativeId());
        break;
    case PadAction::Back:
        modal->EndModal(wxID_CANCEL);
        break;
    case PadAction::Left:
    case PadAction::Right:
        break;
    }
}

void ControllerNavigation::ActInFrame(PadAction action)
{
    wxWindow* const focused = FocusedControl(m_frame);
    switch ( action )
    {
    case PadAction::Up:
    case PadAction::Down:
        MoveFocus(m_frame, action == PadAction::Down);
        ShowFocusRing(m_frame);
        break;
    case PadAction::Left:
    case PadAction::Right:
        if ( focused )
            Step(focused, action == PadAction::Right ? 1 : -1);
        ShowFocusRing(m_frame);
        break;
    case PadAction::Press:
        if ( focused )
            Press(focused);
        ShowFocusRing(m_frame);
        break;
    case PadAction::Start:
        if ( wxWindow* start = m_frame->FindWindow(m_startButton) )
        {
            // A sent event would reach the handlers of a disabled button as well, so the state is
            // tested here.
            if ( start->IsEnabled() )
            {
                start->SetFocus();
                Press(start);
            }
        }
        break;
    case PadAction::Back:
        // A stray press loses no choice and closes nothing.
        break;
    }
}

void ControllerNavigation::MoveFocus(wxTopLevelWindow* root, bool forward)
{
    std::vector<wxWindow*> controls;
    TabOrder(root, controls);
    if ( controls.empty() )
        return;
    const wxWindow* const focused = FocusedControl(root);
    // The list's size stands for a focus that is on none of the listed controls; a move then
    // enters at the first or the last one.
    size_t at = controls.size();
    for ( size_t i = 0; i < controls.size(); ++i )
    {
        if ( controls[i] == focused )
            at = i;
    }
    // Wraps at both ends without going below zero: of 5 controls, back from 0 gives (0 + 4) % 5 =
    // 4, and forward from 4 gives 5 % 5 = 0.
    size_t next;
    if ( at == controls.size() )
        next = forward ? 0 : controls.size() - 1;
    else
        next = (at + (forward ? 1 : controls.size() - 1)) % controls.size();
    controls[next]->SetFocus();
}

void ControllerNavigation::Step(wxWindow* control, int by)
{
    if ( auto* list = dynamic_cast<wxChoice*>(control) )
    {
        const int entry = list->GetSelection() + by;
        // Having no selection is -1, from which a step right would reach entry 0, so it is tested
        // by itself. The list does not wrap, and at either end no event is sent.
        if ( list->GetSelection() == wxNOT_FOUND || entry < 0 ||
             entry >= static_cast<int>(list->GetCount()) )
            return;
        list->SetSelection(entry);
        SendCommand(list, wxEVT_CHOICE, entry, list->GetString(entry));
    }
    else if ( auto* box = dynamic_cast<wxCheckBox*>(control) )
    {
        // Right sets the box and Left clears it; a box already in that state sends nothing.
        const bool on = by > 0;
        if ( box->GetValue() == on )
            return;
        box->SetValue(on);
        SendCommand(box, wxEVT_CHECKBOX, on, wxString());
    }
}

void ControllerNavigation::Press(wxWindow* control)
{
    if ( auto* box = dynamic_cast<wxCheckBox*>(control) )
    {
        box->SetValue(!box->GetValue());
        SendCommand(box, wxEVT_CHECKBOX, box->GetValue(), wxString());
    }
    else if ( auto* link = dynamic_cast<wxHyperlinkCtrl*>(control) )
    {
        link->SendEvent();
    }
    else if ( dynamic_cast<wxButton*>(control) )
    {
        SendCommand(control, wxEVT_BUTTON, 0, wxString());
    }
}
