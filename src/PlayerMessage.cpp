#include "PlayerMessage.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "Preferences.h"
#include "SystemReason.h"

// A message with its button in the player's language too: GTK words its own
// "OK" in the process's locale, which the launcher leaves as it is.
void ShowMessage(wxWindow* parent, const wxString& text, const wxString& caption,
                 long style)
{
    wxMessageDialog dialog(parent, text, caption, wxOK | wxCENTRE | style);
    dialog.SetOKLabel(_("OK"));
    dialog.ShowModal();
}

void StoreTelling(wxWindow* parent, const GameChoices& choices)
{
    UnsavedChoices why;
    if ( StorePreferences(choices, &why) )
        return;
    // Which place refused them and why, in the player's words: the log
    // already holds the English.
    const wxString folder = wxString::Format(_("In the game's folder: %s."),
                                             PlayerReasonOf(why.folderError));
    // TRANSLATORS: the per-user file's path, then the reason.
    const wxString user = wxString::Format(_("In your own settings, %s: %s."), why.userFile,
                                           PlayerReasonOf(why.userError));
    ShowMessage(parent,
                wxString::Format(_("Your choices could not be saved, neither in the game's "
                                   "folder nor in your own settings.\n\n%s\n\n%s"),
                                 folder, user),
                _("Choices not saved"), wxICON_WARNING);
}
