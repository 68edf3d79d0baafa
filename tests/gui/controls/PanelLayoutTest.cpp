// The layout panels as layout files make them: their own attributes, the attributes they read on
// their children, and the layouts they refuse.

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/Element.h"
#include "gui/controls/Grid.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/controls/Stack.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class PanelLayoutTest : public Testing::PanelTest
{
protected:
    // The element rows only: the panels need neither SDL nor sound.
    void SetUp() override
    {
        PanelTest::SetUp();
        // Element keeps the rows by name in static state, not in the desktop, so what is
        // registered here must be unregistered in TearDown or it would still be there for the next
        // test.
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Register(row.name, row.create, row.readAttributes);
    }
    void TearDown() override
    {
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Unregister(row.name);
        PanelTest::TearDown();
    }

    // Parses the text and builds its elements under the shared desktop, returning those that have
    // a Key. Exceptions from FromXml pass through to the caller, which the test of bad layouts
    // relies on.
    ElementKeyMap Load(const std::string& text)
    {
        XmlElement document;
        // An ASSERT cannot be used in a function that returns a value, so text that does not parse
        // is reported here and the load still goes on.
        EXPECT_TRUE(XmlDocument::Parse(text, document)) << text;
        return Element::FromXml(desktop, document);
    }

    // Start and length of the slot each keyed element got along one axis.
    static std::vector<std::pair<float, float>> Slots(const ElementKeyMap& keys,
                                                      const std::vector<std::string>& names, bool horizontal)
    {
        std::vector<std::pair<float, float>> slots;
        for (const std::string& name : names)
        {
            // This is the slot the parent gave, not the element's own box. A key that is missing
            // makes at() throw.
            const RectF slot = keys.at(name)->GetLastArrangeRectangle();
            slots.emplace_back(horizontal ? slot.left : slot.top, horizontal ? slot.Width() : slot.Height());
        }
        return slots;
    }
};

using Spans = std::vector<std::pair<float, float>>;

TEST_F(PanelLayoutTest, StacksFromLayoutsPlaceTheirChildren)
{
    // Lengths along the main axis, in order. First stack: 10 + 5 + 20 = 35, and c starts at 10 + 5
    // = 15. Second: 100 less one gap of 10 leaves 90, so each fill gets 45 and b starts at 55.
    // Third: b gets 100 - 30 - 10 = 60 from 40 on, and the empty c gets a zero slot at 100 without
    // a gap before it.
    const struct
    {
        const char* layout;
        bool horizontal;
        float measuredMain;
        Spans slots;
    } cases[] = {
        // The middle container has no content and so no height: no spacing around it.
        {R"(<VStack Key="P" Spacing="5"><Container Key="a" Width="30" Height="10"/><Container Key="b"/>
            <Container Key="c" Width="30" Height="20"/></VStack>)",
         false,
         35,
         {{0, 10}, {10, 0}, {15, 20}}},
        {R"(<Stack Key="P" Height="100" Spacing="10">
              <Container Key="a" Width="30" Height="20" VStretch="True" Fill="True"/>
              <Container Key="b" Width="30" Height="20" VStretch="True" Fill="True"/></Stack>)",
         false,
         100,
         {{0, 45}, {55, 45}}},
        {R"(<HStack Key="P" Width="100" Spacing="10"><Container Key="a" Width="30" Height="5"/>
              <Container Key="b" Height="5" HStretch="True" Fill="True"/><Container Key="c" Fill="False"/></HStack>)",
         true,
         100,
         {{0, 30}, {40, 60}, {100, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout);
        const ElementKeyMap keys = Load(std::string("<Gui>") + c.layout + "</Gui>");
        auto* stack = dynamic_cast<Stack*>(keys.at("P"));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->IsHorizontal(), c.horizontal);
        Pass(stack, SizeF{400, 400});
        const SizeF desired = stack->GetDesiredSize();
        EXPECT_EQ(c.horizontal ? desired.width : desired.height, c.measuredMain);
        const std::vector<std::string> names = {"a", "b", "c"};
        // Only as many names as the case has slots: the second layout has no c, and looking it up
        // would throw.
        EXPECT_EQ(Slots(keys, {names.begin(), names.begin() + std::ptrdiff_t(c.slots.size())}, c.horizontal),
                  c.slots);
        // All cases share one desktop, so each takes its panel off again before the next one
        // loads.
        Element::RemoveChild(desktop, keys.at("P"));
    }
}

TEST_F(PanelLayoutTest, OnlyHStackOrAnExactTrueMakesAStackHorizontal)
{
    // The element name only sets the starting direction, and a Horizontal attribute replaces it.
    // Any value but the exact "True" means vertical, so "true" in lower case turns even an HStack
    // vertical. A negative spacing is kept as it is written.
    const struct
    {
        const char* layout;
        bool horizontal;
        std::int32_t spacing;
    } cases[] = {
        {R"(<Stack Key="P"/>)", false, 0},
        {R"(<VStack Key="P" Spacing="-3"/>)", false, -3},
        {R"(<HStack Key="P" Spacing="7"/>)", true, 7},
        {R"(<HStack Key="P" Horizontal="False"/>)", false, 0},
        {R"(<HStack Key="P" Horizontal="true"/>)", false, 0},
        {R"(<VStack Key="P" Horizontal="True"/>)", true, 0},
    };
    for (const auto& c : cases)
    {
        const ElementKeyMap keys = Load(std::string("<Gui>") + c.layout + "</Gui>");
        const auto* stack = dynamic_cast<const Stack*>(keys.at("P"));
        ASSERT_NE(stack, nullptr) << c.layout;
        EXPECT_EQ(stack->IsHorizontal(), c.horizontal) << c.layout;
        EXPECT_EQ(stack->GetSpacing(), c.spacing) << c.layout;
        // The three element names make the same type; they differ only in the direction they start
        // with.
        EXPECT_EQ(stack->GetTypeName(), "Stack");
        Element::RemoveChild(desktop, keys.at("P"));
    }
}

TEST_F(PanelLayoutTest, GridFromALayoutSharesItsWidthByColumnKind)
{
    // The Auto column is as wide as its 60 wide child, and the remaining 240 is shared 1 to 2 as
    // 80 and 160. This puts m at 60..140 and r at 140..300. The columns are written out of order
    // on purpose of the check: the number in the name decides, not the position. The child r names
    // no row and still lands in row 0.
    const ElementKeyMap keys = Load(R"(<Gui><Grid Key="G" Width="300" Height="40" Column2="2*" Column0="Auto"
        Column1="*" Row0="*"><Container Width="60" Height="20" Column="0" Row="0"/>
        <Container Key="m" Column="1" Row="0" Stretch="True"/><Container Key="r" Column="2" Stretch="True"/>
        <Container Key="loose" Width="500" Height="500"/></Grid></Gui>)");
    auto* grid = dynamic_cast<Grid*>(keys.at("G"));
    ASSERT_NE(grid, nullptr);
    Pass(grid, SizeF{800, 600});
    EXPECT_EQ(Box(keys.at("m")), (RectF{60, 140, 0, 40}));
    EXPECT_EQ(Box(keys.at("r")), (RectF{140, 300, 0, 40}));
    // A child that names neither column nor row is not laid out at all, so its size of 500 does
    // not widen the Auto column and its measure stays invalid.
    EXPECT_FALSE(keys.at("loose")->IsMeasureValid());
    // The definition keeps the weight from "2*", not the 160 units it came to.
    EXPECT_EQ(grid->GetDefinition(Grid::Columns, 2).length.value, 2.0f);
}

TEST_F(PanelLayoutTest, ContainerAndLayoutComeFromTheirNames)
{
    const ElementKeyMap keys = Load(
        R"(<Gui><Container Key="C"><Layout Key="L"><Container Key="inner"/></Layout></Container></Gui>)");
    EXPECT_EQ(keys.at("C")->GetTypeName(), "Container");
    // Layout makes a plain Container too; the flag checked next is what sets it apart, as only its
    // children can be picked.
    EXPECT_EQ(keys.at("L")->GetTypeName(), "Container");
    EXPECT_TRUE(keys.at("L")->HasFlag(Element::PickChildrenOnly));
    EXPECT_FALSE(keys.at("C")->HasFlag(Element::PickChildrenOnly));
    EXPECT_EQ(keys.at("inner")->GetParentElement(), keys.at("L"));
    EXPECT_EQ(keys.at("L")->GetParentElement(), keys.at("C"));
}

TEST_F(PanelLayoutTest, BadPanelLayoutsFailTheLoadAndLeaveNothingBehind)
{
    // The first four name a cell or definition outside the grid. In the second, column 1 exists
    // but the grid has no row for the child to stand in. The others are values that cannot be
    // read; for Rowx it is the part of the name after Row that must be a number.
    const struct
    {
        const char* layout;
        const char* error;
    } cases[] = {
        {R"(<Grid Column0="*" Row0="*"><Container Column="1"/></Grid>)", "Grid position out of range."},
        {R"(<Grid Column0="*" Column1="*"><Container Column="1"/></Grid>)", "Grid position out of range."},
        {R"(<Grid Column0="*" Row0="*"><Container Row="-1"/></Grid>)", "Grid position out of range."},
        {R"(<Grid Row5000="*"/>)", "Grid position out of range."},
        {R"(<Grid Column1="wide"/>)", "Column1: 'wide' is not valid."},
        {R"(<Grid Rowx="*"/>)", "Rowx: 'x' is not valid."},
        {R"(<Grid Column0="*" Row0="*"><Container Column="0.5"/></Grid>)", "Column: '0.5' is not valid."},
        {R"(<HStack Spacing="1.5"/>)", "Spacing: '1.5' is not valid."},
    };
    // Taken once before the loop: a failed load must take back what it had already built, so the
    // count may not grow from case to case.
    const std::size_t before = desktop->GetChildCount();
    for (const auto& c : cases)
    {
        ExpectThrowText<BadImageFormatException>([&] { Load(std::string("<Gui>") + c.layout + "</Gui>"); },
                                                 c.error);
        EXPECT_EQ(desktop->GetChildCount(), before) << c.layout;
    }
    // A child without a cell is no error, also in a grid without definitions.
    EXPECT_NO_THROW(Load(R"(<Gui><Grid><Container/></Grid></Gui>)"));
}

} // namespace
} // namespace Corvanth
