/*
 * Finds a visible modal GTK message dialog among the program's top-level windows and sends it a
 * response; both entry points search anew, so no dialog pointer is kept between calls.
 */
#include "NativeMessage.h"

#include <gtk/gtk.h>

namespace
{

// The toolkit's message boxes are GTK's own dialogs, run modally.
GtkDialog* OpenMessage()
{
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for ( GList* item = windows; item; item = item->next )
    {
        GtkWidget* widget = static_cast<GtkWidget*>(item->data);
        if ( GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget) &&
             gtk_window_get_modal(GTK_WINDOW(widget)) )
            found = GTK_DIALOG(widget);
    }
    // Frees the list alone: GTK holds no reference for the widgets in it.
    g_list_free(windows);
    return found;
}

} // anonymous namespace

bool IsMessageOpen()
{
    return OpenMessage() != nullptr;
}

void AnswerMessage(bool accept)
{
    if ( GtkDialog* dialog = OpenMessage() )
        gtk_dialog_response(dialog, accept ? GTK_RESPONSE_OK : GTK_RESPONSE_DELETE_EVENT);
}
