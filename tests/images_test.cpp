#include "support.h"

#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/statbmp.h>

#include "MainFrame.h"
#include "NativeLook.h"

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
            if ( image.IsTransparent(x, y, 254) )
                ++count;
        }
    }
    return count;
}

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
    ASSERT_TRUE(wxImage::RemoveHandler(png->GetName()));
    MainFrame* frame = NewFrame();
    wxImage::AddHandler(new wxPNGHandler);

    ASSERT_NE(Banner(frame), nullptr);
    EXPECT_FALSE(Banner(frame)->GetBitmap().IsOk());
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
        const wxIcon icon = icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(TransparentPixels(wxBitmap(icon).ConvertToImage()), 0);
    }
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
