#include "support.h"

#include <wx/choice.h>
#include <wx/display.h>

#include "MainFrame.h"

using Strings = std::vector<std::string>;

namespace
{

struct TextsCase
{
    const char* name;
    std::vector<wxVideoMode> modes;
    double scale;
    Strings texts;
};

Strings AsStrings(const wxArrayString& texts)
{
    return Strings(texts.begin(), texts.end());
}

bool SecondMonitorIs(int width, int height)
{
    if ( wxDisplay::GetCount() != 2 )
        return false;
    const wxRect geometry = wxDisplay(1u).GetGeometry();
    return geometry.width == width && geometry.height == height;
}

// Puts the two-monitor display back as the test run started it.
struct RestoreSecondMonitor
{
    ~RestoreSecondMonitor()
    {
        EXPECT_TRUE(Xrandr("--output DUMMY1 --mode 1920x1080 --right-of DUMMY0",
                           [] { return SecondMonitorIs(1920, 1080); }));
    }
};

} // anonymous namespace

TEST(ResolutionTexts, EachSizeOnceInFirstSeenOrderInDevicePixels)
{
    const TextsCase cases[] = {
        {"one size at every depth",
         {{1920, 1080, 24, 0}, {1920, 1080, 1, 0}, {1920, 1080, 4, 0},
          {1920, 1080, 8, 0}, {1920, 1080, 16, 0}, {1920, 1080, 32, 0}},
         1.0, {"1920x1080"}},
        {"several sizes, rates and depths, not sorted",
         {{1280, 720, 24, 60}, {1920, 1080, 24, 60}, {1280, 720, 24, 50},
          {800, 600, 32, 0}, {1920, 1080, 32, 75}},
         1.0, {"1280x720", "1920x1080", "800x600"}},
        {"doubled on a desktop scaled to 200 %",
         {{960, 540, 24, 0}, {960, 540, 32, 0}, {640, 480, 24, 0}},
         2.0, {"1920x1080", "1280x960"}},
        {"scaled to 150 %", {{1280, 720, 24, 0}}, 1.5, {"1920x1080"}},
        {"modes without a size are skipped",
         {{0, 0, 24, 0}, {1920, 0, 24, 0}, {0, 1080, 24, 0}, {1024, 768, 24, 0}},
         1.0, {"1024x768"}},
        {"no modes", {}, 1.0, {}},
    };
    for ( const TextsCase& c : cases )
    {
        wxArrayVideoModes modes;
        for ( const wxVideoMode& mode : c.modes )
            modes.Add(mode);
        EXPECT_EQ(AsStrings(ResolutionTexts(modes, c.scale)), c.texts) << c.name;
    }
}

TEST_F(LauncherTest, LoadResolutionsListsTheMonitorSizeAndSelectsIt)
{
    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    controls.device->SetSelection(0);

    // Twice: the list is rebuilt, not appended to.
    for ( int pass = 0; pass < 2; ++pass )
    {
        frame->LoadResolutions();
        EXPECT_EQ(controls.Items(controls.resolution), Strings({"1920x1080"}));
        EXPECT_EQ(controls.resolution->GetSelection(), 0);
    }
}

TEST_F(LauncherTest, ChoosingAMonitorRebuildsTheResolutionListTwoMonitors)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    controls.device->SetSelection(0);
    frame->LoadResolutions();

    // Same size on both: the chosen text stays selected.
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.Items(controls.resolution), Strings({"1920x1080"}));
    EXPECT_EQ(controls.resolution->GetStringSelection(), "1920x1080");

    // Nothing chosen: the new monitor's first entry.
    controls.resolution->SetSelection(wxNOT_FOUND);
    ChooseEntry(controls.device, 0);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);

    RestoreSecondMonitor restore;
    ASSERT_TRUE(Xrandr("--output DUMMY1 --mode 1280x1024 --right-of DUMMY0",
                       [] { return SecondMonitorIs(1280, 1024); }));

    // Another size: the list follows the monitor; the old text is not
    // offered there, so the first entry is selected.
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.Items(controls.resolution), Strings({"1280x1024"}));
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
    ChooseEntry(controls.device, 0);
    EXPECT_EQ(controls.Items(controls.resolution), Strings({"1920x1080"}));
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
}

TEST_F(LauncherTest, AMonitorUnpluggedWhileOpenFallsBackToTheFirstTwoMonitors)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    MainFrame* frame = NewFrame();
    FrameControls controls(frame);

    RestoreSecondMonitor restore;
    ASSERT_TRUE(Xrandr("--output DUMMY1 --off",
                       [] { return wxDisplay::GetCount() == 1; }));

    // The list still offers Monitor 2, which names no display any more.
    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1", "Monitor 2"}));
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.Items(controls.resolution), Strings({"1920x1080"}));
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
}
