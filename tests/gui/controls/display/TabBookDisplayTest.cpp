// Tab books read from layouts and drawn in a real window: how the children written inside one are
// sorted into its bar and its pages, its size and arrangement, the tab buttons that show their
// page and follow the shown page with their skin, and the layouts that put pages elsewhere.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "gui/Element.h"
#include "gui/controls/Page.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/STabBook.h"
#include "gui/controls/STabButton.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TabBar.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Near;
using Testing::Rgba;

// TabA names PageA before that page is declared, and Lost names a key that exists nowhere, so
// loading has to cope with both. The page heights of 100 and 300 are the base of the sizes
// expected below. The names with and without the leading S are mixed on purpose of comparison:
// both make the same types.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <STabBook Key="Book" X="10" Y="10" Decorative="True">
    <TabButton Key="TabA" Text="General settings" Target="PageA" />
    <TabPage Key="PageA" Height="100" Width="200" />
    <STabButton Key="TabB" Text="Sound" Target="PageB" />
    <TabPage Key="PageB" Height="300" Width="150" />
    <TabButton Key="Lost" Text="Lost" Target="Nowhere" />
  </STabBook>
  <TabBook Key="Fitted" X="250" Y="200" SizeToCurrentTab="True" Bright="True">
    <TabPage Key="Short" Width="50" Height="100" />
    <TabPage Key="Tall" Width="50" Height="300" />
  </TabBook>
  <TabBar Key="Bar" Spacing="3">
    <Spacer Width="10" Height="40" />
  </TabBar>
  <Switcher Key="Plain">
    <Page Key="One" />
  </Switcher>
</Gui>
)";

class TabBookDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    TabBookDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    // The centre of an element's box on the screen.
    static PointF Centre(const Element* element)
    {
        // The size is zero or stale until a layout pass has run, so callers run UpdateLayout
        // before asking for a centre.
        return element->ClientToScreen(PointF{element->GetClientWidth() / 2, element->GetClientHeight() / 2});
    }
    // Each test calls this itself, which lets the colour tests write their skin images before any
    // control exists. It returns void because a failing ASSERT_TRUE returns from the function it
    // stands in.
    void LoadLayout()
    {
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        book = Find<STabBook>(keys, "Book");
        tabA = Find<STabButton>(keys, "TabA");
        tabB = Find<STabButton>(keys, "TabB");
        pageA = Find<Page>(keys, "PageA");
        pageB = Find<Page>(keys, "PageB");
        ASSERT_TRUE(book && tabA && tabB && pageA && pageB);
    }

    ElementKeyMap keys;
    // These point into the loaded element tree and stay null in a test that does not call
    // LoadLayout, such as the one with its own frame layout.
    STabBook* book = nullptr;
    STabButton* tabA = nullptr;
    STabButton* tabB = nullptr;
    Page* pageA = nullptr;
    Page* pageB = nullptr;
};

TEST_F(TabBookDisplayTest, ButtonsGoToTheBarAndEverythingElseBecomesAPage)
{
    LoadLayout();
    TabBar* bar = book->GetTabBar();
    Switcher* switcher = book->GetSwitcher();
    // Lost counts as well: a button goes to the bar whether or not its target is found.
    ASSERT_EQ(bar->GetChildCount(), 3u);
    EXPECT_EQ(bar->GetChild(0), tabA);
    EXPECT_EQ(bar->GetChild(1), tabB);
    ASSERT_EQ(switcher->GetChildCount(), 2u);
    EXPECT_EQ(switcher->GetChild(0), pageA);
    EXPECT_EQ(switcher->GetChild(1), pageB);
    // Five elements were written inside the book, but three buttons went to the bar and two pages
    // to the switcher, so only the book's own three parts remain as direct children.
    EXPECT_EQ(book->GetChildCount(), 3u);
    for (Page* page : {pageA, pageB})
        EXPECT_EQ(page->GetPadding(), (Thickness{5, 5, 5, 5}));
    EXPECT_EQ(Find<Page>(keys, "One")->GetPadding(), Thickness{});
    // Nothing in the layout selects a page; the first one added is the one shown.
    EXPECT_EQ(switcher->GetActiveChild(), pageA);
    EXPECT_EQ(tabA->GetTarget(), pageA);
    EXPECT_EQ(tabB->GetTarget(), pageB);
    // An unknown target key leaves the target null and does not fail the load.
    EXPECT_EQ(Find<STabButton>(keys, "Lost")->GetTarget(), nullptr);
    // TabA is written as TabButton and Fitted as TabBook, yet both report the skinned type.
    EXPECT_EQ(tabA->GetTypeName(), "STabButton");
    EXPECT_EQ(book->GetTypeName(), "STabBook");
    EXPECT_EQ(Find<STabBook>(keys, "Fitted")->GetTypeName(), "STabBook");
    // The tab book's own attributes are its frame's.
    EXPECT_TRUE(book->GetBorder()->IsDecorative());
    EXPECT_FALSE(book->GetBorder()->IsBright());
    EXPECT_TRUE(Find<STabBook>(keys, "Fitted")->GetBorder()->IsBright());

    auto* lone = Find<TabBar>(keys, "Bar");
    ASSERT_NE(lone, nullptr);
    EXPECT_TRUE(lone->IsHorizontal());
    EXPECT_EQ(lone->GetSpacing(), 3);
    manager->UpdateLayout();
    // The spacer inside this bar is 40 high, so the 28 shows that a bar's height does not grow
    // with its content.
    EXPECT_EQ(lone->GetClientHeight(), 28.0f);
    EXPECT_EQ(tabA->GetClientHeight(), 28.0f);
}

TEST_F(TabBookDisplayTest, ABookIsAsHighAsItsTallestPageUnlessItFitsTheShownOne)
{
    LoadLayout();
    auto* fitted = Find<STabBook>(keys, "Fitted");
    ASSERT_NE(fitted, nullptr);
    // With PageA shown, the 100-high page alone would need 122, so reaching 322 (300 for PageB
    // plus 22 above the pages) proves that the hidden page is counted too.
    for (Page* active : {pageA, pageB})
    {
        book->GetSwitcher()->SetActiveChild(active);
        book->Measure(SizeF{1000, 1000});
        EXPECT_GE(book->GetDesiredSize().height, 322.0f);
    }
    fitted->Measure(SizeF{1000, 1000});
    // Only the shown page counts here: 100 + 22 = 122, and after the switch to the tall page 300 +
    // 22 = 322.
    EXPECT_EQ(fitted->GetDesiredSize().height, 122.0f);
    fitted->GetSwitcher()->SetActiveChild(Find<Page>(keys, "Tall"));
    fitted->Measure(SizeF{1000, 1000});
    EXPECT_EQ(fitted->GetDesiredSize().height, 322.0f);

    book->SetStretch(true);
    book->Arrange(RectF{0, 400, 0, 300});
    // RectF takes left, right, top, bottom, so the rectangle arranged above is 400 wide and 300
    // high. The lambda rebuilds an element's box in that order, relative to its parent.
    const auto box = [](const Element* element)
    {
        const PointF at = element->GetLocation();
        return RectF{at.x, at.x + element->GetClientWidth(), at.y, at.y + element->GetClientHeight()};
    };
    EXPECT_EQ(box(book->GetTabBar()).top, 0.0f);
    EXPECT_EQ(box(book->GetTabBar()).bottom, 28.0f);
    // The page area starts at 22 while the bar ends at 28, so the two overlap by six units. This
    // is the same 22 that is added to the page height in the measured sizes.
    EXPECT_EQ(box(book->GetSwitcher()), (RectF{0, 400, 22, 300}));
}

TEST_F(TabBookDisplayTest, AClickShowsTheTargetPageAndTheTabsFollowTheShownPage)
{
    LoadLayout();
    manager->UpdateLayout();
    Step(10);
    EXPECT_TRUE(tabA->IsActive());
    EXPECT_FALSE(tabB->IsActive());

    const PointF b = Centre(tabB);
    Click(b.x, b.y);
    // The switcher has changed as soon as the click returns, whereas the tabs' active state is
    // read only after the next step.
    EXPECT_EQ(book->GetSwitcher()->GetActiveChild(), pageB);
    Step(10);
    EXPECT_TRUE(tabB->IsActive());
    EXPECT_FALSE(tabA->IsActive());

    // Code that shows a page is followed too.
    Element::FocusChild(book->GetSwitcher(), pageA);
    Step(10);
    EXPECT_TRUE(tabA->IsActive());
    EXPECT_FALSE(tabB->IsActive());

    // A tab without a target only clicks.
    manager->UpdateLayout();
    const PointF lost = Centre(Find<STabButton>(keys, "Lost"));
    Click(lost.x, lost.y);
    EXPECT_EQ(book->GetSwitcher()->GetActiveChild(), pageA);
    // The icon goes just left of the laid-out text, at mid height; without text, left of 0.
    const PointF icon = tabB->GetIconCentre();
    EXPECT_EQ(icon.x, tabB->GetTextArea()->GetBounds().left - 3.0f);
    // A positive value means the text starts more than three units inside the tab, which tells
    // this case apart from the textless button below, whose text edge is 0 and whose icon lands at
    // -3.
    EXPECT_GT(icon.x, 0.0f);
    EXPECT_EQ(icon.y, 15.0f);
    EXPECT_EQ(GC::New<STabButton>(book->GetTabBar())->GetIconCentre(), (PointF{-3.0f, 15.0f}));

    // A tab keeps its page alive after the page has left the switcher.
    WeakReference* page = GC::GetWeakReference(pageB);
    Element::RemoveChild(book->GetSwitcher(), pageB);
    // With the page out of the switcher, the way left from the manager to it is through tabB's
    // target. The weak reference is handed over too, so that it can still be asked after the
    // collection.
    Testing::CollectWithRoots(manager, page);
    EXPECT_FALSE(page->IsExpired());
    EXPECT_EQ(tabB->GetTarget(), pageB);

    // Outside a tab book's bar a tab is never active.
    auto* stray = GC::New<STabButton>(Find<TabBar>(keys, "Bar"));
    // The target is a real page in a switcher, so it is the bar without a book that keeps this tab
    // inactive, not a missing target.
    stray->SetTarget(Find<Page>(keys, "One"));
    stray->UpdateActiveState();
    EXPECT_FALSE(stray->IsActive());
}

TEST_F(TabBookDisplayTest, TabsDrawThePlainActiveAndGlowingFaces)
{
    const std::uint32_t plain = Rgba(60, 60, 60);
    const std::uint32_t active = Rgba(30, 90, 200);
    const std::uint32_t glow = Rgba(230, 200, 40);
    // Three states times three parts give nine images. At four pixels to the unit the caps are 80
    // / 4 = 20 wide, the middle 128 / 4 = 32, and all are 112 / 4 = 28 high, the height of a tab.
    for (const auto& [state, color] : {std::pair{"", plain}, {"-Active", active}, {"-Glow", glow}})
        for (const auto& [part, width] : {std::pair{"L", 80u}, {"M", 128u}, {"R", 80u}})
            WriteImage(std::string("Gui/Art/Skin/TabButton") + state + "-" + part + "@4x.png", width, 112,
                       color);
    LoadLayout();
    // The pointer rests well below the book's tabs, so neither of them glows in the first frame.
    MoveTo(300, 230);
    manager->UpdateLayout();
    Step(10);
    // Five units in from the corner falls within the 20-unit left cap, near the edge and away from
    // the centred text.
    const PointF a = tabA->ClientToScreen(PointF{5, 5});
    const PointF b = tabB->ClientToScreen(PointF{5, 5});
    PaintFrame();
    EXPECT_TRUE(Near(At(a.x, a.y), active));
    EXPECT_TRUE(Near(At(b.x, b.y), plain));
    // Both flags are false, so the active face comes from the tab's own state and not from the
    // arguments.
    EXPECT_EQ(tabA->GetSkinImage(false, false, SButton::kMiddlePart),
              manager->GetImage("Gui/Art/Skin/TabButton-Active-M@4x.png"));

    // Glowing, a tab shows the glow face whether it is active or not.
    MoveTo(a.x, a.y);
    Step(10);
    PaintFrame();
    // TabA is still the active tab here, so the glow face takes precedence over the active one;
    // once the pointer leaves, the active face returns.
    EXPECT_TRUE(Near(At(a.x, a.y), glow));
    MoveTo(b.x, b.y);
    Step(10);
    PaintFrame();
    EXPECT_TRUE(Near(At(a.x, a.y), active));
    EXPECT_TRUE(Near(At(b.x, b.y), glow));
    // Pressed looks the same.
    MouseButtonEventArgs press(b.x, b.y, 0);
    // The button is not released, so no click follows and page A stays shown.
    manager->OnInputMouseDown(press);
    manager->UpdateChains();
    PaintFrame();
    EXPECT_TRUE(Near(At(b.x, b.y), glow));
    EXPECT_EQ(tabB->GetSkinPath(SButton::kRightPart, false, true), "Gui/Art/Skin/TabButton-R@4x.png");
}

// The text of a tab used to be drawn half its width right of the centre, cut off at the tab's
// right edge.
TEST_F(TabBookDisplayTest, ATabsTextIsCentredInsideItsTab)
{
    const std::uint32_t active = Rgba(30, 90, 200);
    // All three pieces get one colour, so any pixel in the tab that is not near it must belong to
    // the text. TabA is the active tab, so only the active set is needed.
    for (const char* part : {"L", "M", "R"})
        WriteImage(std::string("Gui/Art/Skin/TabButton-Active-") + part + "@4x.png",
                   part[0] == 'M' ? 128 : 80, 112, active);
    LoadLayout();
    MoveTo(300, 230);
    manager->UpdateLayout();
    Step(10);
    PaintFrame();
    ASSERT_TRUE(tabA->IsActive());
    const PointF a = tabA->ClientToScreen(PointF{0, 0});
    const auto left = static_cast<std::int32_t>(a.x);
    const auto right = left + static_cast<std::int32_t>(tabA->GetClientWidth());
    const auto top = static_cast<std::int32_t>(a.y);
    // The bounds start crossed over, so the first ink pixel sets both. If no ink is found, the
    // width stays negative and the assertion on it fails.
    std::int32_t inkLeft = right;
    std::int32_t inkRight = left;
    // Two rows are left out at the top and bottom of the 28-high tab, so its edges are not taken
    // for text.
    for (std::int32_t y = top + 2; y < top + 26; ++y)
        for (std::int32_t x = left; x < right; ++x)
            if (!Near(At(x, y), active))
            {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
            }
    // "General settings" is wider than the two caps together.
    ASSERT_GT(inkRight - inkLeft, 60);
    // Compares the free space on either side: in a tab from 10 to 130 with text from 30 to 111,
    // the gaps are 20 and 19, a difference of 1. Shifting the text by one pixel changes the
    // difference by two.
    EXPECT_LE(std::abs((inkLeft - left) - (right - inkRight)), 3)
        << "text from " << inkLeft << " to " << inkRight << " in a tab from " << left << " to " << right;
}

TEST_F(TabBookDisplayTest, PagesOutsideSwitchersAreRefused)
{
    struct Case
    {
        const char* layout;
        const char* message;
    };
    const Case cases[] = {
        {R"(<Gui><Container><TabPage /></Container></Gui>)",
         "Pages may only be children of Switcher controls."},
        {R"(<Gui><Page /></Gui>)", "Pages may only be children of Switcher controls."},
        {R"(<Gui><TabBar><TabPage /></TabBar></Gui>)", "Pages may only be children of Switcher controls."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        data.WriteFile("Gui/Forms/Test/Wrong.xml", c.layout);
        // Taken before each load, so that a refused layout can be shown to leave nothing behind on
        // the desktop.
        const std::size_t before = desktop->GetChildCount();
        ExpectThrowText<BadImageFormatException>(
            [&] { Element::FromFile("Gui/Forms/Test/Wrong.xml", desktop); }, c.message);
        EXPECT_EQ(desktop->GetChildCount(), before);
    }
    LoadLayout();
    // Moving a page in code is refused with another exception type and text than a bad layout, and
    // the refusal comes without detaching the page from its switcher.
    ExpectThrowText<NotSupportedException>([&] { Element::AddChild(desktop, pageA); },
                                           "Pages must be parented to Switcher controls, if anything.");
    EXPECT_EQ(pageA->GetParentElement(), book->GetSwitcher());
}

// One frame of check boxes, radio boxes and a tab book with the sample skin, to look at by eye
// (VELMOR_FRAME_DUMP names the raw RGBA file).
TEST_F(TabBookDisplayTest, OneFrameOfATabBookWithCheckAndRadioBoxes)
{
    data.WriteFile("Gui/Forms/Test/Frame.xml", R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <STabBook Key="Book" X="10" Y="10" Width="300" Height="220">
    <TabButton Text="Options" Target="Options" />
    <TabPage Key="Options">
      <VStack Spacing="6">
        <CheckBox Text="Show names" Checked="True" />
        <CheckBox Text="Play music" />
        <RadioBox Text="Small" />
        <RadioBox Text="Medium" Checked="True" />
        <RadioBox Text="Large" />
      </VStack>
    </TabPage>
    <TabButton Text="Sound" Target="Sound" />
    <TabPage Key="Sound" />
  </STabBook>
</Gui>
)");
    const ElementKeyMap frameKeys = Element::FromFile("Gui/Forms/Test/Frame.xml", desktop);
    auto* frameBook = Find<STabBook>(frameKeys, "Book");
    ASSERT_NE(frameBook, nullptr);
    ASSERT_EQ(frameBook->GetTabBar()->GetChildCount(), 2u);
    ASSERT_EQ(frameBook->GetSwitcher()->GetChildCount(), 2u);
    EXPECT_EQ(frameBook->GetSwitcher()->GetActiveChild(), frameKeys.at("Options"));
    // The padding is given to a page that is empty and not shown, too.
    EXPECT_EQ(frameKeys.at("Sound")->GetPadding(), (Thickness{5, 5, 5, 5}));
    MoveTo(300, 230);
    manager->UpdateLayout();
    Step(10);
    // Laid out again so that anything the step changed is in place before painting.
    manager->UpdateLayout();
    PaintFrame();
    // The book's corner is at (10, 10), so this point lies ten units across and five down, inside
    // the first tab.
    EXPECT_NE(At(20, 15), kBackground);
    DumpFrame(*window);
}

} // namespace
} // namespace Corvanth
