// A small layout of stacks and a grid, loaded from XML, laid out and painted under the X server;
// the pixels read back show where each panel put its children.

#include "core/GC.h"
#include "data/stream/XmlElement.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/display/PixelTestSupport.h"
#include "platform/gl/BlitManager.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/support/VideoWindowTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

// Loads one fixed XML layout into a desktop, measures, arranges and paints it in a real window,
// then compares the pixels read back with a table of expected regions. SetUp creates the window,
// manager and desktop and registers the element names, so it has to finish before the XML is
// turned into elements. Each swatch fills its whole box with one colour, so the frame shows both
// where a panel put a child and how large it made it.
constexpr std::int32_t kWidth = 240;
constexpr std::int32_t kHeight = 160;

// Has to equal the colour SetUp clears the window to, because gaps between children are recognised
// by it.
const std::uint32_t kBackground = Rgba(0, 0, 64);
const std::uint32_t kRed = Rgba(255, 0, 0);
const std::uint32_t kGreen = Rgba(0, 255, 0);
const std::uint32_t kYellow = Rgba(255, 255, 0);
const std::uint32_t kWhite = Rgba(255, 255, 255);

// A control that fills its whole box with the colour of its "Paint" attribute (RRGGBB).
class Swatch final : public Control
{
public:
    explicit Swatch(Element* parent) { AddChild(parent, this); }

    void Paint(Painter* painter) override
    {
        // RectF takes left, right, top, bottom. The box starts at 0, 0 since painting is relative
        // to the control, not to the window.
        painter->FillRectangle(RectF{0, GetClientWidth(), 0, GetClientHeight()},
                               BlitManager::Instance().GetDefaultOperation(), color);
    }
    std::string_view GetTypeName() const override { return "Swatch"; }
    std::size_t GetSize() const override { return sizeof(Swatch); }

    static Element* Create(ElementXmlContext& context) { return GC::New<Swatch>(context.GetContainer()); }
    static void ReadXml(ElementXmlContext& context)
    {
        std::string text;
        context.ReadString("Paint", text);
        // Text that does not start with hex digits parses to 0, which paints opaque black instead
        // of failing.
        const auto rgb = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
        // Shifts bind tighter than the mask: 00FF00 gives 0 for red, 0xFF00 >> 8 = 255 for green
        // and 0 for blue.
        context.Get<Swatch>()->color = Color::FromArgb(255, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }

    Color color = Color::FromArgb(255, 0, 0, 0);
};

// Both fills ask for a width of 1 but are expected at 45, so their size has to come from Fill. In
// the grid the 10 wide swatch sets the Auto column, and the 90 left over makes three shares of 30
// for * and 2*.
const char* const kLayout = R"(<Gui><Container Key="Root" Width="240" Height="160">
  <VStack X="20" Y="20" Spacing="5">
    <Swatch Paint="FF0000" Width="40" Height="10"/><Container/><Swatch Paint="00FF00" Width="40" Height="20"/>
  </VStack>
  <HStack X="20" Y="100" Width="100" Spacing="10">
    <Swatch Paint="FFFF00" Width="1" Height="20" HStretch="True" Fill="True"/>
    <Swatch Paint="FFFFFF" Width="1" Height="20" HStretch="True" Fill="True"/>
  </HStack>
  <Grid X="120" Y="20" Width="100" Height="60" Column0="Auto" Column1="*" Column2="2*" Row0="*">
    <Swatch Paint="FF0000" Width="10" VStretch="True" Column="0" Row="0"/>
    <Swatch Paint="00FF00" Stretch="True" Column="1" Row="0"/>
    <Swatch Paint="FFFF00" Stretch="True" Column="2" Row="0"/>
  </Grid>
</Container></Gui>)";

class PanelDisplayTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        PushPixelProjection(*window);
        manager = GC::New<GuiManager>(window, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, float(kWidth), 0.0f, float(kHeight)});
        // Names are resolved when the XML becomes elements, so the stock elements and Swatch are
        // both registered here.
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Register(row.name, row.create, row.readAttributes);
        Element::Register("Swatch", &Swatch::Create, &Swatch::ReadXml);
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
    }
    void TearDown() override
    {
        // Registration is static on Element and would outlast this fixture, so every name SetUp
        // added is taken out again.
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Unregister(row.name);
        Element::Unregister("Swatch");
        manager = nullptr;
        desktop = nullptr;
        VideoWindowTest::TearDown();
    }

    // Rows lie one after another, kWidth pixels each: (20, 35) is index 35 * 240 + 20 = 8420.
    // Nothing checks the range, and frame must have been filled first.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    std::vector<std::uint32_t> frame;
};

TEST_F(PanelDisplayTest, StacksAndGridPaintTheirChildrenWhereTheyPlacedThem)
{
    XmlElement document;
    ASSERT_TRUE(XmlDocument::Parse(kLayout, document));
    const ElementKeyMap keys = Element::FromXml(desktop, document);
    Element* root = keys.at("Root");
    // Arrange follows Measure because the panels place children from the sizes measured.
    root->Measure(SizeF{float(kWidth), float(kHeight)});
    root->Arrange(RectF{0, float(kWidth), 0, float(kHeight)});
    desktop->PaintIfVisible(manager->GetPainter());
    frame = ReadFrame(*window);
    DumpFrame(*window);

    // Right and bottom are exclusive, so neighbouring regions such as 20 to 30 and 30 to 35 share
    // an edge without testing a pixel twice.
    const struct
    {
        const char* what;
        std::int32_t left, right, top, bottom;
        std::uint32_t color;
    } regions[] = {
        // Column: 10 high, the empty child takes no spacing, then 20 high after one gap of 5.
        {"stack red", 20, 60, 20, 30, kRed},
        {"stack gap", 20, 60, 30, 35, kBackground},
        {"stack green", 20, 60, 35, 55, kGreen},
        {"below the stack", 20, 60, 55, 60, kBackground},
        // Row of two fills in 100 with a gap of 10: 45 each.
        {"first fill", 20, 65, 100, 120, kYellow},
        {"fill gap", 65, 75, 100, 120, kBackground},
        {"second fill", 75, 120, 100, 120, kWhite},
        // Grid of Auto (10), * and 2* in 100: 10, 30, 60.
        {"auto column", 120, 130, 20, 80, kRed},
        {"star column", 130, 160, 20, 80, kGreen},
        {"double star column", 160, 220, 20, 80, kYellow},
        {"right of the grid", 220, 240, 20, 80, kBackground},
    };
    for (const auto& r : regions)
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                ASSERT_EQ(At(x, y), r.color) << r.what << " at " << x << ", " << y;
}

} // namespace
} // namespace Corvanth
