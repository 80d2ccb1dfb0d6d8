#include "TextLanguage.h"

#include <wx/defs.h>

#include <gtk/gtk.h>

namespace
{

gulong g_languageHook = 0;

// Each widget as it joins a window, before GTK measures its text there.
gboolean SetWidgetLanguage(GSignalInvocationHint* WXUNUSED(hint), guint count,
                           const GValue* values, gpointer language)
{
    if ( count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0]) )
        return TRUE;
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    PangoContext* const context = gtk_widget_get_pango_context(widget);
    if ( pango_context_get_language(context) == language )
        return TRUE;
    pango_context_set_language(context, static_cast<PangoLanguage*>(language));
    // A label measured before it joined keeps a layout of the old language.
    if ( GTK_IS_LABEL(widget) )
    {
        pango_layout_context_changed(gtk_label_get_layout(GTK_LABEL(widget)));
        gtk_widget_queue_resize(widget);
    }
    return TRUE;
}

} // anonymous namespace

// GTK gives every widget the language of the process's character locale,
// which the launcher leaves at C: fontconfig then picks among the CJK fonts
// by the locale's variables, so Chinese could take Japanese forms. Every
// widget (those of popups and message boxes too) gets the catalog's.
void DrawTextsFor(const wxString& language)
{
    // The signal exists once the widget class does.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    const guint joined = g_signal_lookup("hierarchy-changed", GTK_TYPE_WIDGET);
    if ( g_languageHook )
        g_signal_remove_emission_hook(joined, g_languageHook);
    g_languageHook = 0;
    if ( language.empty() )
        return;
    PangoLanguage* const drawn = pango_language_from_string(language.utf8_str());
    g_languageHook = g_signal_add_emission_hook(joined, 0, SetWidgetLanguage, drawn, nullptr);
}
