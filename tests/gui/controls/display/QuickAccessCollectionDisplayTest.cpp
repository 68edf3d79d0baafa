// The quick-access collection in a real window: its layout attributes, the grid's geometry, the
// page count, where its icons and their click areas are placed page by page, and how far it
// scrolls.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/ExtendedClickArea.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/QuickAccessSource.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Loads quick-access collections from XML, fills them with items that have no image, and checks
// the numbers the layout yields instead of painted pixels. The fixture keeps the loaded keys, the
// main collection and the items last added; Fill replaces a collection's icons and runs the
// layout, so boxes and page counts read afterwards are up to date. Two tests write layouts of
// their own, one with an enormous grid and one with attributes that must be refused.
class PlainItem final : public QuickAccessItem
{
public:
    using QuickAccessItem::QuickAccessItem;
    Image* GetImage() override { return nullptr; }
    std::size_t GetSize() const override { return sizeof(PlainItem); }
};

// Quick is 68 high, exactly two rows of 32 and one gap of 4, and 112 wide, a little more than its
// page of 108. Column3Spacing on the three columns of Wide names the gap after the last one, as
// indices start at 0.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <QuickAccessCollection Key="Quick" X="10" Y="10" Rows="2" Columns="3" ColumnSpacing="4" RowSpacing="4"
                         Width="112" Height="68" />
  <QuickAccessCollection Key="Wide" X="10" Y="100" Rows="1" Columns="3" Column3Spacing="6" IconWidth="20"
                         IconHeight="10" />
  <QuickAccessCollection Key="Empty" X="10" Y="150" Rows="0" Columns="3" />
</Gui>
)";

class QuickAccessCollectionDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    QuickAccessCollectionDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        quick = Find<QuickAccessCollection>(keys, "Quick");
    }

    // Afterwards items[i] is the item of icon i, until a test inserts or removes icons. The list
    // is shared, so filling a second collection forgets the items of the first.
    void Fill(QuickAccessCollection* collection, int count)
    {
        collection->ClearIcons();
        items.clear();
        for (int i = 0; i < count; ++i)
        {
            items.push_back(GC::New<PlainItem>(manager));
            collection->AddIcon(items.back());
        }
        manager->UpdateLayout();
    }

    // The location is relative to the parent: the first icon is at 0, 0 although its collection
    // stands at 10, 10.
    static RectF BoxOf(Element* element)
    {
        const PointF at = element->GetLocation();
        return RectF{at.x, at.x + element->GetClientWidth(), at.y, at.y + element->GetClientHeight()};
    }

    ElementKeyMap keys;
    QuickAccessCollection* quick = nullptr;
    std::vector<QuickAccessItem*> items;
};

TEST_F(QuickAccessCollectionDisplayTest, TheGridGeometryFollowsTheSpacings)
{
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->GetTypeName(), "QuickAccessCollection");
    EXPECT_EQ(quick->GetArea()->GetTypeName(), "QuickAccessContainerControl");
    EXPECT_EQ(quick->GetIconWidth(), 32);
    // An offset sums only the gaps up to a column, without icon widths. Index 3 is one past the
    // last column and gives the total of 12, so a page is 12 + 3 * 32 = 108 wide.
    const std::int32_t offsets[] = {0, 4, 8, 12};
    for (std::size_t column = 0; column < 4; ++column)
        EXPECT_EQ(quick->GetColumnOffset(column), offsets[column]) << column;
    EXPECT_EQ(quick->GetPageWidth(), 108);
    // Slots count cells, six to a page, including those left empty. Slot 7 is therefore cell 1 of
    // page 1, at 108 + 32 + 4 = 144, and with ten icons it holds icon index 6.
    const QuickAccessCollection::SlotPosition slot = quick->GetSlotPosition(7);
    EXPECT_EQ(slot.x, 144);
    EXPECT_EQ(slot.page, 1);
    EXPECT_EQ(slot.column, 1);
    EXPECT_EQ(slot.row, 0);

    // The gap after the last column widens every page.
    auto* wide = Find<QuickAccessCollection>(keys, "Wide");
    EXPECT_EQ(wide->GetPageWidth(), 6 + 3 * 20);
    EXPECT_EQ(wide->GetIconHeight(), 10);
}

TEST_F(QuickAccessCollectionDisplayTest, PagesAreCountedAsSpecifiedAndPlacedWithEmptyCells)
{
    // The counts fit five icons to a page and at least one page. They are separate from placement:
    // ten icons count as 2 pages, though the tenth is placed at 216, where a third page starts.
    for (const auto& [icons, pages] :
         std::vector<std::pair<int, int>>{{0, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}})
    {
        Fill(quick, icons);
        EXPECT_EQ(quick->GetPageCount(), pages) << icons << " icons";
    }

    Fill(quick, 10);
    const std::vector<QuickAccessCollection::Icon>& icons = quick->GetIcons();
    // Page 0: five icons, the bottom-right cell empty; page 1: four, both bottom corners empty.
    const PointF expected[] = {{0, 0},   {36, 0},  {72, 0},  {0, 36},   {36, 36},
                               {108, 0}, {144, 0}, {180, 0}, {144, 36}, {216, 0}};
    for (std::size_t i = 0; i < icons.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(icons[i].source->GetLocation().x, expected[i].x);
        EXPECT_EQ(icons[i].source->GetLocation().y, expected[i].y);
        EXPECT_EQ(icons[i].source->GetClientWidth(), 32.0f);
        EXPECT_EQ(icons[i].clickArea->GetTarget(), icons[i].source);
    }
    // Click areas meet in the middle of the gaps.
    const RectF middle = BoxOf(icons[1].clickArea);
    EXPECT_EQ(middle.left, 34.0f);
    EXPECT_EQ(middle.right, 70.0f);
    EXPECT_EQ(middle.top, 0.0f);
    EXPECT_EQ(middle.bottom, 34.0f);
    EXPECT_EQ(BoxOf(icons[3].clickArea).top, 34.0f);

    // Mended: the content covers the third page that icon 10 is on, so it can be shown.
    quick->ShowPage(2);
    manager->UpdateLayout();
    // The tenth icon ends at 248 and the view is 112 wide, so the scroll must reach at least 136.
    EXPECT_GE(quick->GetScrollX() + 112.0f, 216.0f + 32.0f);
    EXPECT_EQ(quick->GetCurrentPage(), 1);
}

TEST_F(QuickAccessCollectionDisplayTest, IconsAreFoundByItemAndBadCallsFail)
{
    Fill(quick, 3);
    EXPECT_EQ(quick->IndexOfIcon(items[1]), 1u);
    // The item is now in the list twice, in the order 1, 0, 1, 2, and the lookup returns the first
    // match.
    quick->AddIcon(items[1], 0, true);
    EXPECT_EQ(quick->IndexOfIcon(items[1]), 0u);
    // Removes just the first match, leaving 0, 1, 2. The item is gone only once RemoveIconAt takes
    // the second one.
    quick->RemoveIcon(items[1]);
    EXPECT_EQ(quick->GetIconCount(), 3u);
    EXPECT_EQ(quick->GetIconItem(1), items[1]);
    quick->RemoveIconAt(1);
    ExpectThrowText<InvalidOperationException>([&] { quick->IndexOfIcon(items[1]); },
                                               "icon: Icon not found.");
    // Two icons are left by now, so index 4 lies past the end.
    EXPECT_THROW(quick->AddIcon(items[0], 4, false), ArgumentOutOfRangeException);
    EXPECT_THROW(quick->AddIcon(nullptr), NullPointerException);
    EXPECT_THROW(quick->SetIconSize(0, 5), ArgumentOutOfRangeException);

    // Mended: no rows place nothing and take no room.
    auto* empty = Find<QuickAccessCollection>(keys, "Empty");
    // With zero rows a page has no cells, and the layout run by Fill has to cope with that while
    // icons are present.
    Fill(empty, 2);
    EXPECT_EQ(empty->GetArea()->GetDesiredSize().width, 0.0f);
    EXPECT_EQ(empty->GetArea()->GetDesiredSize().height, 0.0f);
}

// A grid far larger than any screen, from a corrupt or careless layout, loads at once, places its
// few icons and keeps its sizes at the 32-bit limit; only the gap names an index would print count.
TEST_F(QuickAccessCollectionDisplayTest, AHugeGridLoadsAtOnceAndKeepsItsSizesInRange)
{
    // Row007 is not how 7 is printed and Row65537 lies beyond the gap after the last row, 65536,
    // so both fall back to the RowSpacing of 3.
    data.WriteFile(
        "Gui/Forms/Huge/Layout.xml",
        "<Gui><QuickAccessCollection Key=\"Huge\" Rows=\"65536\" Columns=\"65536\" RowSpacing=\"3\" "
        "Row65535Spacing=\"7\" Row007Spacing=\"9\" Row65537Spacing=\"9\" Column1Spacing=\"5\" "
        "IconWidth=\"40000\" IconHeight=\"40000\" /></Gui>");
    const ElementKeyMap huge = Element::FromFile("Gui/Forms/Huge/Layout.xml", desktop);
    auto* collection = Find<QuickAccessCollection>(huge, "Huge");
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetRowSpacingAt(65535), 7);
    EXPECT_EQ(collection->GetRowSpacingAt(7), 3);
    EXPECT_EQ(collection->GetRowSpacingAt(65537), 3);
    // Of the 65535 gaps before this row, 65534 are 3 and the last is 7, making 196609.
    EXPECT_EQ(collection->GetRowOffset(65535), 3 * 65534 + 7);
    // 65536 * 65536 cells and 65536 * 40000 units of width both exceed 2147483647, so they stop at
    // that limit instead of wrapping.
    EXPECT_EQ(collection->GetIconsPerPage(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(collection->GetPageWidth(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(collection->GetSlotX(1), 5 + 40000);
    Fill(collection, 3);
    EXPECT_EQ(collection->GetPageCount(), 1);
    // Two icons of 40000 and the single gap of 5 come before it: 80005, which a float holds
    // exactly.
    EXPECT_EQ(BoxOf(collection->GetIcons()[2].source).left, static_cast<float>(5 + 2 * 40000));
}

TEST_F(QuickAccessCollectionDisplayTest, BadAttributesFailTheLayout)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    const Case cases[] = {
        {"Rows=\"2\"", "QuickAccessCollections must have both Rows and Columns attributes."},
        {"Rows=\"-1\" Columns=\"2\"", "QuickAccessCollections must have a non-negative Rows or Columns."},
        {"Rows=\"1\" Columns=\"2\" IconWidth=\"3\"",
         "QuickAccessCollections must have both or neither of IconWidth and IconHeight."},
        {"Rows=\"1\" Columns=\"2\" IconWidth=\"0\" IconHeight=\"3\"",
         "QuickAccessCollection icons must be at least 1x1."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Every case overwrites the same path, so the test depends on FromFile reading the file
        // anew on each load.
        data.WriteFile("Gui/Forms/Bad/Layout.xml",
                       std::string("<Gui><QuickAccessCollection ") + c.attributes + " /></Gui>");
        ExpectThrowText<BadImageFormatException>(
            [&] { Element::FromFile("Gui/Forms/Bad/Layout.xml", desktop); }, c.message);
    }
}

} // namespace
} // namespace Corvanth
