#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <wx/choice.h>
#include <wx/display.h>

#include "MainFrame.h"
#include "Monitors.h"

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

// A mode that only the second monitor offers, named after its size as the
// server's own modes are; it is taken away again at the end of the test.
const char* const OwnMode = "1152x648";

struct SecondMonitorsOwnMode
{
    SecondMonitorsOwnMode()
    {
        // Left over by an earlier run, the mode is already there.
        (void)std::system("xrandr --newmode 1152x648 59.91 1152 1200 1320 1488 "
                          "648 649 652 671 -hsync +vsync 2>/dev/null");
        EXPECT_TRUE(Xrandr("--addmode DUMMY1 1152x648", [] { return true; }));
    }
    ~SecondMonitorsOwnMode()
    {
        EXPECT_TRUE(Xrandr("--delmode DUMMY1 1152x648", [] { return true; }));
        EXPECT_TRUE(Xrandr("--rmmode 1152x648", [] { return true; }));
    }
};

// The distinct sizes an output offers, in the order xrandr lists them.
Strings XrandrSizes(const std::string& output)
{
    Strings sizes;
    FILE* pipe = popen("xrandr", "r");
    if ( !pipe )
        return sizes;
    bool inside = false;
    char buffer[512];
    while ( std::fgets(buffer, sizeof buffer, pipe) )
    {
        const std::string line = buffer;
        if ( line[0] != ' ' )
        {
            inside = line.rfind(output + " connected", 0) == 0;
            continue;
        }
        std::istringstream words(line);
        std::string name;
        words >> name;
        if ( inside && std::find(sizes.begin(), sizes.end(), name) == sizes.end() )
            sizes.push_back(name);
    }
    pclose(pipe);
    return sizes;
}

Strings Without(Strings sizes, const std::string& size)
{
    sizes.erase(std::remove(sizes.begin(), sizes.end(), size), sizes.end());
    return sizes;
}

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

TEST_F(TwoMonitorTest, EachMonitorOffersItsOwnModes)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    SecondMonitorsOwnMode own;
    const Strings first = XrandrSizes("DUMMY0");
    const Strings second = XrandrSizes("DUMMY1");
    // The server's many modes, the preferred one first; the added one last.
    ASSERT_GT(first.size(), 10u);
    ASSERT_EQ(first, Without(second, OwnMode));
    ASSERT_EQ(second.back(), OwnMode);

    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    controls.device->SetSelection(0);
    frame->LoadResolutions();
    EXPECT_EQ(controls.Items(controls.resolution), first);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);

    // A size both offer stays chosen.
    controls.resolution->SetStringSelection("1280x720");
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.Items(controls.resolution), second);
    EXPECT_EQ(controls.resolution->GetStringSelection(), "1280x720");

    // The second monitor's own size is not offered by the first, whose first
    // entry is selected instead.
    controls.resolution->SetStringSelection(OwnMode);
    ChooseEntry(controls.device, 0);
    EXPECT_EQ(controls.Items(controls.resolution), first);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);

    // Nothing chosen: the new monitor's first entry.
    controls.resolution->SetSelection(wxNOT_FOUND);
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
}

TEST_F(TwoMonitorTest, TheListsFollowAMonitorSwitchedOffAndOn)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    SecondMonitorsOwnMode own;
    const Strings first = XrandrSizes("DUMMY0");

    // (chosen on the second monitor, chosen once it is gone)
    const struct
    {
        const char* chosen;
        const char* after;
    } cases[] = {
        {"1280x720", "1280x720"},
        {OwnMode, nullptr}, // the first entry
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.chosen);
        MainFrame* frame = NewFrame();
        FrameControls controls(frame);
        controls.device->SetSelection(1);
        frame->LoadResolutions();
        ASSERT_TRUE(controls.resolution->SetStringSelection(c.chosen));

        RestoreSecondMonitor restore;
        ASSERT_TRUE(Xrandr("--output DUMMY1 --off",
                           [] { return wxDisplay::GetCount() == 1; }));
        EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1"}));
        EXPECT_EQ(controls.device->GetSelection(), 0);
        EXPECT_EQ(controls.Items(controls.resolution), first);
        if ( c.after )
            EXPECT_EQ(controls.resolution->GetStringSelection(), c.after);
        else
            EXPECT_EQ(controls.resolution->GetSelection(), 0);
        const wxString shown = controls.resolution->GetStringSelection();

        // Switched on again: it can be chosen, and the first stays chosen.
        ASSERT_TRUE(Xrandr("--output DUMMY1 --mode 1920x1080 --right-of DUMMY0",
                           [] { return SecondMonitorIs(1920, 1080); }));
        EXPECT_EQ(controls.Items(controls.device),
                  Strings({"Monitor 1", "Monitor 2"}));
        EXPECT_EQ(controls.device->GetSelection(), 0);
        EXPECT_EQ(controls.resolution->GetStringSelection(), shown);
        ChooseEntry(controls.device, 1);
        EXPECT_EQ(controls.Items(controls.resolution), XrandrSizes("DUMMY1"));
    }
}

TEST_F(TwoMonitorTest, MonitorsChangingBeforeTheChoicesAreLoadedSelectNothing)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    FrameControls controls(NewFrame());

    RestoreSecondMonitor restore;
    ASSERT_TRUE(Xrandr("--output DUMMY1 --off",
                       [] { return wxDisplay::GetCount() == 1; }));
    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1"}));
    EXPECT_EQ(controls.device->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(controls.Items(controls.resolution).empty());
}
