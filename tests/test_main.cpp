// Starts the toolkit on the display named by --display=VARIABLE (an
// environment variable holding it), then runs the tests inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/imagpng.h>
#include <wx/init.h>

#include "support.h"

namespace
{

class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        return true;
    }
};

// A failed toolkit assertion would open a modal dialog: fail the test instead.
void FailOnAssert(const wxString& file, int line, const wxString& func,
                  const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion failed at " << file << ":" << line
                  << " in " << func << ": " << cond << " " << msg;
}

} // anonymous namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef __WXGTK__
    // Under Wine the display is the one Wine was started on (e2e/wine.py).
    for ( int i = 1; i < argc; ++i )
    {
        const char* prefix = "--display=";
        if ( std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0 )
        {
            const char* display = std::getenv(argv[i] + std::strlen(prefix));
            if ( !display )
            {
                std::fprintf(stderr, "%s is not set\n", argv[i] + std::strlen(prefix));
                return 2;
            }
            setenv("DISPLAY", display, 1);
        }
    }
    setenv("NO_AT_BRIDGE", "1", 1);
#endif

    wxSetAssertHandler(FailOnAssert);
    int toolkitArgc = 1;
    if ( !wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit() )
    {
        std::fprintf(stderr, "cannot start the toolkit\n");
        return 2;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
