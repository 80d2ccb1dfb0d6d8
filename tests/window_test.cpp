/*
 * Builds the launcher's main frame through the fixtures' NewFrame and compares its controls with
 * what a player should first see. FrameControls collects the frame's controls as pointers, and the
 * checks read labels, lists, selections and rectangles straight from them. The gamepad pointers
 * can be null, so a test has to establish that they exist before it reads through them.
 */
#include "support.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MainFrame.h"

using Strings = std::vector<std::string>;

TEST_F(LauncherTest, InitializeFillsTheListsAndSelectsNothing)
{
    MainFrame* frame = NewFrame();
    FrameControls controls(frame);
    // An ASSERT, because the checks below dereference the pointer and must not run if the lookup
    // found nothing.
    ASSERT_NE(controls.device, nullptr);

    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1"}));
    EXPECT_TRUE(controls.Items(controls.resolution).empty());
    EXPECT_EQ(controls.Items(controls.quality),
              Strings({"Low / Fast", "Medium", "High Quality"}));
    EXPECT_EQ(controls.device->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(controls.resolution->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(controls.quality->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(controls.fullscreen->GetValue());
    EXPECT_EQ(controls.fullscreen->GetLabel(), "Fullscreen Mode");
    EXPECT_TRUE(controls.play->IsEnabled());
    EXPECT_TRUE(controls.reset->IsEnabled());
    EXPECT_TRUE(controls.exit->IsEnabled());
    // NewFrame leaves the frame hidden; a test that needs it on screen calls Show itself.
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(TwoMonitorTest, OneEntryPerMonitor)
{
    // Checks the fixture's own setup first, so a missing second monitor is not mistaken for a
    // fault in the list.
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    FrameControls controls(NewFrame());
    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1", "Monitor 2"}));
}

TEST_F(LauncherTest, GamepadHintOnlyInsideASnap)
{
    for ( const char* gameDir : {"", "/snap/galvorance/7"} )
    {
        SCOPED_TRACE(gameDir);
        MainFrame* frame = NewFrame(gameDir);
        FrameControls controls(frame);
        const bool snap = *gameDir != '\0';
        // Comparing with the flag covers both cases: for "" the pointer must be null, for the
        // /snap path it must not be, which makes the reads below possible.
        ASSERT_EQ(controls.gamepadHint != nullptr, snap);
        ASSERT_EQ(controls.command != nullptr, snap);
        if ( !snap )
            continue;

        EXPECT_EQ(controls.gamepadHint->GetLabel(),
                  "To enable gamepad support, please use this command:");
        EXPECT_EQ(controls.command->GetValue(),
                  "snap connect galvorance-overglinted:joystick");
        EXPECT_TRUE(controls.command->IsEditable());
        EXPECT_EQ(controls.command->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

        // Below the links and above the buttons, the command under its
        // explanation, both across the column, whichever control the fonts
        // make the widest; the command at least as wide as its text.
        frame->Layout();
        int linksBottom = 0;
        for ( wxWindow* child : controls.parent->GetChildren() )
        {
            if ( dynamic_cast<wxHyperlinkCtrl*>(child) )
                linksBottom = std::max(linksBottom, child->GetRect().GetBottom());
        }
        const wxRect hint = controls.gamepadHint->GetRect();
        const wxRect command = controls.command->GetRect();
        // GetBottom is the last row inside a rectangle: top 10 and height 20 give 29. A strict
        // comparison therefore lets controls touch but not overlap.
        EXPECT_LT(linksBottom, hint.GetTop());
        EXPECT_LT(hint.GetBottom(), command.GetTop());
        EXPECT_LT(command.GetBottom(), controls.play->GetRect().GetTop());
        // The index counts from zero, so this is the outer sizer's second item, which must itself
        // hold a sizer. Reordering the outer sizer's items breaks this lookup.
        const int width =
            controls.parent->GetSizer()->GetItem(size_t(1))->GetSizer()->GetSize().x;
        EXPECT_EQ(hint.width, width);
        EXPECT_EQ(command.width, width);
        EXPECT_GE(command.width,
                  controls.command->GetTextExtent(controls.command->GetValue()).x);
    }
}

// What a window manager is told of the window's size and decorations, and
// where it stands, is tested end to end.
TEST_F(LauncherTest, TheWindowIsFittedToItsContent)
{
    MainFrame* frame = NewFrame();

    EXPECT_EQ(frame->GetTitle(), "Galvorance Game Launcher " GALVORANCE_PROJECT_VERSION);
    // Equality with the sizer's minimum means no spare room; the next two checks keep the window
    // from being made smaller, without and with its decorations.
    EXPECT_EQ(frame->GetClientSize(), frame->GetSizer()->GetMinSize());
    EXPECT_EQ(frame->GetClientSize(), frame->GetMinClientSize());
    EXPECT_EQ(frame->GetSize(), frame->GetMinSize());

    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(0xff, 0xe8, 0xc0));
    EXPECT_EQ(frame->GetForegroundColour(), *wxBLACK);
}
