// The sample form, which uses one of each common control, loaded from the sample data and drawn
// in a real window.

#include "ControlsDisplayTest.h"
#include "gui/Element.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

class SampleFormDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    SampleFormDisplayTest() : ControlsLayoutDisplayTest("<Gui />") {}
};

TEST_F(SampleFormDisplayTest, TheSampleFormLoadsAndDraws)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Sample/Layout.xml", desktop);
    const std::pair<const char*, const char*> controls[] = {
        {"Form", "Form"},
        {"Title", "Label"},
        {"SButton", "SButton"},
        {"Check", "CheckBox"},
        {"RadioA", "RadioBox"},
        {"Tabs", "STabBook"},
        {"Scroll", "ScrollableControl"},
        {"List", "ListBox"},
        {"Text", "TextBox"},
        {"Command", "CommandLine"},
        {"Menu", "Menu"},
        {"Quick", "QuickAccessCollection"},
        {"Slide", "Control"},
    };
    for (const auto& [key, type] : controls)
    {
        const auto found = keys.find(key);
        ASSERT_NE(found, keys.end()) << key;
        EXPECT_EQ(found->second->GetTypeName(), type) << key;
    }
    PaintFrame();
    DumpFrame(*window);
    // The form, larger than this window and centred on it, draws text and frames across it.
    std::size_t drawn = 0;
    for (std::uint32_t pixel : frame)
        drawn += pixel != ControlsDisplayTest::kBackground;
    EXPECT_GT(drawn, frame.size() / 20);

    // The button's script starts the title's slide.
    Element* title = keys.at("Title");
    const float x = title->GetLocation().x;
    keys.at("Slide")->RunAction("Start", {});
    manager->Update.Raise(manager, TimerEventArgs(0.0f, 1.0f));
    EXPECT_EQ(title->GetLocation().x, 40.0f);
    EXPECT_NE(title->GetLocation().x, x);
}

} // namespace
} // namespace Corvanth
