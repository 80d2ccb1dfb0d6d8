/*
 * Checks that the launcher's pictures arrive whole and opaque. The banner tests build a frame,
 * look for the first static bitmap among its controls and inspect the picture it holds; the icon
 * tests put each decoded icon through the same count of see-through pixels. On Windows the icons
 * come from the bundle that the decoding yields, and a further test reads the running program's
 * version resource and DPI awareness. Elsewhere the XPM is decoded directly, so each platform
 * compiles its own icon test.
 */
#include "support.h"

#ifdef __WXMSW__
#include <string>

#include <wx/msw/wrapwin.h>
#endif

#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/statbmp.h>

#include "MainFrame.h"
#include "IconDecoding.h"

#include "resources/icon.xpm"

namespace
{

// Pixels a player would see through: masked out or not fully opaque.
int TransparentPixels(const wxImage& image)
{
    int count = 0;
    for ( int y = 0; y < image.GetHeight(); ++y )
    {
        for ( int x = 0; x < image.GetWidth(); ++x )
        {
            // One call covers both a mask colour and an alpha channel; an image with neither adds
            // nothing to the count.
            if ( image.IsTransparent(x, y, 254) )
                ++count;
        }
    }
    return count;
}

// Finds the control, not a valid picture: a static bitmap whose bitmap failed to load is still
// returned, which the test without a PNG handler relies on. The result is null if there is no such
// child, so callers assert before using it.
wxStaticBitmap* Banner(wxWindow* frame)
{
    for ( wxWindow* child : ControlsParent(frame)->GetChildren() )
    {
        if ( auto* banner = dynamic_cast<wxStaticBitmap*>(child) )
            return banner;
    }
    return nullptr;
}

} // anonymous namespace

TEST_F(LauncherTest, TheWindowShowsTheOpaqueBanner)
{
    wxStaticBitmap* banner = Banner(NewFrame());
    ASSERT_NE(banner, nullptr);
    const wxBitmap bitmap = banner->GetBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), wxSize(240, 480));
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(image.GetSize(), wxSize(240, 480));
    EXPECT_EQ(TransparentPixels(image), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(LauncherTest, WithoutAPngHandlerTheWindowIsBuiltWithoutTheBanner)
{
    wxImageHandler* png = wxImage::FindHandler(wxBITMAP_TYPE_PNG);
    ASSERT_NE(png, nullptr);
    // Removing a handler also deletes it, so the pointer found above must not be used from here
    // on.
    ASSERT_TRUE(wxImage::RemoveHandler(png->GetName()));
    MainFrame* frame = NewFrame();
    // A new handler goes back in before the first assertion that could leave the test early;
    // otherwise later tests would run without PNG support. The toolkit's list takes ownership of
    // it.
    wxImage::AddHandler(new wxPNGHandler);

    ASSERT_NE(Banner(frame), nullptr);
    EXPECT_FALSE(Banner(frame)->GetBitmap().IsOk());
    // 15 is the value of wxBITMAP_TYPE_PNG, so this is the one warning the missing handler causes.
    EXPECT_EQ(LogLines(), std::vector<std::string>(
                              {"Warning: No image handler for type 15 defined."}));
    EXPECT_NE(FrameControls(frame).exit, nullptr);

    // With the handler back the next window has its banner again.
    EXPECT_TRUE(Banner(NewFrame())->GetBitmap().IsOk());
}

#ifdef __WXMSW__

// The window takes its icons from the program's resources, which hold one
// for each size Windows asks for.
TEST(Icon, TheProgramCarriesAnOpaqueOneForEachSizeWindowsAsksFor)
{
    const wxIconBundle icons = StartDecodingIcon(icon_xpm)();
    for ( int size : {16, 20, 24, 32, 40, 48, 64, 256} )
    {
        SCOPED_TRACE(size);
        // Without a fallback only an exact match counts. With one, a missing 20 pixel icon could
        // be answered by another size and go unnoticed.
        const wxIcon icon = icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(TransparentPixels(wxBitmap(icon).ConvertToImage()), 0);
    }
}

// What Explorer shows of the program, and how Windows scales its window.
TEST(ProgramResources, TellItsVersionAndMakeItAwareOfEachMonitorsDpi)
{
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    // The size is asked for first because the version block is copied into a buffer the caller
    // provides.
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    // Looks a string up in the block's US English, Unicode table. The pointer it receives leads
    // into the buffer, so the text is copied out as UTF-8; a missing entry gives an empty string,
    // which fails the comparisons below.
    const auto text = [&info](const std::wstring& name) {
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        void* value = nullptr;
        UINT length = 0;
        return VerQueryValueW(info.data(), key.c_str(), &value, &length)
                   ? wxString(static_cast<const wchar_t*>(value)).utf8_string()
                   : std::string();
    };
    EXPECT_EQ(text(L"FileDescription"), "Galvorance Game Launcher");
    EXPECT_EQ(text(L"ProductVersion"), GALVORANCE_PROJECT_VERSION);
    EXPECT_EQ(text(L"LegalCopyright"), "Copyright (c) 2026 Galvorance developers");

    // Asked of the system by name: the headers declare these only for newer
    // versions of Windows than the toolkit's build aims at.
    HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto context = reinterpret_cast<HANDLE(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<int(WINAPI*)(HANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
    // Either lookup gives null where the system lacks the function, so both are checked before the
    // call.
    ASSERT_TRUE(context && awareness);
    const int perMonitor = 2; // DPI_AWARENESS_PER_MONITOR_AWARE
    EXPECT_EQ(awareness(context()), perMonitor);
}

#else

TEST(Icon, DecodesToAnOpaqueSquareOf256Pixels)
{
    const wxIcon icon(icon_xpm);
    ASSERT_TRUE(icon.IsOk());
    const wxImage image = wxBitmap(icon).ConvertToImage();
    EXPECT_EQ(image.GetSize(), wxSize(256, 256));
    EXPECT_EQ(TransparentPixels(image), 0);
}

#endif // __WXMSW__
