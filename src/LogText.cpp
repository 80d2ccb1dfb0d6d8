#include "LogText.h"

namespace
{

// The private-use characters that stand in for bytes that are no UTF-8
// (wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA), the byte's value above this.
constexpr wxUint32 ByteStandIns = 0x100000;

} // anonymous namespace

wxString Printable(const wxString& text)
{
    wxString shown;
    for ( const wxUniChar c : text )
    {
        const wxUint32 code = c.GetValue();
        if ( code == '\n' )
            shown += "\\n";
        else if ( code == '\r' )
            shown += "\\r";
        else if ( code == '\t' )
            shown += "\\t";
        // Python's lines also end at the line and paragraph separators.
        else if ( code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 ||
                  code == 0x2029 )
            shown += wxString::Format(code < 0x100 ? "\\x%02X" : "\\u%04X",
                                      static_cast<unsigned>(code));
        // A byte of a name that is no UTF-8, as WorkingFolder() keeps it.
        else if ( code >= ByteStandIns && code < ByteStandIns + 0x100 )
            shown += wxString::Format("\\x%02X", static_cast<unsigned>(code - ByteStandIns));
        else
            shown += c;
    }
    return shown;
}
