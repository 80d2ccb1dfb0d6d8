#ifndef GALVORANCE_KEPTFOCUS_H
#define GALVORANCE_KEPTFOCUS_H

class wxWindow;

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

#endif // GALVORANCE_KEPTFOCUS_H
