#include "AddressDialog.h"

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void ShowAddress(wxWindow* parent, const wxString& url)
{
    wxDialog dialog(parent, wxID_ANY, _("Open the page"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY,
                   _("No web browser could be started. The page's address:")),
               0, wxALL, 10);
    auto* address = new wxTextCtrl(&dialog, wxID_ANY, url, wxDefaultPosition,
                                   wxDefaultSize, wxTE_READONLY);
    address->SetInitialSize(
        address->GetSizeFromTextSize(address->GetTextExtent(url)));
    sizer->Add(address, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(dialog.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    // The stock button's word is GTK's, in the process's locale.
    if ( wxWindow* ok = dialog.FindWindow(wxID_OK) )
        ok->SetLabel(_("OK"));
    dialog.SetSizerAndFit(sizer);
    dialog.Centre();
    // Selected, so that a copy takes the whole address at once.
    address->SetFocus();
    address->SelectAll();
    dialog.ShowModal();
}
