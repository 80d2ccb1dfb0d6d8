#include "support.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>

#include "MainFrame.h"

using Strings = std::vector<std::string>;

TEST_F(LauncherTest, InitializeFillsTheListsAndSelectsNothing)
{
    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    ASSERT_NE(controls.device, nullptr);

    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1"}));
    EXPECT_TRUE(controls.Items(controls.resolution).empty());
    EXPECT_EQ(controls.Items(controls.quality),
              Strings({"Low / Fast", "Medium", "High Quality"}));
    EXPECT_EQ(controls.device->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(controls.quality->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(controls.fullscreen->GetValue());
    EXPECT_TRUE(controls.play->IsEnabled());
    EXPECT_TRUE(controls.reset->IsEnabled());
    EXPECT_TRUE(controls.exit->IsEnabled());
}

TEST_F(LauncherTest, TwoMonitorsGiveTwoEntries)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    FrameControls controls(NewFrame());
    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1", "Monitor 2"}));
}
