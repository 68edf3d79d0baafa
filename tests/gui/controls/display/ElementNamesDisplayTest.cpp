// Every element name of the layout registry, read from one layout: the class each creates, told
// by the type name it reports.

#include "ControlsDisplayTest.h"
#include "gui/Element.h"
#include "gui/controls/RegisterGuiElements.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace Corvanth
{
namespace
{

// One expected pairing of a layout element name with the type name its object reports. Several
// rows may share a type name, since the registry has aliases: "RTT" and "RenderToTextureContainer"
// both report "RenderToTextureContainer".
struct NameCase
{
    // Serves as the tag in the layout, as the tail of the element's key ("K" + name) and as the
    // entry compared with the registry.
    const char* name;
    // Compared exactly with GetTypeName(), so an alias row holds the name of the class and not its
    // own: "SHeader" expects "SLabel".
    const char* typeName;
    // What the element needs to be read; children are written as they are.
    const char* attributes;
};

// The registry's 62 names.
const NameCase kNames[] = {
    {"Button", "Button", ""},
    {"CheckBox", "CheckBox", ""},
    {"CommandLine", "CommandLine", ""},
    {"Container", "Container", ""},
    {"ExtendedClickArea", "ExtendedClickArea", "Target=\"KButton\""},
    {"Form", "Form", ""},
    {"HScrollBar", "HScrollBar", ""},
    {"Label", "Label", ""},
    {"LinkLabel", "LinkLabel", ""},
    {"LanguageSelector", "LanguageSelector", ""},
    {"ListBox", "ListBox", ""},
    {"Picture", "Picture", ""},
    {"QuickAccessCollection", "QuickAccessCollection", "Rows=\"1\" Columns=\"2\""},
    {"QuickAccessSource", "QuickAccessSource", ""},
    {"QuickAccessTarget", "QuickAccessTarget", ""},
    {"QuickAccessZone", "QuickAccessZone", ""},
    {"RadioBox", "RadioBox", ""},
    {"RenderToTextureContainer", "RenderToTextureContainer", "Width=\"8\" Height=\"8\" ZBuffer=\"False\""},
    {"RTT", "RenderToTextureContainer", "Width=\"8\" Height=\"8\" ZBuffer=\"False\""},
    {"ScrollableControl", "ScrollableControl", ""},
    {"Scrollable", "ScrollableControl", ""},
    {"HScrollable", "ScrollableControl", ""},
    {"VScrollable", "ScrollableControl", ""},
    {"Spacer", "Spacer", ""},
    {"Switcher", "Switcher", ""},
    {"TextBox", "TextBox", ""},
    {"VScrollBar", "VScrollBar", ""},
    {"MenuBar", "Menu", ""},
    {"SBorder", "SBorder", ""},
    {"Border", "SBorder", ""},
    {"ListBorder", "SBorder", ""},
    {"ListBoxBorder", "SBorder", ""},
    {"TextBoxBorder", "SBorder", ""},
    {"SButton", "SButton", ""},
    {"SExpBar", "SExpBar", ""},
    {"ExpBar", "SExpBar", ""},
    {"SForm", "SForm", ""},
    {"SHDivider", "SDivider", ""},
    {"HDivider", "SDivider", ""},
    {"SVDivider", "SDivider", ""},
    {"VDivider", "SDivider", ""},
    {"SHeader", "SLabel", ""},
    {"SLabel", "SLabel", ""},
    {"SIconBorder", "SIconBorder", ""},
    {"IconBorder", "SIconBorder", ""},
    {"SMiniButton", "SMiniButton", ""},
    {"MiniButton", "SMiniButton", ""},
    {"STabButton", "STabButton", ""},
    {"TabButton", "STabButton", ""},
    {"STextBox", "STextBox", ""},
    {"TabBar", "TabBar", ""},
    {"STabBook", "STabBook", ""},
    {"TabBook", "STabBook", ""},
    {"Layout", "Container", ""},
    {"Grid", "Grid", ""},
    {"Stack", "Stack", ""},
    {"HStack", "Stack", ""},
    {"VStack", "Stack", ""},
    {"Animation", "Control", "Target=\"KButton\" Property=\"Location\" From=\"0,0\" To=\"1,1\""},
};

// Names that are read only inside another element.
const NameCase kNestedNames[] = {
    {"Page", "Page", ""},
    {"TabPage", "Page", ""},
    {"Submenu", "MenuItem", ""},
};

// Builds one document with an element per row of kNames, keyed "K" + name so that the test can
// find it again; the Button row becomes an element with the key "KButton". The ExtendedClickArea
// and Animation rows target that key, so the Button row has to stay in the table.
std::string LayoutOfEveryName()
{
    std::string layout = "<Gui>";
    for (const NameCase& c : kNames)
        layout += std::string("<") + c.name + " Key=\"K" + c.name + "\" " + c.attributes + " />";
    // Nested names are written by hand inside a parent that reads them. A row added to
    // kNestedNames needs its element here too, with the same "K" + name key, or the lookup in the
    // test fails.
    layout += "<Switcher Key=\"PageHolder\"><Page Key=\"KPage\" /><TabPage Key=\"KTabPage\" /></Switcher>";
    layout += "<MenuBar Key=\"MenuHolder\"><Submenu Key=\"KSubmenu\" /></MenuBar>";
    return layout + "</Gui>";
}

// Kept at namespace scope because the fixture stores only a pointer to the characters; a temporary
// string would be gone by the time SetUp writes the file.
const std::string kLayout = LayoutOfEveryName();

class ElementNamesDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ElementNamesDisplayTest() : ControlsLayoutDisplayTest(kLayout.c_str()) {}
};

// First compares the tables with the registry as sets, then reads the layout and checks the type
// name of each listed element.
TEST_F(ElementNamesDisplayTest, EveryNameMakesItsClass)
{
    std::set<std::string> registered;
    for (const GuiElementRow& row : GetGuiElementRows())
        registered.insert(row.name);
    std::set<std::string> listed;
    for (const NameCase& c : kNames)
        listed.insert(c.name);
    for (const NameCase& c : kNestedNames)
        listed.insert(c.name);
    // Fails in both directions: for a registered name that no table lists, and for a listed name
    // that is not registered.
    EXPECT_EQ(registered, listed);

    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    // ASSERT_NE returns from the lambda alone, so a missing key ends the check of that one name,
    // keeps the end iterator from being dereferenced, and lets the loops go on to the other names.
    const auto check = [&](const NameCase& c)
    {
        const auto found = keys.find(std::string("K") + c.name);
        ASSERT_NE(found, keys.end()) << c.name;
        EXPECT_EQ(found->second->GetTypeName(), c.typeName) << c.name;
    };
    for (const NameCase& c : kNames)
        check(c);
    for (const NameCase& c : kNestedNames)
        check(c);
}

} // namespace
} // namespace Corvanth
