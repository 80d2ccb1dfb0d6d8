#ifndef GALVORANCE_NATIVELOOK_H
#define GALVORANCE_NATIVELOOK_H

// What the launcher asks of the native toolkit beyond wxWidgets: faster
// start-up, labels a screen reader ties to their lists, and colours that
// stay readable under every theme. Where a platform needs none of it, these
// do what the toolkit does by itself.

#include <functional>

#include <wx/iconbndl.h>

class wxChoice;
class wxFrame;
class wxHyperlinkCtrl;
class wxSizer;
class wxStaticText;
class wxTopLevelWindow;
class wxWindow;

// Before the toolkit starts: the windowing system to prefer.
void ChooseBackend();

// Once the toolkit runs, before the first window: work that can go on beside
// the theme loading (fonts), and the theme's own touches.
void PrepareLooks();

// Starts decoding the launcher's icon; the call returned gives it, waiting
// for the decoding where it still runs.
std::function<wxIconBundle()> StartDecodingIcon(const char* const* xpm);

// The window to make frame's controls in, in frame's colours: one where Tab
// moves the focus among them and Enter presses the focused button.
wxWindow* MakeControlsParent(wxFrame* frame);

// Lays out the controls made in parent by sizer, and fits frame to them.
void FitToControls(wxFrame* frame, wxWindow* parent, wxSizer* sizer);

// Makes label the one a screen reader announces for control.
void TieLabel(wxStaticText* label, wxWindow* control);

// Lets a list of fixed width be measured by the entry it shows rather than by
// every entry it holds.
void MeasureShownEntryOnly(wxChoice* list);

// Colours for a link on the window's fixed light background.
void UseLinkColours(wxHyperlinkCtrl* link, const char* normal,
                    const char* hover, const char* visited);

// Shows window's focus ring as a key press shows it, for input that is no
// key press (a game controller's).
void ShowFocusRing(wxTopLevelWindow* window);

// The control of window that holds its keyboard focus, whether or not the
// window is the active one; null where none does.
wxWindow* FocusedControl(wxTopLevelWindow* window);

// Whether a message box that the platform draws itself is open over the
// launcher, and its answer as its button (accept) or its close box gives it.
bool IsMessageOpen();
void AnswerMessage(bool accept);

// Gives the keyboard focus back where it was when this was made, for code
// that refills a list (which takes the focus from it).
class KeptFocus
{
public:
    explicit KeptFocus(wxWindow* window);
    ~KeptFocus();

    KeptFocus(const KeptFocus&) = delete;
    KeptFocus& operator=(const KeptFocus&) = delete;

private:
    wxWindow* const m_window;
    void* m_focused = nullptr; // the native focused widget, or the control
};

#endif // GALVORANCE_NATIVELOOK_H
