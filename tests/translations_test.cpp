#include "support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "MainFrame.h"
#include "TextLanguage.h"
#include "Translations.h"

namespace
{

wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for ( const char* name : names )
        array.Add(name);
    return array;
}

} // anonymous namespace

// As gettext matches a wanted language: with its region, else without it;
// never another region's catalog; none matching leaves the texts' own English.
TEST(ChooseLanguageTest, TheFirstWantedLanguageWithACatalogIsChosen)
{
    const wxArrayString catalogs = Names({"de", "fr", "pt_BR", "zh_CN", "zh_TW", "ja"});
    const struct
    {
        std::initializer_list<const char*> wanted;
        const char* chosen;
    } cases[] = {
        {{"de_DE.UTF-8"}, "de"},
        {{"de_AT@euro"}, "de"},
        {{"de"}, "de"},
        {{"pt_BR.UTF-8"}, "pt_BR"},
        {{"pt-BR"}, "pt_BR"}, // Windows' way of naming it
        {{"pt_PT.UTF-8"}, ""},
        {{"pt"}, ""},
        {{"zh-CN"}, "zh_CN"},
        {{"zh_TW.UTF-8"}, "zh_TW"},
        // Hong Kong and Macao read Traditional characters, Singapore Simplified.
        {{"zh_HK.UTF-8"}, "zh_TW"},
        {{"zh-MO"}, "zh_TW"},
        {{"zh_SG"}, "zh_CN"},
        {{"zh"}, ""},
        {{"it", "ja", "de"}, "ja"},
        // English has no catalog: gettext goes on to the next language.
        {{"en_GB.UTF-8", "de"}, "de"},
        {{"en_GB.UTF-8"}, ""},
        {{"it_IT.UTF-8"}, ""},
        {{}, ""},
    };
    for ( const auto& c : cases )
    {
        const wxArrayString wanted = Names(c.wanted);
        SCOPED_TRACE(wxJoin(wanted, ':').utf8_string());
        EXPECT_EQ(ChooseLanguage(wanted, catalogs).utf8_string(), c.chosen);
    }
}

// Every language of data/po/LINGUAS is in the program, in its order.
TEST(ChooseLanguageTest, TheProgramHoldsTheCatalogsOfTheTree)
{
    EXPECT_EQ(wxJoin(CatalogLanguages(), ' ').utf8_string(), GALVORANCE_LINGUAS);
}

#ifdef __WXGTK__

// GTK's own texts follow the desktop's message locale where GTK has a
// catalog for it, while the C library's, which the log writes, stay English.
TEST_F(LauncherTest, TheToolkitsOwnMenuIsInTheDesktopsLanguage)
{
    const GermanDesktop german;
    UseTranslations();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menu");
    auto* text = new wxTextCtrl(frame, wxID_ANY, "text");
    frame->Show();

    struct Menu
    {
        GtkWidget* popup = nullptr;
        std::vector<std::string> labels;
    } menu;
    g_signal_connect(text->GetHandle(), "populate-popup",
                     G_CALLBACK(+[](GtkEntry*, GtkWidget* popup, Menu* menu) {
                         menu->popup = popup;
                         GList* items = gtk_container_get_children(GTK_CONTAINER(popup));
                         for ( GList* item = items; item; item = item->next )
                         {
                             const char* label = GTK_IS_MENU_ITEM(item->data)
                                 ? gtk_menu_item_get_label(GTK_MENU_ITEM(item->data))
                                 : nullptr;
                             if ( label )
                                 menu->labels.push_back(label);
                         }
                         g_list_free(items);
                     }),
                     &menu);
    ASSERT_TRUE(GTK_IS_ENTRY(text->GetHandle()));
    // As a player asks for it from the keyboard, once the field is on screen.
    ASSERT_TRUE(WaitUntil([&] {
        wxYield();
        return gtk_widget_get_mapped(text->GetHandle());
    }));
    gboolean shown = FALSE;
    g_signal_emit_by_name(text->GetHandle(), "popup-menu", &shown);
    EXPECT_TRUE(WaitUntil([&] {
        wxYield();
        return menu.popup != nullptr;
    }));
    if ( menu.popup )
        gtk_menu_popdown(GTK_MENU(menu.popup));
    frame->Destroy();

    for ( const char* german : {"_Ausschneiden", "_Kopieren", "E_infügen"} )
        EXPECT_NE(std::find(menu.labels.begin(), menu.labels.end(), german), menu.labels.end())
            << german << " in " << ::testing::PrintToString(menu.labels);
    EXPECT_STREQ(std::strerror(EROFS), "Read-only file system");
}

// Chinese is drawn in the forms of the catalog's language whatever the
// locale: the font fontconfig gives the heading's Pango context for its text.
TEST_F(LauncherTest, ChineseIsDrawnInTheCatalogsForms)
{
    const struct
    {
        const char* catalog;
        const char* family;
    } cases[] = {{"zh_CN", "Noto Sans CJK SC"}, {"zh_TW", "Noto Sans CJK TC"}};
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.catalog);
        DrawTextsFor(UseTranslations(c.catalog));
        MainFrame* frame = NewFrame();
        frame->Show();
        const wxStaticText* heading = nullptr;
        for ( const wxWindow* child : ControlsParent(frame)->GetChildren() )
        {
            if ( child->GetLabel() == _("Graphic Options") )
                heading = dynamic_cast<const wxStaticText*>(child);
        }
        DrawTextsFor(wxString());
        wxTranslations::Set(nullptr);
        ASSERT_NE(heading, nullptr);
        GtkWidget* const label = heading->GetHandle();
        PangoContext* const context = gtk_widget_get_pango_context(label);
        const std::string text = gtk_label_get_text(GTK_LABEL(label));
        GList* const items = pango_itemize(context, text.c_str(), 0, text.size(), nullptr, nullptr);
        ASSERT_NE(items, nullptr);
        auto* const item = static_cast<PangoItem*>(items->data);
        PangoFontDescription* const font = pango_font_describe(item->analysis.font);
        EXPECT_STREQ(pango_font_description_get_family(font), c.family) << text;
        pango_font_description_free(font);
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    }
}

#endif // __WXGTK__
