#include "support.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MainFrame.h"

using Strings = std::vector<std::string>;

namespace
{

// The right-hand column of the window, top to bottom, as the player sees it.
Strings DescribeColumn(wxWindow* frame)
{
    Strings items;
    wxSizer* column = frame->GetSizer()->GetItem(size_t(1))->GetSizer();
    for ( wxSizerItem* item : column->GetChildren() )
    {
        if ( item->IsSpacer() )
        {
            const wxSize size = item->GetSpacer();
            items.push_back(wxString::Format("spacer %dx%d", size.x, size.y)
                                .ToStdString());
        }
        else if ( item->IsSizer() )
        {
            items.push_back(dynamic_cast<wxFlexGridSizer*>(item->GetSizer())
                                ? "grid"
                                : "buttons");
        }
        else if ( auto* text = dynamic_cast<wxTextCtrl*>(item->GetWindow()) )
            items.push_back("field: " + text->GetValue().ToStdString());
        else
            items.push_back("text: " + item->GetWindow()->GetLabel().ToStdString());
    }
    return items;
}

} // anonymous namespace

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
    EXPECT_EQ(controls.resolution->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(controls.quality->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(controls.fullscreen->GetValue());
    EXPECT_EQ(controls.fullscreen->GetLabel(), "Fullscreen Mode");
    EXPECT_TRUE(controls.play->IsEnabled());
    EXPECT_TRUE(controls.reset->IsEnabled());
    EXPECT_TRUE(controls.exit->IsEnabled());
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(LauncherTest, TwoMonitorsGiveTwoEntries)
{
    ASSERT_EQ(wxDisplay::GetCount(), 2u);
    FrameControls controls(NewFrame());
    EXPECT_EQ(controls.Items(controls.device), Strings({"Monitor 1", "Monitor 2"}));
}

TEST_F(LauncherTest, GamepadHintOnlyInsideASnap)
{
    const struct
    {
        const char* gameDir;
        Strings column;
    } cases[] = {
        {"", {"text: Graphic Options", "grid", "spacer 0x120", "buttons"}},
        {"/snap/galvorance/7",
         {"text: Graphic Options", "grid",
          "text: To enable gamepad support, please use this command:",
          "field: snap connect galvorance-overglinted:joystick", "spacer 0x80",
          "buttons"}},
    };
    for ( const auto& c : cases )
    {
        MainFrame* frame = NewFrame(c.gameDir);
        EXPECT_EQ(DescribeColumn(frame), c.column) << "game directory " << c.gameDir;

        FrameControls controls(frame);
        if ( !controls.command )
            continue;
        EXPECT_TRUE(controls.command->IsEditable());
        EXPECT_EQ(controls.command->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        // Both stretch across the column.
        frame->Layout();
        const int width =
            frame->GetSizer()->GetItem(size_t(1))->GetSizer()->GetSize().x;
        EXPECT_EQ(controls.command->GetSize().x, width);
        EXPECT_EQ(controls.gamepadHint->GetSize().x, width);
    }
}

TEST_F(LauncherTest, TheWindowIsFittedToItsContentAndCannotBeResized)
{
    MainFrame* frame = NewFrame();

    EXPECT_EQ(frame->GetTitle(), "Galvorance Game Launcher 1.0.1");
    EXPECT_EQ(frame->GetClientSize(), frame->GetSizer()->GetMinSize());
    EXPECT_EQ(frame->GetClientSize(), frame->GetMinClientSize());
    EXPECT_EQ(frame->GetSize(), frame->GetMinSize());
    EXPECT_NE(frame->GetSize(), wxSize(520, 520));

    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMINIMIZE_BOX));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(frame->HasFlag(wxCLOSE_BOX));
    EXPECT_TRUE(frame->HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(frame->HasFlag(wxCAPTION));
    EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));

    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(0xff, 0xe8, 0xc0));
    EXPECT_EQ(frame->GetForegroundColour(), *wxBLACK);
}
