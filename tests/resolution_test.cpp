#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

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

// A mode given to an output for one test, named after its size as the
// server's own modes are.
struct Modeline
{
    const char* name;
    const char* timings;
};

// A size the server's outputs lack (gtf 1152 648 60).
const char* const OwnMode = "1152x648";
const Modeline OwnModeline = {
    OwnMode, "59.91 1152 1200 1320 1488 648 649 652 671 -hsync +vsync"};

// Modes that only the second monitor offers, added in the order given; they
// are taken away again at the end of the test.
class SecondMonitorsOwnModes
{
public:
    explicit SecondMonitorsOwnModes(std::vector<Modeline> modes = {OwnModeline})
        : m_modes(std::move(modes))
    {
        for ( const Modeline& mode : m_modes )
        {
            const std::string name = mode.name;
            // Left over by an earlier run, the mode is already there.
            (void)std::system(("xrandr --newmode " + name + " " + mode.timings +
                               " 2>/dev/null").c_str());
            EXPECT_TRUE(Xrandr("--addmode DUMMY1 " + name, [] { return true; }));
        }
    }
    ~SecondMonitorsOwnModes()
    {
        for ( const Modeline& mode : m_modes )
        {
            const std::string name = mode.name;
            EXPECT_TRUE(Xrandr("--delmode DUMMY1 " + name, [] { return true; }));
            EXPECT_TRUE(Xrandr("--rmmode " + name, [] { return true; }));
        }
    }

private:
    const std::vector<Modeline> m_modes;
};

// The resolution list for each of the two-monitor server's outputs: the size
// it runs at (it prefers none), then the others by width, then height, from
// the largest down, where xrandr lists them by area.
const Strings ServerEntries = {
    "1920x1080", "2048x1536", "2048x1152", "1920x1440", "1920x1200", "1856x1392",
    "1792x1344", "1680x1050", "1600x1200", "1600x900",  "1400x1050", "1400x900",
    "1368x768",  "1280x1024", "1280x960",  "1280x800",  "1280x720",  "1152x864",
    "1024x768",  "1024x576",  "960x540",   "864x486",   "832x624",   "800x600",
    "720x405",   "720x400",   "640x480",   "640x400",   "640x360",   "640x350"};

// The same with OwnMode added.
const Strings ServerEntriesWithOwnMode = {
    "1920x1080", "2048x1536", "2048x1152", "1920x1440", "1920x1200", "1856x1392",
    "1792x1344", "1680x1050", "1600x1200", "1600x900",  "1400x1050", "1400x900",
    "1368x768",  "1280x1024", "1280x960",  "1280x800",  "1280x720",  "1152x864",
    "1152x648",  "1024x768",  "1024x576",  "960x540",   "864x486",   "832x624",
    "800x600",   "720x405",   "720x400",   "640x480",   "640x400",   "640x360",
    "640x350"};

// The distinct sizes an output offers, in the order xrandr lists them, and
// the one the launcher puts first: the preferred size ("+"), else the
// current one ("*").
struct OutputSizes
{
    Strings sizes;
    std::string first;
};

OutputSizes XrandrSizes(const std::string& output)
{
    OutputSizes found;
    std::string current;
    FILE* pipe = popen("xrandr", "r");
    if ( !pipe )
        return found;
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
        if ( !inside )
            continue;
        std::istringstream words(line);
        std::string name, rates;
        words >> name;
        std::getline(words, rates);
        Strings& sizes = found.sizes;
        if ( std::find(sizes.begin(), sizes.end(), name) == sizes.end() )
            sizes.push_back(name);
        if ( rates.find('+') != std::string::npos && found.first.empty() )
            found.first = name;
        if ( rates.find('*') != std::string::npos )
            current = name;
    }
    pclose(pipe);
    if ( found.first.empty() )
        found.first = current;
    return found;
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

TEST(InPlayerOrder, TheFirstSizeThenTheOthersFromTheLargestDown)
{
    const struct
    {
        const char* name;
        std::vector<wxSize> sizes;
        wxSize first;
        Strings texts;
    } cases[] = {
        {"a Wayland desktop's X layer: the preferred size, then unsorted",
         {{1600, 900}, {1152, 864}, {1024, 768}, {320, 240}, {1440, 900},
          {1280, 800}, {320, 200}, {1368, 768}, {1280, 720}, {864, 486}},
         {1600, 900},
         {"1600x900", "1440x900", "1368x768", "1280x800", "1280x720",
          "1152x864", "1024x768", "864x486", "320x240", "320x200"}},
        {"by area, the current size among them: by width, then height",
         {{2048, 1536}, {1920, 1440}, {2048, 1152}, {1920, 1200}, {1920, 1080},
          {1600, 1200}, {1680, 1050}},
         {1920, 1080},
         {"1920x1080", "2048x1536", "2048x1152", "1920x1440", "1920x1200",
          "1680x1050", "1600x1200"}},
        {"already in order: unchanged",
         {{2560, 1440}, {1920, 1080}, {1280, 720}},
         {2560, 1440},
         {"2560x1440", "1920x1080", "1280x720"}},
        {"each size once, at several rates",
         {{800, 600}, {1920, 1080}, {800, 600}, {1280, 720}, {1920, 1080}},
         {1920, 1080},
         {"1920x1080", "1280x720", "800x600"}},
        {"a first size the modes lack is not added",
         {{1024, 768}, {1280, 1024}},
         {1920, 1080},
         {"1280x1024", "1024x768"}},
        {"no first size", {{1024, 768}, {1280, 1024}}, {0, 0},
         {"1280x1024", "1024x768"}},
        {"the first size turned a quarter is another size",
         {{1080, 1920}, {1920, 1080}, {720, 1280}},
         {1080, 1920},
         {"1080x1920", "1920x1080", "720x1280"}},
        {"no modes", {}, {1920, 1080}, {}},
    };
    for ( const auto& c : cases )
    {
        wxArrayVideoModes modes;
        for ( const wxSize& size : c.sizes )
            modes.Add(wxVideoMode(size.x, size.y, 24, 60));
        EXPECT_EQ(AsStrings(ResolutionTexts(InPlayerOrder(modes, c.first))), c.texts)
            << c.name;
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
    SecondMonitorsOwnModes own;

    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    controls.device->SetSelection(0);
    frame->LoadResolutions();
    EXPECT_EQ(controls.Items(controls.resolution), ServerEntries);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);

    // A size both offer stays chosen.
    controls.resolution->SetStringSelection("1280x720");
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.Items(controls.resolution), ServerEntriesWithOwnMode);
    EXPECT_EQ(controls.resolution->GetStringSelection(), "1280x720");

    // The second monitor's own size is not offered by the first, whose first
    // entry is selected instead.
    controls.resolution->SetStringSelection(OwnMode);
    ChooseEntry(controls.device, 0);
    EXPECT_EQ(controls.Items(controls.resolution), ServerEntries);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);

    // Nothing chosen: the new monitor's first entry.
    controls.resolution->SetSelection(wxNOT_FOUND);
    ChooseEntry(controls.device, 1);
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
}

// RandR lists the modes added to an output last, in the order they were
// added, as the X layer of a Wayland desktop lists its own.
TEST_F(TwoMonitorTest, ModesGivenOutOfOrderAreListedLargestFirst)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    // Smallest, largest, middle (the first two in reduced blanking).
    SecondMonitorsOwnModes added(
        {{"320x240", "6.00 320 336 360 400 240 243 247 250 -hsync +vsync"},
         {"2560x1440", "241.50 2560 2608 2640 2720 1440 1443 1448 1481 +hsync -vsync"},
         OwnModeline});
    const OutputSizes listed = XrandrSizes("DUMMY1");
    ASSERT_GE(listed.sizes.size(), 3u);
    ASSERT_EQ(Strings(listed.sizes.end() - 3, listed.sizes.end()),
              Strings({"320x240", "2560x1440", OwnMode}));
    // The dummy outputs prefer no mode; they run at 1920x1080.
    ASSERT_EQ(listed.first, "1920x1080");

    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    controls.device->SetSelection(1);
    frame->LoadResolutions();
    // By width, then height, each once; the server lists its own modes by
    // area (1920x1440 before 2048x1152).
    EXPECT_EQ(controls.Items(controls.resolution),
              Strings({"1920x1080", "2560x1440", "2048x1536", "2048x1152", "1920x1440",
                       "1920x1200", "1856x1392", "1792x1344", "1680x1050", "1600x1200",
                       "1600x900",  "1400x1050", "1400x900",  "1368x768",  "1280x1024",
                       "1280x960",  "1280x800",  "1280x720",  "1152x864",  "1152x648",
                       "1024x768",  "1024x576",  "960x540",   "864x486",   "832x624",
                       "800x600",   "720x405",   "720x400",   "640x480",   "640x400",
                       "640x360",   "640x350",   "320x240"}));
    EXPECT_EQ(controls.resolution->GetSelection(), 0);
}

TEST_F(TwoMonitorTest, TheListsFollowAMonitorSwitchedOffAndOn)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    SecondMonitorsOwnModes own;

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
        EXPECT_EQ(controls.Items(controls.resolution), ServerEntries);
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
        EXPECT_EQ(controls.Items(controls.resolution), ServerEntriesWithOwnMode);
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
