// Creating elements from layout XML through the registry, and the reading context's checks.

#include "gui/ElementXmlContext.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/ElementRegistry.h"
#include "gui/GuiManager.h"
#include "support/ExpectThrowText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// What the last read-attributes call saw.
struct ReadLog
{
    int reads = 0;
    Element* element = nullptr;
    std::string name;
};
// Global because the registry takes plain function pointers, which can't carry a fixture with
// them; SetUp clears it for each test.
ReadLog g_readLog;

// The constructor argument is what puts the new container under its parent. A container of another
// type turns into null in the cast.
Element* CreateContainer(ElementXmlContext& context)
{
    return GC::New<ContainerControl>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

// Runs once the element exists, so a count of 0 shows that creation stopped earlier.
void ReadContainer(ElementXmlContext& context)
{
    ++g_readLog.reads;
    g_readLog.element = context.GetElement();
    g_readLog.name = context.GetElementName();
}

// Stands for a factory that yields no element, which must fail with the same text as a name that
// isn't registered.
Element* CreateNothing(ElementXmlContext&)
{
    return nullptr;
}

class ElementXmlContextTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        g_readLog = {};
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        // The desktop's own switch button.
        ownChildren = desktop->GetChildCount();
        // Box and Panel share both callbacks, so the logged element name is what tells them apart.
        Element::Register("Box", &CreateContainer, &ReadContainer);
        Element::Register("Panel", &CreateContainer, &ReadContainer);
        Element::Register("Nothing", &CreateNothing, nullptr);
    }
    void TearDown() override
    {
        // Registration goes through static calls and isn't tied to the fixture, so the names have
        // to be taken out again before the next SetUp adds them.
        Element::Unregister("Box");
        Element::Unregister("Panel");
        Element::Unregister("Nothing");
        Testing::CollectingTest::TearDown();
    }

    static XmlElement Parse(const std::string& text)
    {
        XmlElement root;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. After a failed parse the test goes on with whatever root holds.
        EXPECT_TRUE(XmlDocument::Parse(text, root)) << text;
        return root;
    }

    ElementXmlContext& Create(const XmlElement& xml, ElementXmlContext& context)
    {
        // Starts as null, so the container has to come from the parent context, which supplies the
        // desktop.
        Element* container = nullptr;
        return Element::CreateFromXml(container, Element::MakeParentContext(desktop), context, &xml, &keys,
                                      &siblings, &postLoad);
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    std::size_t ownChildren = 0;
    // These three collect across all Create calls of one test, and the contexts created there work
    // on the same key map.
    ElementKeyMap keys;
    std::vector<Element*> siblings;
    PostLoadList postLoad;
};

TEST_F(ElementXmlContextTest, MalformedElementsFailWithTheirTextsBeforeAnythingIsCreated)
{
    struct Case
    {
        const char* xml;
        const char* text;
    };
    // X and Y take whole 32-bit numbers, so 2147483648, one above the largest, is refused. Widths
    // also take fractions and exponents, but not the unfinished '1e'. With both limits at -1 the
    // minimum is reported first, and a valid TextAlign doesn't rescue a bad Alignment.
    const Case cases[] = {
        {"<button/>", "Failed deserializing type 'button'."},
        {"<Nothing/>", "Failed deserializing type 'Nothing'."},
        {"<Box X=\"1.5\"/>", "X: '1.5' is not valid."},
        {"<Box Y=\"3px\"/>", "Y: '3px' is not valid."},
        {"<Box X=\"2147483648\"/>", "X: '2147483648' is not valid."},
        {"<Box Width=\"1e\"/>", "Width: '1e' is not valid."},
        {"<Box Width=\"0\"/>", "Width and Height must be positive."},
        {"<Box Height=\"-2\"/>", "Width and Height must be positive."},
        {"<Box MinWidth=\"-1\" MaxWidth=\"-1\"/>", "MinWidth and MinHeight must not be negative."},
        {"<Box MaxHeight=\"-0.5\"/>", "MaxWidth and MaxHeight must not be negative."},
        {"<Box Alignment=\"center\"/>", "Invalid Alignment property text."},
        {"<Box Alignment=\"Bogus\" TextAlign=\"Left\"/>", "Invalid Alignment property text."},
        {"<Box><Font Name=\"Sans\" Size=\"0\"/></Box>",
         "Fonts must have Name and Size attributes, and Size must be at least 1."},
        {"<Box><Font Size=\"12\"/></Box>",
         "Fonts must have Name and Size attributes, and Size must be at least 1."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.xml);
        const XmlElement xml = Parse(test.xml);
        // A new context for each row, so nothing read from an earlier row can carry over.
        ElementXmlContext context;
        ExpectThrowText<BadImageFormatException>([&] { Create(xml, context); }, test.text);
        EXPECT_EQ(desktop->GetChildCount(), ownChildren);
        // The log isn't cleared between rows, so one stray read would fail its own row and those
        // after it.
        EXPECT_EQ(g_readLog.reads, 0);
    }
}

TEST_F(ElementXmlContextTest, SizesLimitsAndAlignmentAreReadBeforeTheElementIsMade)
{
    const XmlElement xml = Parse("<Panel X=\"-4\" Y=\"+7\" Width=\"12.5\" Height=\"99.7\" MinWidth=\"0\" "
                                 "MaxHeight=\"300\" TextAlign=\"Right\"><Font/></Panel>");
    ElementXmlContext context;
    ElementXmlContext& result = Create(xml, context);
    ASSERT_EQ(&result, &context);
    ASSERT_EQ(desktop->GetChildCount(), ownChildren + 1);
    // Children are counted from 0, so the first one added after the desktop's own sits at index
    // ownChildren.
    EXPECT_EQ(context.GetElement(), desktop->GetChild(ownChildren));
    EXPECT_EQ(context.GetContainer(), desktop);
    EXPECT_EQ(g_readLog.reads, 1);
    EXPECT_EQ(g_readLog.element, context.GetElement());
    EXPECT_EQ(g_readLog.name, "Panel");
    EXPECT_TRUE(context.HasX() && context.HasY() && context.HasWidth() && context.HasHeight());
    EXPECT_EQ(context.GetX(), -4);
    EXPECT_EQ(context.GetY(), 7);
    EXPECT_EQ(context.GetWidth(), 12.5f);
    // The fraction of 99.7 is cut off; rounding would give 100.
    EXPECT_EQ(context.GetHeightInt(), 99);
    EXPECT_TRUE(context.HasMinWidth());
    // A limit of 0 that was written differs from one left out, which is why the Has calls are
    // checked beside the values.
    EXPECT_EQ(context.GetMinWidth(), 0.0f);
    EXPECT_FALSE(context.HasMinHeight());
    EXPECT_FALSE(context.HasMaxWidth());
    EXPECT_EQ(context.GetMaxHeight(), 300.0f);
    EXPECT_TRUE(context.HasAlignment());
    EXPECT_EQ(context.GetAlignment(), ElementXmlContext::AlignRight);
    // A Font child with neither attribute is no font.
    EXPECT_FALSE(context.HasFont());

    // Alignment wins over TextAlign, which is then not even read.
    const XmlElement both = Parse("<Box Alignment=\"Center\" TextAlign=\"bogus\"/>");
    ElementXmlContext second;
    Create(both, second);
    EXPECT_EQ(second.GetAlignment(), ElementXmlContext::AlignCenter);
    EXPECT_FALSE(second.HasWidth());

    // Sizes past the 32-bit range read as the largest whole size.
    const XmlElement huge = Parse("<Box Width=\"1e30\" Height=\"2147483648\"/>");
    ElementXmlContext third;
    Create(huge, third);
    // Unlike X, which refuses 2147483648, a size is held at 2147483647. Converting a float beyond
    // the integer's range would be undefined in C++.
    EXPECT_EQ(third.GetWidthInt(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(third.GetHeightInt(), std::numeric_limits<std::int32_t>::max());
}

TEST_F(ElementXmlContextTest, TypedReadersTakeOnlyTheWholeText)
{
    const XmlElement xml = Parse("<Box A=\"True\" B=\"true\" C=\"TRUE\" N=\"-1\" F=\"+2.5e1\" S=\"text\"/>");
    ElementXmlContext context;
    Create(xml, context);
    bool flag = true;
    EXPECT_TRUE(context.ReadBool("A", flag) && flag);
    // The return value tells whether the attribute is present, and the argument receives its
    // value. The exact text 'True' gives true, while 'true' and 'TRUE' are accepted and give
    // false.
    EXPECT_TRUE(context.ReadBool("B", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(context.ReadBool("C", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(context.ReadBool("Absent", flag));
    EXPECT_FALSE(flag);
    std::uint32_t unsignedValue = 7;
    EXPECT_TRUE(context.ReadUnsigned("N", unsignedValue));
    // A minus sign is accepted and wraps around: -1 becomes 2^32 - 1, which is 4294967295.
    EXPECT_EQ(unsignedValue, 4294967295u);
    // Starts at 7 so that the 0 expected below must have been written by the call: an absent
    // attribute resets the value.
    std::int32_t intValue = 7;
    EXPECT_FALSE(context.ReadInt("Absent", intValue));
    EXPECT_EQ(intValue, 0);
    float floatValue = 0;
    EXPECT_TRUE(context.ReadFloat("F", floatValue));
    // 2.5 times 10 is 25, which a float holds exactly, so a plain comparison will do.
    EXPECT_EQ(floatValue, 25.0f);
    ExpectThrowText<BadImageFormatException>([&] { context.ReadFloat("S", floatValue); },
                                             "S: 'text' is not valid.");
    std::string text = "old";
    EXPECT_FALSE(context.ReadString("Absent", text));
    EXPECT_EQ(text, "");
    // The stale entry must be gone afterwards: A, B, C, N, F and S make 6, and a map that was
    // merely added to would hold 7.
    std::map<std::string, std::string, std::less<>> all{{"stale", "x"}};
    context.ReadAllAttributes(all);
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(all["S"], "text");
    EXPECT_EQ(context.Get<ContainerControl>(), context.GetElement());
    // The element is a ContainerControl but not a Desktop, so the typed getter throws instead of
    // returning null.
    ExpectThrowText<BadImageFormatException>([&] { context.Get<Desktop>(); },
                                             "Element is of the wrong type.");
}

TEST_F(ElementXmlContextTest, SubElementKeysAreRegisteredOnceAndNeverForTheElementItself)
{
    const XmlElement xml = Parse("<Box><Item Key=\"K\"/><Item Key=\"Other\"/><Item/></Box>");
    ElementXmlContext context;
    Create(xml, context);
    auto* part = GC::New<ContainerControl>(static_cast<ContainerControl*>(context.GetElement()));
    auto* earlier = GC::New<ContainerControl>(desktop);
    // Takes the key before the context does, so that registering items[1] below runs into a
    // duplicate.
    keys["Other"] = earlier;
    const auto& items = xml.GetChildren();

    context.RegisterKeyIfAvailable(&items[0], part);
    EXPECT_EQ(keys.at("K"), part);
    // An item without a Key is passed over without an error, so the map still holds just K and
    // Other.
    context.RegisterKeyIfAvailable(&items[2], part);
    EXPECT_EQ(keys.size(), 2u);
    ExpectThrowText<BadImageFormatException>([&] { context.RegisterKeyIfAvailable(&items[1], part); },
                                             "Key 'Other' duplicated in XML.");
    // The refused registration must leave the first owner of the key in place.
    EXPECT_EQ(keys.at("Other"), earlier);
    // Two ways to name the element itself are refused: its own XML node with another element, and
    // a subelement's node with the element.
    ExpectThrowText<BadImageFormatException>([&] { context.RegisterKeyIfAvailable(&xml, part); },
                                             "RegisterKeyIfAvailable should only be used for subelements.");
    ExpectThrowText<BadImageFormatException>(
        [&] { context.RegisterKeyIfAvailable(&items[0], context.GetElement()); },
        "RegisterKeyIfAvailable should only be used for subelements.");
    EXPECT_THROW(context.RegisterKeyIfAvailable(nullptr, part), NullPointerException);
}

TEST_F(ElementXmlContextTest, AProviderWithNoContainerOrANullArgumentCreatesNothing)
{
    const XmlElement xml = Parse("<Box/>");
    ElementXmlContext context;
    // Even with a container at hand, a null provider or null XML must throw before the factory
    // adds a child to the desktop.
    Element* container = desktop;
    EXPECT_THROW(Element::CreateFromXml(container, nullptr, context, &xml, &keys, &siblings, &postLoad),
                 NullPointerException);
    EXPECT_THROW(Element::CreateFromXml(container, Element::MakeParentContext(desktop), context, nullptr,
                                        &keys, &siblings, &postLoad),
                 NullPointerException);
    EXPECT_EQ(desktop->GetChildCount(), ownChildren);
}

} // namespace
} // namespace Corvanth
