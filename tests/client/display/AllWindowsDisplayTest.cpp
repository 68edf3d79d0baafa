// The frame of the busiest in-game scene: every window the player opens from the toolbar and the
// menus at once, side by side over the world, each showing what it shows alone.

#include "LoginTestSupport.h"
#include "gui/controls/Label.h"
#include "platform/image/Image.h"
#include "support/client/AllWindowsScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

std::u16string LabelText(GuiManager* manager, const std::string& name)
{
    auto* label = Find<Label>(manager, name);
    return label != nullptr ? label->GetText() : u"<none>";
}

TEST(AllWindowsDisplayTest, EveryWindowShowsBesideTheOthers)
{
    ClientHarness harness;
    PrepareAllWindowsRun(harness, false);
    ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    ASSERT_TRUE(OpenAllWindows(harness)) << harness.GetStandardError();
    harness.RunPasses(20);
    harness.Call(
        [](GuiManager* manager)
        {
            // The menu's local date (a feast or "Month dd") and clock, the social window's game
            // clock and year.
            EXPECT_FALSE(LabelText(manager, "Date").empty());
            EXPECT_EQ(LabelText(manager, "Time").size(), 8u) << "hh:mm AM";
            EXPECT_NE(LabelText(manager, "TimeHM").find(u':'), std::u16string::npos);
            EXPECT_EQ(LabelText(manager, "DateY").rfind(u"Anno Domini ", 0), 0u);
            // Every window lies on the screen and over none of the others.
            const RectF screen = manager->GetScreenRectangleF();
            std::vector<RectF> placed;
            const std::vector<Element*> forms = AllWindowForms(manager);
            for (std::size_t index = 0; index < forms.size(); ++index)
            {
                SCOPED_TRACE(index);
                Element* form = forms[index];
                ASSERT_NE(form, nullptr);
                // The windows are children of the desktop, which covers the screen.
                const RectF area = form->GetLastArrangeRectangle();
                EXPECT_GE(area.left, screen.left);
                EXPECT_GE(area.top, screen.top);
                EXPECT_LE(area.right, screen.right);
                EXPECT_LE(area.bottom, screen.bottom);
                for (std::size_t other = 0; other < placed.size(); ++other)
                    EXPECT_FALSE(area.left < placed[other].right && placed[other].left < area.right &&
                                 area.top < placed[other].bottom && placed[other].top < area.bottom)
                        << "over window " << other << ": " << area.left << "," << area.top << " " << area.right << ","
                        << area.bottom << " and " << placed[other].left << "," << placed[other].top << " "
                        << placed[other].right << "," << placed[other].bottom;
                placed.push_back(area);
            }
        });
    const std::vector<std::uint32_t> frame = harness.SaveFrame("all-windows");
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(harness.GetFrameWidth()) * harness.GetFrameHeight());
    // The windows' frames, buttons and icons come from one shared texture, each from a place of
    // its own on it.
    harness.Call(
        [](GuiManager* manager)
        {
            const char* const names[] = {"Gui/Art/Skin/Border-UL@4x.png", "Gui/Art/Skin/Border-U@4x.png",
                                         "Gui/Art/Skin/Button-L@4x.png", "Gui/Art/Skin/Close@4x.png",
                                         "Gui/Art/Skin/Borders/IconBorder@4x.png"};
            Image* first = manager->GetImage(names[0]);
            std::vector<std::pair<std::int32_t, std::int32_t>> origins;
            for (const char* name : names)
            {
                Image* image = manager->GetImage(name);
                EXPECT_EQ(image->GetBufferImage(), first->GetBufferImage()) << name;
                origins.emplace_back(image->GetOriginX(), image->GetOriginY());
            }
            std::sort(origins.begin(), origins.end());
            EXPECT_EQ(std::unique(origins.begin(), origins.end()), origins.end());
        });
}

} // namespace
} // namespace Corvanth
