// Layout scripts read from XML and run against real controls under a desktop.

#include "gui/LayoutCommand.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/CommandRegistry.h"
#include "gui/CommandXmlContext.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A container that knows two actions: "SetWidth" needs a Value, "Focus" always answers false.
class ScriptTarget final : public ContainerControl
{
public:
    explicit ScriptTarget(ContainerControl* parent) : ContainerControl(parent) {}

    // Notes the name and attributes before acting on them, so calls that throw or answer false are
    // recorded too. Names it does not know are passed on to the base class.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override
    {
        actions.emplace_back(name);
        lastAttributes = attributes;
        if (name == "SetWidth")
        {
            if (!attributes.contains("Value"))
                throw std::invalid_argument("Width not set.");
            return true;
        }
        if (name == "Focus")
            return false;
        return ContainerControl::RunAction(name, attributes);
    }
    // Shows up in the error texts, as in "This (Container)".
    std::string_view GetTypeName() const override { return "Container"; }
    std::size_t GetSize() const override { return sizeof(ScriptTarget); }

    std::vector<std::string> actions;
    // Holds the attributes of the latest call only, while the names of all calls are kept.
    AttributeMap lastAttributes;
};

class LayoutCommandTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        RegisterLayoutCommands();
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        self = GC::New<ScriptTarget>(desktop);
        other = GC::New<ScriptTarget>(desktop);
        // Commands without a Key attribute act on the element stored under "This".
        keys["This"] = self;
    }
    void TearDown() override
    {
        // The commands are registered outside the fixture, so they have to be taken out again
        // before the next test.
        UnregisterLayoutCommands();
        Testing::CollectingTest::TearDown();
    }

    // The script of an "Event" element holding the given commands.
    BlockCommand* Read(const std::string& commands)
    {
        EXPECT_TRUE(XmlDocument::Parse("<Event Name=\"Click\">" + commands + "</Event>", xml)) << commands;
        // Reading already resolves keys and checks attributes, so the reading errors below appear
        // without Run being called.
        return CommandXmlContext::ReadEventScript(keys, &xml);
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    ScriptTarget* self = nullptr;
    ScriptTarget* other = nullptr;
    ElementKeyMap keys;
    XmlElement xml;
};

TEST_F(LayoutCommandTest, ConditionalsFlagsAndReturnFollowTheTargetsFlags)
{
    struct Case
    {
        const char* script;
        const char* flagsBefore;
        const char* flagsAfter;
    };
    // In the first row "a" is set, so "b" is added and Return ends the whole script before "c",
    // which leaves "ab". Of two Else blocks the first one runs. Clearing a flag that is not set
    // does no harm, and a Key that names no element falls back to "This", so "b" still lands on
    // self.
    const Case cases[] = {
        {"<If Flag=\"a\"><Set Flag=\"b\"/><Return/></If><Set Flag=\"c\"/>", "a", "ab"},
        {"<If Flag=\"a\"><Set Flag=\"b\"/><Return/></If><Set Flag=\"c\"/>", "", "c"},
        {"<Return/><Set Flag=\"b\"/>", "", ""},
        {"<IfNot Flag=\"a\"><Set Flag=\"b\"/><Else><Set Flag=\"c\"/></Else></IfNot>", "", "b"},
        {"<IfNot Flag=\"a\"><Set Flag=\"b\"/><Else><Set Flag=\"c\"/></Else></IfNot>", "a", "ac"},
        {"<If Flag=\"a\"><Else><Set Flag=\"b\"/></Else><Else><Set Flag=\"c\"/></Else></If>", "", "b"},
        {"<Block><Clear Flag=\"a\"/><Clear Flag=\"z\"/></Block><Set Flag=\"b\" Key=\"Nobody\"/>", "a", "b"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.script);
        // The same element serves all cases, so flags left by the previous one are removed first.
        for (char flag : std::string("abcz"))
            self->RemoveTag(std::string(1, flag));
        for (char flag : std::string(test.flagsBefore))
            self->AddTag(std::string(1, flag));
        Read(test.script)->Run();
        std::string after;
        // Flags are collected in this fixed order, so the expected strings have to list theirs in
        // the same order.
        for (char flag : std::string("abcz"))
            if (self->HasTag(std::string(1, flag)))
                after += flag;
        EXPECT_EQ(after, test.flagsAfter);
    }
}

TEST_F(LayoutCommandTest, ActionsRunOnTheKeyedElementAndReportFailuresByName)
{
    keys["Later"] = other;
    Read("<SetWidth Key=\"Later\" Value=\"12\"/>")->Run();
    ASSERT_EQ(other->actions.size(), 1u);
    // The Key attribute is passed along with the rest and not stripped.
    EXPECT_EQ(other->lastAttributes, (Element::AttributeMap{{"Key", "Later"}, {"Value", "12"}}));

    ExpectThrowText<ScriptException>([&] { Read("<Frobnicate/>")->Run(); },
                                     "Frobnicate is not a supported command on This (Container).");
    // The text after the colon is that of the exception thrown by RunAction above.
    ExpectThrowText<ScriptException>(
        [&] { Read("<SetWidth/>")->Run(); },
        "SetWidth was called on This, but an exception was thrown: Width not set.");

    // An answer of false is not an error: it is reported on standard error and the next command
    // still runs, as the flag shows.
    testing::internal::CaptureStderr();
    Read("<Focus/><Set Flag=\"after\"/>")->Run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GUI element This returned false for command Focus.\n");
    EXPECT_TRUE(self->HasTag("after"));

    // "Else" outside a conditional is just an action name.
    ExpectThrowText<ScriptException>([&] { Read("<Block><Else/></Block>")->Run(); },
                                     "Else is not a supported command on This (Container).");
}

TEST_F(LayoutCommandTest, ReadingErrorsAndKeyLookups)
{
    ExpectThrowText<BadImageFormatException>([&] { Read("<If><Return/></If>"); },
                                             "An If block requires a Flag attribute.");
    ExpectThrowText<BadImageFormatException>([&] { Read("<Clear Key=\"This\"/>"); },
                                             "This block requires a Flag attribute.");
    // With "This" gone, a command without a Key has no target, and reading fails. One that names
    // an existing key still works, as the next script shows.
    keys.erase("This");
    ExpectThrowText<BadImageFormatException>([&] { Read("<Set Flag=\"a\"/>"); }, "Key 'This' not found.");
    keys["Other"] = other;
    Read("<Set Key=\"Other\" Flag=\"x\"/>")->Run();
    EXPECT_TRUE(other->HasTag("x"));

    // A factory that answers null is reported at reading time under the command's name.
    CommandRegistry::Set("Broken", {[]() -> LayoutCommand* { return nullptr; }, nullptr});
    ExpectThrowText<BadImageFormatException>([&] { Read("<Broken/>"); }, "Failed creating command 'Broken'.");
    // The factory makes a return command while the reader expects a block, and this mismatch is
    // detected when the script is read.
    CommandRegistry::Set("Mismatched", {&ReturnCommand::Create, &BlockCommand::Read});
    ExpectThrowText<BadImageFormatException>([&] { Read("<Mismatched/>"); },
                                             "Command is of the wrong format.");
    // The registry outlasts this test, and UnregisterLayoutCommands is not told about these two
    // names, so they are removed by hand.
    CommandRegistry::Remove("Broken");
    CommandRegistry::Remove("Mismatched");

    CommandXmlContext context(&xml, &keys);
    // The second argument says whether a key may be missing: with true the answer is null, with
    // false it is an exception.
    EXPECT_EQ(context.FindKey("Other", false), other);
    EXPECT_EQ(context.FindKey("Missing", true), nullptr);
    ExpectThrowText<BadImageFormatException>([&] { context.FindKey("Missing", false); },
                                             "Key 'Missing' not found.");
    // The event element does have a Name, "Click", but no element is stored under that key; the
    // answer is null and nothing is thrown.
    EXPECT_EQ(context.GetKeyedAttribute("Name"), nullptr);
}

} // namespace
} // namespace Corvanth
