#include "TiedLabel.h"

#include <wx/stattext.h>

#include <gtk/gtk.h>

// A screen reader takes a text as the label of the control created right
// after it; the mnemonic link makes the relation explicit.
void TieLabel(wxStaticText* label, wxWindow* control)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->GetHandle()),
                                  control->GetHandle());
}
