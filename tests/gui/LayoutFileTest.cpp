// Whole layouts loaded into a desktop: common attributes, keys, events with their scripts,
// post-load handlers, the named actions of scripts, and what a failed load leaves behind.

#include "core/CollectTestSupport.h"
#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/HandlerBox.h"
#include "gui/LayoutCommand.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// The layout's container: its XML children are created inside it.
class TestContainer final : public ContainerControl
{
public:
    explicit TestContainer(ContainerControl* parent) : ContainerControl(parent) {}
    std::string_view GetTypeName() const override { return "Container"; }
    std::size_t GetSize() const override { return sizeof(TestContainer); }
};

// A plain control that takes no children.
class TestBox final : public Control
{
public:
    // The box adds itself to the parent while it is constructed, so it is part of the tree before
    // any of its attributes are read. A load that fails later therefore has something to take out
    // again.
    explicit TestBox(ContainerControl* parent) { AddChild(parent, this); }
    std::string_view GetTypeName() const override { return "Box"; }
    std::size_t GetSize() const override { return sizeof(TestBox); }
};

Element* CreateContainer(ElementXmlContext& context)
{
    return GC::New<TestContainer>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void ReadContainer(ElementXmlContext& context)
{
    // Makes the new container the parent of the elements nested in it, which their create
    // functions then get from GetContainer.
    context.SetChildContainer(context.GetElement());
}

Element* CreateBox(ElementXmlContext& context)
{
    return GC::New<TestBox>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

// What the post-load handlers of a load saw.
struct PostLoadLog
{
    // Counts the handlers that really ran, which shows that the dead ones were left out.
    int calls = 0;
    GuiManager* sender = nullptr;
    // Stays null when the key was not among those handed to the handler.
    Element* found = nullptr;
};
// Global because Invoke is const and the test keeps no handler of its own to ask. SetUp resets it
// for each test.
PostLoadLog g_postLoad;

// A post-load handler that looks the key "Later" up; dead ones stand for a reader whose element
// was collected before the layout was finished.
class LookUpLater final : public PostLoadDelegate
{
public:
    explicit LookUpLater(bool alive) : m_alive(alive) {}
    LookUpLater(const LookUpLater&) = default;

    // Nothing to trace, because the handler refers to no collected object.
    void Trace() override {}
    // The loader asks this before invoking a handler and passes over those that answer false.
    bool IsAlive() const override { return m_alive; }
    // Compares types only, so a live and a dead handler count as equal.
    bool Equals(const DelegateBase* other) const override { return other && typeid(*other) == typeid(*this); }
    // Has to name this very class, since CopyTo constructs a whole LookUpLater in the memory it is
    // given.
    std::size_t GetSize() const override { return sizeof(LookUpLater); }
    // Constructs the copy in memory supplied by the caller, which has to be large enough and
    // suitably aligned for this class.
    DelegateBase* CopyTo(void* destination) const override { return ::new (destination) LookUpLater(*this); }
    void Invoke(GuiManager* sender, PostLoadEventArgs& args) const override
    {
        ++g_postLoad.calls;
        g_postLoad.sender = sender;
        // The keys are those of the finished layout, so an element further down the file is found
        // as well.
        const auto found = args.GetKeys().find("Later");
        g_postLoad.found = found == args.GetKeys().end() ? nullptr : found->second;
    }

private:
    bool m_alive;
};

void ReadLiveLookUp(ElementXmlContext& context)
{
    // The handler is only queued at this point. It runs once the whole layout has been read, when
    // keys further down are known too.
    context.GetPostLoadList()->push_back(HandlerBox::Create(LookUpLater(true)));
}

void ReadDeadLookUp(ElementXmlContext& context)
{
    context.GetPostLoadList()->push_back(HandlerBox::Create(LookUpLater(false)));
}

// A post-load handler that fails, so that a load fails after the whole tree was built.
class FailingPostLoad final : public PostLoadDelegate
{
public:
    FailingPostLoad() = default;
    FailingPostLoad(const FailingPostLoad&) = default;

    void Trace() override {}
    bool IsAlive() const override { return true; }
    bool Equals(const DelegateBase* other) const override { return other && typeid(*other) == typeid(*this); }
    std::size_t GetSize() const override { return sizeof(FailingPostLoad); }
    DelegateBase* CopyTo(void* destination) const override
    {
        return ::new (destination) FailingPostLoad(*this);
    }
    // Throws the exception type that reading errors use, so the caller sees the same kind of
    // failure as for a bad attribute.
    void Invoke(GuiManager*, PostLoadEventArgs&) const override
    {
        throw BadImageFormatException("late failure");
    }
};

void ReadFailingPostLoad(ElementXmlContext& context)
{
    context.GetPostLoadList()->push_back(HandlerBox::Create(FailingPostLoad()));
}

class LayoutFileTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        g_postLoad = {};
        RegisterLayoutCommands();
        // Registration pairs a create function with a reader for what is special to the type. A
        // plain box has nothing special, so its reader is null. The last three types are boxes as
        // well and differ only in the handler their reader queues.
        Element::Register("Container", &CreateContainer, &ReadContainer);
        Element::Register("Box", &CreateBox, nullptr);
        Element::Register("LiveLookUp", &CreateBox, &ReadLiveLookUp);
        Element::Register("DeadLookUp", &CreateBox, &ReadDeadLookUp);
        Element::Register("FailLater", &CreateBox, &ReadFailingPostLoad);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
    }
    void TearDown() override
    {
        // These names have to match the ones registered in SetUp, because the registrations are
        // not tied to the fixture and would carry over into later tests.
        for (const char* name : {"Container", "Box", "LiveLookUp", "DeadLookUp", "FailLater"})
            Element::Unregister(name);
        UnregisterLayoutCommands();
        Testing::CollectingTest::TearDown();
    }

    // Adds the layout's elements to the fixture's desktop and answers the elements by key. Loading
    // twice in one test leaves both sets on the desktop.
    ElementKeyMap Load(const std::string& text)
    {
        XmlElement document;
        XmlDocument::Parse(text, document);
        return Element::FromXml(desktop, document);
    }

    // Loads a layout whose "Target" container carries the script on "MouseEnter", raises the
    // event and answers what the standard error stream got.
    std::string RunScript(const std::string& script, ElementKeyMap& keys)
    {
        // The map is replaced by that of the new layout, so an element pointer fetched from it
        // before this call still means the older one. "Later" stands after the script that may
        // refer to it.
        keys = Load("<Gui><Container Key=\"Target\" AcceptsFocus=\"False\"><Event Name=\"MouseEnter\">" +
                    script + "</Event></Container><Box Key=\"Later\"/></Gui>");
        // Capturing starts after the load, so the answer holds only what raising the event wrote.
        testing::internal::CaptureStderr();
        EventArgs args;
        keys.at("Target")->OnMouseEnter(args);
        return testing::internal::GetCapturedStderr();
    }

    // Copies the child pointers in order, so that comparing two lists notices added, lost and
    // reordered children.
    static std::vector<Element*> Children(Element* element)
    {
        std::vector<Element*> children;
        for (std::size_t index = 0; index < element->GetChildCount(); ++index)
            children.push_back(element->GetChild(index));
        return children;
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(LayoutFileTest, BadLayoutsFailWithTheirTextsAndLeaveNothingBehind)
{
    struct Case
    {
        const char* xml;
        const char* text;
    };
    // Several rows put a valid element before the bad one, so part of the tree already exists when
    // the load fails. The last row fails only after everything was built. A key counts as a
    // duplicate on the same level, and also when it follows a container whose children already use
    // it.
    const Case cases[] = {
        {"<Layout><Box/></Layout>", "No outside Gui element."},
        {"<Gui><Box/><Foo/></Gui>", "Unsupported type in XML: Foo"},
        {"<Gui><Container><Box><Event/></Box></Container></Gui>", "Events have Names."},
        {"<Gui><Box Key=\"K\"/><Box Key=\"K\"/></Gui>", "Duplicate keys in XML."},
        {"<Gui><Container><Box Key=\"K\"/></Container><Box Key=\"K\"/></Gui>", "Duplicate keys in XML."},
        {"<Gui><Container TabIndex=\"1\"/></Gui>", "Type 'Container' is not a tab stop."},
        {"<Gui><Box/><Box Width=\"0\"/></Gui>", "Width and Height must be positive."},
        {"<Gui><Container><Box X=\"1.5\"/></Container></Gui>", "X: '1.5' is not valid."},
        {"<Gui><Box Margin=\"1,2\"/></Gui>", "Invalid margin: 1,2"},
        {"<Gui><Box Color=\"Red\"/></Gui>", "Does not support custom effects."},
        {"<Gui><Box><Event Name=\"Bogus\"/></Box></Gui>", "Event Bogus not supported on the control."},
        {"<Gui><Box><Event Name=\"MouseEnter\"><Set/></Event></Box></Gui>",
         "This block requires a Flag attribute."},
        {"<Gui><Container><Box/><FailLater/></Container></Gui>", "late failure"},
    };
    // A child that was there before the load shows that cleaning up removes the new elements and
    // nothing else.
    GC::New<TestBox>(desktop);
    const std::vector<Element*> before = Children(desktop);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.xml);
        ExpectThrowText<BadImageFormatException>([&] { Load(test.xml); }, test.text);
        EXPECT_EQ(Children(desktop), before);
    }
}

TEST_F(LayoutFileTest, CommonAttributesAreApplied)
{
    const ElementKeyMap keys = Load(
        "<Gui><Container Key=\"Outer\" Margin=\"1,2,3,4\" Padding=\"5\" AcceptsZChange=\"TRUE\">"
        "<Box Key=\"Tight\" Align=\"Fill,Left\" HAlign=\"Right\"/>"
        "<Box Key=\"Blank\" Align=\"Fill, Left\" HAlign=\"Right\"/>"
        "<Box Key=\"AlignWins\" Align=\"HCenter\" HAlign=\"Right\" VAlign=\"Bottom\"/>"
        "<Box Key=\"Centered\" Center=\"False\" X=\"-3\" Width=\"99.7\" MinHeight=\"4\" MaxWidth=\"200\"/>"
        "<Box Key=\"Tab\" TabStop=\"true\" TabIndex=\"7\" Transparent=\"True\" Stretch=\"True\" "
        "VStretch=\"False\"/>"
        "</Container></Gui>");
    // No element of this layout has an event, so the map has no "This" beside the six named keys.
    ASSERT_EQ(keys.size(), 6u);

    const Element* outer = keys.at("Outer");
    EXPECT_EQ(outer->GetParentElement(), desktop);
    // Four margin numbers start at the top and end at the left. The single padding number holds
    // for the bottom side as well.
    EXPECT_EQ(outer->GetMargin().top, 1.0f);
    EXPECT_EQ(outer->GetMargin().left, 4.0f);
    EXPECT_EQ(outer->GetPadding().bottom, 5.0f);
    // Written as "TRUE" in the layout, so the case of the letters does not matter.
    EXPECT_TRUE(outer->HasFlag(Element::AcceptsZChange));
    EXPECT_EQ(outer->GetChildCount(), 5u);

    const Element* tight = keys.at("Tight");
    EXPECT_TRUE(tight->GetHStretch());
    EXPECT_TRUE(tight->GetVStretch());
    // "Fill" stretches in both directions, while "Left" settles the horizontal alignment ahead of
    // the HAlign attribute.
    EXPECT_EQ(tight->GetHAlign(), HAlign::Left);
    // The blank makes " Left" a word of its own that names nothing, so HAlign is used.
    const Element* blank = keys.at("Blank");
    EXPECT_TRUE(blank->GetHStretch());
    EXPECT_TRUE(blank->GetVStretch());
    EXPECT_EQ(blank->GetHAlign(), HAlign::Right);
    const Element* alignWins = keys.at("AlignWins");
    EXPECT_EQ(alignWins->GetHAlign(), HAlign::HCenter);
    // Align named only a horizontal value, so the separate VAlign still counts.
    EXPECT_EQ(alignWins->GetVAlign(), VAlign::Bottom);

    const Element* centered = keys.at("Centered");
    // Being present is what makes Center work: the element is centred in both directions although
    // the attribute says "False".
    EXPECT_EQ(centered->GetHAlign(), HAlign::HCenter);
    EXPECT_EQ(centered->GetVAlign(), VAlign::VCenter);
    EXPECT_TRUE(centered->IsPositionSet());
    EXPECT_EQ(centered->GetX(), -3.0f);
    // The fraction of 99.7 is cut off and not rounded, which would give 100.
    EXPECT_EQ(centered->GetWidth(), 99.0f);
    EXPECT_FALSE(centered->IsWidthAuto());
    // Giving a width leaves the height automatic, and a minimum height does not change that.
    EXPECT_TRUE(centered->IsHeightAuto());
    EXPECT_EQ(centered->GetMinHeight(), 4.0f);
    EXPECT_EQ(centered->GetMaxWidth(), 200.0f);

    const Element* tab = keys.at("Tab");
    EXPECT_TRUE(tab->HasFlag(Element::TabStop | Element::Transparent));
    // The index is accepted because the box is also a tab stop; without that the load would fail,
    // as the container with a TabIndex does above.
    EXPECT_EQ(tab->GetTabIndex(), 7u);
    EXPECT_TRUE(tab->GetHStretch());
    // "Stretch" is applied after "VStretch".
    EXPECT_TRUE(tab->GetVStretch());
}

TEST_F(LayoutFileTest, KeysOfNestedLevelsMergeAndTheOuterKeyWins)
{
    // Here the outer "K" comes before the container, so the inner one gives way silently. With the
    // container first, the same two keys are an error, as a row of the bad layouts shows.
    const ElementKeyMap keys =
        Load("<Gui><Box Key=\"K\"/><Container Key=\"C\"><Box Key=\"K\"/><Box Key=\"Inner\"/>"
             "</Container></Gui>");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.at("K")->GetParentElement(), desktop);
    EXPECT_EQ(keys.at("Inner")->GetParentElement(), keys.at("C"));
    // The inner box with the losing key is still created; it just cannot be found by key.
    EXPECT_EQ(keys.at("C")->GetChildCount(), 2u);
}

TEST_F(LayoutFileTest, ThisNamesTheLastEventsElementAndFormIsSelected)
{
    const ElementKeyMap keys =
        Load("<Gui><Box Key=\"First\"><Event Name=\"MouseEnter\"/></Box><Container Key=\"Form\" "
             "AcceptsFocus=\"True\">"
             "<Box Key=\"Second\"><Event Name=\"GotFocus\"/></Box></Container><Box/></Gui>");
    // Both boxes carry an event, and the later one in the file takes over the name, even though it
    // is nested more deeply.
    EXPECT_EQ(keys.at("This"), keys.at("Second"));
    // The container keyed "Form" becomes the active child although another box follows it.
    EXPECT_EQ(desktop->GetActiveChild(), keys.at("Form"));
}

TEST_F(LayoutFileTest, PostLoadHandlersSeeKeysLaterInTheFileAndDeadOnesAreSkipped)
{
    const std::size_t before = desktop->GetChildCount();
    const ElementKeyMap keys =
        Load("<Gui><DeadLookUp/><LiveLookUp/><Container><Box Key=\"Later\"/></Container>"
             "<DeadLookUp/></Gui>");
    EXPECT_EQ(g_postLoad.calls, 1);
    EXPECT_EQ(g_postLoad.sender, manager);
    EXPECT_EQ(g_postLoad.found, keys.at("Later"));
    // The two dead look-ups, the live one and the container are each direct children, which makes
    // four; skipping a dead handler does not remove its element.
    EXPECT_EQ(desktop->GetChildCount(), before + 4);
}

TEST_F(LayoutFileTest, ScriptsRunThroughTheElementsActions)
{
    ElementKeyMap keys;
    // Return ends the whole script, not just the If.
    EXPECT_EQ(
        RunScript("<Set Flag=\"a\"/><If Flag=\"a\"><Set Flag=\"b\"/><Return/></If><Set Flag=\"c\"/>", keys),
        "");
    Element* target = keys.at("Target");
    EXPECT_TRUE(target->HasTag("b"));
    EXPECT_FALSE(target->HasTag("c"));

    EXPECT_EQ(RunScript("<Set Flag=\"a\"/><IfNot Flag=\"a\"><Set Flag=\"then\"/><Else><Set Flag=\"else\"/>"
                        "</Else></IfNot><IfNot Flag=\"zz\"><Set Flag=\"not\"/></IfNot>",
                        keys),
              "");
    // RunScript has loaded a new layout, so the target is fetched again; the flags of the former
    // one are not carried over.
    target = keys.at("Target");
    EXPECT_FALSE(target->HasTag("then"));
    EXPECT_TRUE(target->HasTag("else"));
    EXPECT_TRUE(target->HasTag("not"));

    // A key later in the file is resolved; actions reach the element's own RunAction.
    EXPECT_EQ(RunScript("<SetWidth Key=\"Later\" Value=\"40\"/><SetMargin Key=\"Later\" Value=\"_,2,_,_\"/>"
                        "<SetVisibility Key=\"Later\" Value=\"Collapsed\"/><SetStretch Key=\"Later\"/>"
                        "<SetHStretch Key=\"Later\" Value=\"false\"/>",
                        keys),
              "");
    const Element* later = keys.at("Later");
    EXPECT_EQ(later->GetWidth(), 40.0f);
    EXPECT_EQ(later->GetMargin().right, 2.0f);
    EXPECT_TRUE(later->IsCollapsed());
    EXPECT_TRUE(later->GetVStretch());
    EXPECT_FALSE(later->GetHStretch());

    // A false answer is reported and the script goes on.
    EXPECT_EQ(RunScript("<Focus/><Set Flag=\"after\"/>", keys),
              "GUI element This returned false for command Focus.\n");
    EXPECT_TRUE(keys.at("Target")->HasTag("after"));
}

TEST_F(LayoutFileTest, AFailingScriptIsReportedOnOneLineAndTheRaiseGoesOn)
{
    struct Case
    {
        const char* script;
        const char* line;
    };
    // Raising the event does not throw: the exception that ends the script becomes one line on
    // standard error. Rows with a missing or bad value name both the command and the reason.
    const Case cases[] = {
        {"<Frobnicate/>", "GUI script error: Frobnicate is not a supported command on This (Container).\n"},
        {"<SetWidth/>",
         "GUI script error: SetWidth was called on This, but an exception was thrown: Width not set.\n"},
        {"<SetHeight Value=\"tall\"/>", "GUI script error: SetHeight was called on This, but an exception "
                                        "was thrown: Value: 'tall' is not valid.\n"},
        {"<SetVisibility Value=\"visible\"/>", "GUI script error: SetVisibility was called on This, but an "
                                               "exception was thrown: Unknown visibility.\n"},
        {"<SetPadding/>",
         "GUI script error: SetPadding was called on This, but an exception was thrown: Padding not "
         "set.\n"},
        {"<SetBogus Value=\"1\"/>",
         "GUI script error: SetBogus is not a supported command on This (Container).\n"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.script);
        ElementKeyMap keys;
        // The flag set before the failure stays; the one after it is never reached. (An unsupported
        // command also reports itself when it is thrown.)
        const std::string output =
            RunScript(std::string("<Set Flag=\"before\"/>") + test.script + "<Set Flag=\"after\"/>", keys);
        // Only the end is compared, because the extra report of an unsupported command comes
        // before this line.
        EXPECT_TRUE(output.ends_with(test.line)) << output;
        // The first and the last occurrence are the same place, so the error was reported once.
        EXPECT_EQ(output.find("GUI script error"), output.rfind("GUI script error"));
        EXPECT_TRUE(keys.at("Target")->HasTag("before"));
        EXPECT_FALSE(keys.at("Target")->HasTag("after"));
    }
}

TEST_F(LayoutFileTest, AScriptOfAnElementOffTheDesktopDoesNothing)
{
    const ElementKeyMap keys =
        Load("<Gui><Container Key=\"Target\" AcceptsFocus=\"False\"><Event Name=\"MouseEnter\"><Set "
             "Flag=\"ran\"/></Event></Container></Gui>");
    Element* target = keys.at("Target");
    // The script is still attached to the element, but off the desktop it is not run when the
    // event is raised, and no exception comes out either.
    Element::RemoveChild(desktop, target);
    EventArgs args;
    target->OnMouseEnter(args);
    EXPECT_FALSE(target->HasTag("ran"));
}

} // namespace
} // namespace Corvanth
