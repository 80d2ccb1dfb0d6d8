#include "ListMeasuring.h"

#include <wx/choice.h>

#include <gtk/gtk.h>

// GTK sizes a list to fit the widest of its rows, measuring every one while
// the window is shown: with a monitor's thirty sizes, 6 % of the time to the
// mapped window. The list's width is fixed anyway, and every row is one line
// of the same font.
void MeasureShownEntryOnly(wxChoice* list)
{
    GtkWidget* shown = gtk_bin_get_child(GTK_BIN(list->GetHandle()));
    if ( shown && GTK_IS_CELL_VIEW(shown) )
        gtk_cell_view_set_fit_model(GTK_CELL_VIEW(shown), FALSE);
}
