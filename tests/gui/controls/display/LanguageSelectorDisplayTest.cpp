// The language row in a real window, over a copy of the sample GUI data with languages of the
// test's own: the order and spacing of its names, their tints under and away from the mouse,
// the focus it never takes, and the language a click switches to and saves.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/Label.h"
#include "gui/controls/LanguageSelector.h"
#include "gui/controls/RegisterGuiElements.h"
#include "support/ExpectThrowText.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Keys in the opposite order of the names they show; each name ends in blocks so that the tint
// reads back from fully covered pixels.
struct TestLanguage
{
    // The name the language has in the list and in GetLanguage, and the stem of its file: Zed is
    // read from Gui/Languages/Zed.xml.
    const char* key;
    // UTF-8 bytes, as they go into the XML file. The tests expect the same text as UTF-16, so a
    // change here needs one there too.
    const char* name;
};
// The three bytes E2 96 88 are U+2588, the full block. A letter from A to F or a digit typed
// straight after an escape would be read as part of it, so text added behind the blocks needs a
// string literal of its own.
const TestLanguage kLanguages[] = {
    {"English", "English"},
    {"Xray", "C \xE2\x96\x88\xE2\x96\x88"},
    {"Yank", "B \xE2\x96\x88\xE2\x96\x88"},
    {"Zed", "A \xE2\x96\x88\xE2\x96\x88"},
};

// The spacing of 3 is there to be overruled: the first test expects 25 from this row as well.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <LanguageSelector Key="Languages" X="10" Y="10" Spacing="3" />
</Gui>
)";

// Builds on the layout fixture but swaps its manager for a second one, so manager and desktop in
// the tests are those made at the end of SetUp.
class LanguageSelectorDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    LanguageSelectorDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        // Must come first: the data folder, file system, window and first manager used below are
        // taken from the base fixture.
        ControlsLayoutDisplayTest::SetUp();
        std::string list = R"(<?xml version="1.0" encoding="utf-8" ?><Object><Strings>)";
        for (const TestLanguage& language : kLanguages)
        {
            // For Yank this gives Gui/Languages/Yank.xml, used both as the value in the list and
            // as the place the file is written to.
            const std::string path = std::string("Gui/Languages/") + language.key + ".xml";
            list += std::string(R"(<String Key=")") + language.key + R"(" Value=")" + path + R"(" />)";
            // English gets only its entry in the list. No file is written for it, so the name in
            // its table row is not used here.
            if (std::string(language.key) != "English")
                data.WriteFile(path,
                               std::string(R"(<?xml version="1.0" encoding="utf-8" ?><Object><Strings>)") +
                                   R"(<String Key="Translation.LocalizedName" Value=")" + language.name +
                                   R"(" /></Strings></Object>)");
        }
        // The list is closed and written only after the loop has added each language, and before
        // the manager that reads it is made.
        data.WriteFile("Gui/Languages.xml", list + "</Strings></Object>");
        // A manager of its own, which reads the languages above; the sound manager is the first one's.
        testing::internal::CaptureStderr();
        // The arguments are evaluated before the assignment, so GetSoundManager is still asked of
        // the first manager.
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, manager->GetSoundManager(),
                                      false);
        // Ends the capture and drops its text. Each capture has to be ended before the next one
        // starts, and the click test starts another.
        testing::internal::GetCapturedStderr();
        // Without this the tests would put their elements on the first manager's desktop, while
        // mouse input goes to the second manager.
        desktop = manager->GetDesktop();
    }
    // Keeps one entry for each child, in child order. A child that is no label becomes a null
    // entry, which the order test checks for.
    static std::vector<Label*> LabelsOf(LanguageSelector* selector)
    {
        std::vector<Label*> labels;
        for (std::size_t i = 0; i < selector->GetChildCount(); ++i)
            labels.push_back(dynamic_cast<Label*>(selector->GetChild(i)));
        return labels;
    }

    // The centre of the element in screen units: a label at 10, 10 that is 40 wide and 16 high
    // gives 30, 18. It depends on the size, so the layout must be up to date.
    PointF Middle(const Element* element) const
    {
        const PointF origin = element->ClientToScreen(PointF{});
        return PointF{origin.x + element->GetClientWidth() / 2.0f,
                      origin.y + element->GetClientHeight() / 2.0f};
    }
    void MoveMouse(const PointF& point)
    {
        MouseMotionEventArgs motion(point.x, point.y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(motion);
    }
    // Moves the mouse first so that the press finds the element under it, then presses and
    // releases button 0 at the same point.
    void Click(const PointF& point)
    {
        MoveMouse(point);
        MouseButtonEventArgs press(point.x, point.y, 0);
        manager->OnInputMouseDown(press);
        MouseButtonEventArgs release(point.x, point.y, 0);
        manager->OnInputMouseUp(release);
    }

    // The pixels of an element's box, row by row.
    std::vector<std::uint32_t> PixelsOf(const Element* element) const
    {
        // The origin and the size are cut down to whole pixels. Boxes of different size give
        // vectors of different length, so comparing two results compares their sizes too. The
        // frame has to be painted before this reads it.
        const PointF origin = element->ClientToScreen(PointF{});
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(element->GetClientHeight()); ++y)
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(element->GetClientWidth()); ++x)
                pixels.push_back(
                    At(static_cast<std::int32_t>(origin.x) + x, static_cast<std::int32_t>(origin.y) + y));
        return pixels;
    }
};

// Runs the same checks on a row read from the layout and on one made by code, so that neither way
// of making it can drift from the other.
TEST_F(LanguageSelectorDisplayTest, NamesStandInTheirOrder25ApartWhateverTheLayoutSays)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* fromLayout = dynamic_cast<LanguageSelector*>(keys.at("Languages"));
    ASSERT_NE(fromLayout, nullptr);
    auto* fromCode = GC::New<LanguageSelector>(desktop);
    // Fifty units below the row of the layout, which stands at Y 10.
    fromCode->SetPosition(PointF{10, 60});
    // The widths and positions compared below are results of this layout pass.
    manager->UpdateLayout();

    for (LanguageSelector* selector : {fromLayout, fromCode})
    {
        EXPECT_EQ(selector->GetTypeName(), "LanguageSelector");
        EXPECT_FALSE(selector->IsPlainStack());
        EXPECT_TRUE(selector->IsHorizontal());
        EXPECT_EQ(selector->GetSpacing(), 25);
        EXPECT_TRUE(selector->HasFlag(Element::NoFocusOnClick));
        const std::vector<Label*> labels = LabelsOf(selector);
        ASSERT_EQ(labels.size(), 4u);
        // Sorted by the shown names. Sorted by key, English would come first and A last.
        const std::vector<std::u16string> names = {u"A \u2588\u2588", u"B \u2588\u2588", u"C \u2588\u2588",
                                                   u"English"};
        const std::vector<std::string> languages = {"Zed", "Yank", "Xray", "English"};
        for (std::size_t i = 0; i < labels.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Stops before the lines below use a child that is not a label.
            ASSERT_NE(labels[i], nullptr);
            EXPECT_EQ(labels[i]->GetText(), names[i]);
            EXPECT_EQ(selector->GetLanguageOf(labels[i]), languages[i]);
            EXPECT_TRUE(labels[i]->HasFlag(Element::NoFocusOnClick));
            EXPECT_GT(labels[i]->GetClientWidth(), 5.0f);
            if (i > 0)
            {
                // The gap runs from the right edge of one name to the left edge of the next: a
                // name at 0 that is 40 wide puts its neighbour at 65.
                EXPECT_EQ(labels[i]->GetLocation().x,
                          labels[i - 1]->GetLocation().x + labels[i - 1]->GetClientWidth() + 25.0f);
            }
        }
        // A null label is answered with an empty name instead of an exception.
        EXPECT_EQ(selector->GetLanguageOf(nullptr), "");
    }
}

TEST_F(LanguageSelectorDisplayTest, ANameBrightensUnderTheMouse)
{
    auto* selector = GC::New<LanguageSelector>(desktop);
    selector->SetPosition(PointF{10, 10});
    // The same name drawn by code with each tint, to compare with.
    auto* normal = GC::New<Label>(desktop, u"A \u2588\u2588");
    normal->SetPosition(PointF{10, 60});
    // The two tints differ in their first three values, 0.6 against 0.8, and share the fourth.
    normal->SetTint(0.6f, 0.6f, 0.6f, 0.6f);
    auto* bright = GC::New<Label>(desktop, u"A \u2588\u2588");
    bright->SetPosition(PointF{10, 110});
    bright->SetTint(0.8f, 0.8f, 0.8f, 0.6f);
    manager->UpdateLayout();
    // The first name in sorted order is the one with the A, the same text as the two labels it is
    // compared with.
    Label* first = LabelsOf(selector).at(0);

    // A point away from the row and both comparison labels, so nothing that matters here is
    // hovered.
    MoveMouse(PointF{300, 230});
    PaintFrame();
    EXPECT_EQ(PixelsOf(first), PixelsOf(normal));
    // Shows that the two tints can be told apart in the pixels; otherwise the equal comparisons
    // would prove nothing.
    EXPECT_NE(PixelsOf(first), PixelsOf(bright));

    MoveMouse(Middle(first));
    // The name itself has to be hovered, not the row around it, before its brighter pixels mean
    // anything.
    ASSERT_EQ(manager->GetHoveredElement(), first);
    PaintFrame();
    EXPECT_EQ(PixelsOf(first), PixelsOf(bright));

    // Leaving the name has to bring the first tint back.
    MoveMouse(PointF{300, 230});
    PaintFrame();
    EXPECT_EQ(PixelsOf(first), PixelsOf(normal));
}

TEST_F(LanguageSelectorDisplayTest, AClickSwitchesAndSavesTheLanguageWithoutTakingTheFocus)
{
    auto* selector = GC::New<LanguageSelector>(desktop);
    selector->SetPosition(PointF{10, 10});
    auto* focused = GC::New<ContainerControl>(desktop);
    focused->SetFlag(Element::AcceptsFocus, true);
    // Something else holds the focus before the first click, so a name that took it would be
    // noticed at the end.
    focused->Focus();
    manager->UpdateLayout();
    // In shown order: 0 is Zed, 1 is Yank, 2 is Xray and 3 is English.
    const std::vector<Label*> labels = LabelsOf(selector);

    testing::internal::CaptureStderr();
    Click(Middle(labels.at(1)));
    EXPECT_EQ(manager->GetLanguage(), "Yank");
    // Clicking the current language again leaves it selected.
    Click(Middle(labels.at(1)));
    EXPECT_EQ(manager->GetLanguage(), "Yank");
    Click(Middle(labels.at(3)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager->GetLanguage(), "English");
    Click(Middle(labels.at(0)));
    EXPECT_EQ(manager->GetLanguage(), "Zed");
    // The text comes from the Zed file written in SetUp, so the strings were switched along with
    // the language name.
    EXPECT_EQ(manager->Localize("@lang:Translation.LocalizedName"), u"A \u2588\u2588");
    EXPECT_TRUE(focused->IsFocused());
    EXPECT_EQ(manager->GetFocusedElement(), focused);

    // Read after the last switch, so the saved value has to be Zed and not one of the languages
    // clicked before.
    std::ifstream saved(data / "Gui/Settings.User.xml");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find(R"(Key="Language" Value="Zed")"), std::string::npos) << text.str();

    // A click beside the names, on the row itself, changes nothing.
    const PointF gap{labels.at(0)->ClientToScreen(PointF{}).x + labels.at(0)->GetClientWidth() + 12.0f,
                     Middle(labels.at(0)).y};
    // The point lies 12 units right of the first name, about halfway across the gap of 25, so it
    // touches neither neighbour.
    Click(gap);
    EXPECT_EQ(manager->GetLanguage(), "Zed");
}

TEST_F(LanguageSelectorDisplayTest, ARowNeedsAParent)
{
    // The row asks its parent for the manager while it is being made, so a null parent already
    // fails in the constructor.
    Testing::ExpectThrowText<NotSupportedException>([] { GC::New<LanguageSelector>(nullptr); },
                                                    "Can't call GetManager without a parent.");
}

} // namespace
} // namespace Corvanth
