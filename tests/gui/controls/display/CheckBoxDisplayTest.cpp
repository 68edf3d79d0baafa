// Check and radio boxes in a real window: the toggle by key and by clicks on the box and its
// label, the cancelled toggle, the skin images that follow the state, the row layout of box and
// label, and the radio groups that layouts form and that code changes.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "gui/Element.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Label.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/Spacer.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Near;
using Testing::Rgba;
using Lines = std::vector<std::string>;

// One colour for each mix of checked and hovered, so a single pixel shows both: kPlain is neither,
// kGlow is hovered only, kCheckedGlow is both at once.
const std::uint32_t kPlain = Rgba(40, 40, 40);
const std::uint32_t kChecked = Rgba(200, 0, 0);
const std::uint32_t kGlow = Rgba(0, 120, 0);
const std::uint32_t kCheckedGlow = Rgba(0, 220, 220);

// Writes "changed <id>" for each CheckedChanged of the boxes it listens to.
class ChangeProbe : public virtual GCObject
{
public:
    // Keeps a reference to the caller's list, not a copy, so that list must outlive the last event
    // the probe can receive.
    explicit ChangeProbe(Lines& lines) : m_lines(lines) {}

    // Of in the fixture builds the same text for the expected lists; a change of the wording here
    // has to be made there too.
    void Record(CheckBox* sender) { m_lines.push_back("changed " + std::to_string(sender->GetId())); }

private:
    Lines& m_lines;
};

// Gives the tests one shared probe and one shared list, so that events from several boxes land in
// the order in which they were raised.
class CheckBoxDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    // The skin's box faces replaced by one colour each, so that a pixel tells which face is drawn.
    void WriteSolidFaces(const char* kind)
    {
        // The kind is the stem of the file names: "CheckBox" gives "Gui/Art/Skin/CheckBox (checked
        // glow)@4x.png" for the last face.
        const std::string skin = std::string("Gui/Art/Skin/") + kind;
        // 64 pixels in an @4x image stand for 64 / 4 = 16 units, the size of the box that the row
        // test measures.
        WriteImage(skin + "@4x.png", 64, 64, kPlain);
        WriteImage(skin + " (checked)@4x.png", 64, 64, kChecked);
        WriteImage(skin + " (glow)@4x.png", 64, 64, kGlow);
        WriteImage(skin + " (checked glow)@4x.png", 64, 64, kCheckedGlow);
    }
    // Takes radio boxes as well, since RadioBox converts to CheckBox. Calling it twice for one box
    // would subscribe the probe twice.
    void Listen(CheckBox* box)
    {
        // The probe is made on first use and then reused, so each box that is listened to writes
        // to the same list.
        if (probe == nullptr)
            probe = GC::New<ChangeProbe>(changes);
        box->CheckedChanged().Subscribe<&ChangeProbe::Record>(probe);
    }

    CheckBox* AddCheckBox(float x, float y, const std::u16string& text)
    {
        auto* checkBox = GC::New<CheckBox>(desktop);
        checkBox->SetPosition(PointF{x, y});
        checkBox->SetText(text);
        Listen(checkBox);
        return checkBox;
    }

    // Works for both box types because it needs only GetId(). The result must match what
    // ChangeProbe::Record writes, character for character.
    template <typename Box>
    std::string Of(const Box* box) const
    {
        return "changed " + std::to_string(box->GetId());
    }

    // Collects from the moment a box is listened to, setup included. A test that wants only the
    // later events clears it first.
    Lines changes;
    ChangeProbe* probe = nullptr;
};

// A probe on CheckedChanging that counts the asks and may cancel them.
class ChangingProbe : public virtual GCObject
{
public:
    // Counts before it looks at the flag, so a cancelled ask is counted as well. Marking the
    // arguments handled is what stops the toggle.
    void OnChanging(HandledEventArgs& args)
    {
        ++asked;
        if (cancel)
            args.MarkHandled();
    }

    int asked = 0;
    bool cancel = false;
};

// The keys are pressed one after another on the same box, so each case starts from the state the
// case before it left behind.
TEST_F(CheckBoxDisplayTest, SpaceOnTheFocusedBoxTogglesAndTheEnterKeysDoNot)
{
    struct Case
    {
        std::int32_t key;
        bool toggles;
    };
    // The states after the five keys are false, false, true, true, false. The second 32 shows that
    // the key also unchecks, and the 65 between them that another key leaves a checked box alone.
    const Case cases[] = {{13, false}, {0x40000058, false}, {32, true}, {65, false}, {32, true}};
    CheckBox* checkBox = AddCheckBox(10, 10, u"Sound");
    manager->UpdateLayout();
    // The focus goes to the inner box, not to the CheckBox around it. Both this and the check
    // below are assertions that stop the test, since keys sent elsewhere would make the cases
    // meaningless.
    ASSERT_TRUE(checkBox->GetBox()->Focus());
    manager->UpdateChains();
    ASSERT_EQ(manager->GetFocusedElement(), checkBox->GetBox());
    bool expected = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        changes.clear();
        PressKey(c.key);
        // Not-equal on two bools flips the state exactly when the key toggles: true != true gives
        // false, true != false stays true.
        expected = expected != c.toggles;
        EXPECT_EQ(checkBox->GetChecked(), expected);
        // A toggling key must raise exactly one event and any other key none, which the state
        // alone would not show.
        EXPECT_EQ(changes, c.toggles ? Lines{Of(checkBox)} : Lines{});
    }
}

// Uses real mouse clicks at screen points, so the layout has to be up to date before the label's
// position is asked for.
TEST_F(CheckBoxDisplayTest, ClicksOnTheBoxAndOnTheLabelToggleAlike)
{
    CheckBox* checkBox = AddCheckBox(10, 10, u"Show names");
    manager->UpdateLayout();
    const PointF label = checkBox->GetLabel()->ClientToScreen(PointF{5, 5});
    // The box starts at x = 10, is 16 wide and is followed by a spacing of 4, so the label begins
    // at 30. A point beyond that cannot hit the box by accident.
    ASSERT_GT(label.x, 30.0f);
    // The label does not toggle anything by itself here; it names the box as the target of its
    // clicks.
    EXPECT_EQ(checkBox->GetLabel()->GetClickTarget(), checkBox->GetBox());

    Click(15, 15);
    EXPECT_TRUE(checkBox->GetChecked());
    Click(label.x, label.y);
    EXPECT_FALSE(checkBox->GetChecked());
    Click(label.x, label.y);
    EXPECT_TRUE(checkBox->GetChecked());
    // Three clicks, three lines: a click on the label must not be counted once for the label and
    // once more for the box.
    EXPECT_EQ(changes, (Lines{Of(checkBox), Of(checkBox), Of(checkBox)}));
    // The press on the label focused the box.
    EXPECT_EQ(manager->GetFocusedElement(), checkBox->GetBox());
}

TEST_F(CheckBoxDisplayTest, AHandledCheckedChangingKeepsTheStateAndRaisesNoChange)
{
    CheckBox* checkBox = AddCheckBox(10, 10, u"Music");
    // This local hides the fixture's member of the same name. CheckedChanged still goes to the
    // member, which AddCheckBox has subscribed, while this one hears only CheckedChanging.
    auto* probe = GC::New<ChangingProbe>();
    checkBox->CheckedChanging().Subscribe<&ChangingProbe::OnChanging>(probe);
    manager->UpdateLayout();

    probe->cancel = true;
    Click(15, 15);
    EXPECT_FALSE(checkBox->GetChecked());
    // The cancelled click leaves no trace in the list, although the probe was asked.
    EXPECT_EQ(changes, Lines{});
    probe->cancel = false;
    Click(15, 15);
    EXPECT_TRUE(checkBox->GetChecked());
    EXPECT_EQ(changes, Lines{Of(checkBox)});
    // One ask for the cancelled click and one for the click that went through.
    EXPECT_EQ(probe->asked, 2);

    // Code sets the state without asking; the same state again is no change.
    checkBox->SetChecked(true);
    checkBox->SetChecked(false);
    // The list was not cleared after the click, so its first line is the click's and the second
    // comes from SetChecked(false). SetChecked(true) on the checked box added none.
    EXPECT_EQ(changes, (Lines{Of(checkBox), Of(checkBox)}));
    EXPECT_EQ(probe->asked, 2);
}

// Reads single pixels inside the three boxes, which stand below each other at y = 10, 40 and 70,
// and compares them with the solid faces.
TEST_F(CheckBoxDisplayTest, TheBoxShowsTheSkinFaceOfItsStateAndGlowsUnderTheMouse)
{
    // The faces are written before the first box exists, so the boxes find the solid colours when
    // they look up their images.
    WriteSolidFaces("CheckBox");
    WriteSolidFaces("RadioBox");
    CheckBox* checkBox = AddCheckBox(10, 10, u"");
    auto* radioBox = GC::New<RadioBox>(desktop);
    radioBox->SetPosition(PointF{10, 40});
    auto* other = GC::New<RadioBox>(desktop);
    other->SetPosition(PointF{10, 70});
    // Joining costs this box the check it had in its own group. That is why the first frame shows
    // the upper radio box checked and this one plain.
    other->JoinGroupOf(radioBox);
    // Parks the pointer away from the three boxes; otherwise one of them could show its glow face
    // in the first frame.
    MoveTo(300, 230);

    PaintFrame();
    EXPECT_TRUE(Near(At(17, 17), kPlain));
    EXPECT_EQ(checkBox->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/CheckBox@4x.png"));
    EXPECT_FALSE(checkBox->GetBox()->GetDisplayFocusImages());
    EXPECT_TRUE(Near(At(17, 47), kChecked));
    EXPECT_TRUE(Near(At(17, 77), kPlain));
    EXPECT_EQ(radioBox->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/RadioBox (checked)@4x.png"));

    checkBox->SetChecked(true);
    // Moves the check within the group, so one call changes two faces: y = 47 turns plain and y =
    // 77 turns checked.
    other->SetChecked(true);
    PaintFrame();
    EXPECT_TRUE(Near(At(17, 17), kChecked));
    EXPECT_EQ(checkBox->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/CheckBox (checked)@4x.png"));
    EXPECT_TRUE(Near(At(17, 47), kPlain));
    EXPECT_TRUE(Near(At(17, 77), kChecked));
    // The box is 16 x 16: the desktop's background lies just past it.
    EXPECT_TRUE(Near(At(26, 17), kBackground));

    MoveTo(17, 17);
    PaintFrame();
    EXPECT_TRUE(Near(At(17, 17), kCheckedGlow));
    // Leaving the check box has to bring back its face without the glow, and the radio box reached
    // now glows unchecked because it lost its check above.
    MoveTo(17, 47);
    PaintFrame();
    EXPECT_TRUE(Near(At(17, 17), kChecked));
    EXPECT_TRUE(Near(At(17, 47), kGlow));
}

// Calls Measure and Arrange directly instead of running a layout pass, so that the sizes offered
// to the check box are known exactly.
TEST_F(CheckBoxDisplayTest, BoxAndLabelShareOneRowWithTheStyleSpacing)
{
    CheckBox* checkBox = AddCheckBox(0, 0, u"A longer label text");
    const Label* label = checkBox->GetLabel();
    EXPECT_EQ(checkBox->GetSpacing(), 4);

    checkBox->Measure(SizeF{300, 100});
    const SizeF box = checkBox->GetBox()->GetDesiredSize();
    const SizeF text = label->GetDesiredSize();
    EXPECT_EQ(box.width, 16.0f);
    EXPECT_EQ(box.height, 16.0f);
    // Guards the arrange step below, which leaves the label only 30 units: the text must be
    // clearly wider than that for the cut to be tested.
    ASSERT_GT(text.width, 40.0f);
    EXPECT_EQ(checkBox->GetDesiredSize().width, 16.0f + 4.0f + text.width);
    // The row is as high as its taller part, whichever of box and text that is.
    EXPECT_EQ(checkBox->GetDesiredSize().height, std::max(16.0f, text.height));

    // Arranged narrower than its text, the label is cut at the check box's right edge.
    checkBox->Arrange(RectF{0, 50, 0, 40});
    // The check box spans x from 0 to 50. The box takes 0 to 16, the spacing ends at 20, and the
    // label gets what remains: 50 - 20 = 30.
    EXPECT_EQ(checkBox->GetBox()->GetLocation().x, 0.0f);
    EXPECT_EQ(checkBox->GetBox()->GetClientWidth(), 16.0f);
    EXPECT_EQ(label->GetLocation().x, 20.0f);
    EXPECT_EQ(label->GetClientWidth(), 30.0f);
    EXPECT_EQ(checkBox->GetClientWidth(), 50.0f);

    // A new text is measured again.
    checkBox->SetText(u"A");
    // Setting the text only marks the old measure as stale; the new size is known after the next
    // Measure.
    EXPECT_FALSE(checkBox->IsMeasureValid());
    EXPECT_EQ(checkBox->GetText(), u"A");
    checkBox->Measure(SizeF{300, 100});
    // The width in text was copied before the change, so this compares the short text with the
    // long one.
    EXPECT_LT(checkBox->GetDesiredSize().width, 16.0f + 4.0f + text.width);
}

TEST_F(CheckBoxDisplayTest, PartsFlagsAndConstructionFailures)
{
    CheckBox* checkBox = AddCheckBox(0, 0, u"x");
    EXPECT_EQ(checkBox->GetTypeName(), "CheckBox");
    // Box and label report type names of their own, which differ from those of a plain button or
    // label.
    EXPECT_EQ(checkBox->GetBox()->GetTypeName(), "CheckButton");
    EXPECT_EQ(checkBox->GetLabel()->GetTypeName(), "CheckLabel");
    // The two children are the box and the label; the spacing between them is not an element.
    EXPECT_EQ(checkBox->GetChildCount(), 2u);
    EXPECT_TRUE(checkBox->HasFlag(Element::TabStop));
    EXPECT_FALSE(checkBox->HasFlag(Element::TabCycle));
    EXPECT_EQ(checkBox->GetBox()->GetVAlign(), VAlign::VCenter);
    EXPECT_EQ(checkBox->GetLabel()->GetVAlign(), VAlign::VCenter);
    EXPECT_EQ(checkBox->GetBlitter(), manager->GetDefaultBlitter());
    ExpectThrowText<NullPointerException>([&] { checkBox->SetBlitter(nullptr); },
                                          "blitter: Must not be null.");

    // The constructor takes the font name before the size, while GetFont on the manager takes the
    // size first.
    auto* fonted = GC::New<CheckBox>(desktop, "Sans Bold", 20u);
    EXPECT_EQ(fonted->GetLabel()->GetFont(), manager->GetFont(20, "Sans Bold"));

    ExpectThrowText<NullPointerException>([] { GC::New<CheckBox>(nullptr); }, "parent: Must not be null.");
    ExpectThrowText<NullPointerException>([] { GC::New<RadioBox>(nullptr); }, "parent: Must not be null.");
    // A parent outside any tree has no manager to style the check box: it is taken out again.
    auto* loose = GC::New<ContainerControl>();
    EXPECT_THROW(GC::New<CheckBox>(loose), NotSupportedException);
    EXPECT_THROW(GC::New<RadioBox>(loose), NotSupportedException);
    // Both failed constructions must have undone their entry in the parent, or the container would
    // keep half-built children.
    EXPECT_EQ(loose->GetChildCount(), 0u);
}

// Follows one group of three through joining, code changes and clicks. Only the box acted upon
// reports a change; the one that loses the check stays silent.
TEST_F(CheckBoxDisplayTest, CheckingARadioBoxUnchecksTheOtherMembersWithoutEvents)
{
    std::vector<RadioBox*> boxes;
    for (int i = 0; i < 3; ++i)
    {
        boxes.push_back(GC::New<RadioBox>(desktop));
        boxes.back()->SetPosition(PointF{10, 10 + 30.0f * i});
        // Listening starts before the joins, so that the events raised by joining are recorded
        // too.
        Listen(boxes.back());
    }
    // Each starts checked in a group of its own.
    for (RadioBox* box : boxes)
        EXPECT_TRUE(box->GetChecked());
    boxes[1]->JoinGroupOf(boxes[0]);
    // The second box is already in the first one's group, so naming it leads to the same group as
    // naming the first.
    boxes[2]->JoinGroupOf(boxes[1]);
    // Each newcomer gives up its own check and reports that. The first box keeps the check and has
    // nothing to report.
    EXPECT_EQ(changes, (Lines{Of(boxes[1]), Of(boxes[2])}));
    EXPECT_EQ(boxes[0]->GetGroup(), boxes[2]->GetGroup());
    EXPECT_EQ(boxes[0]->GetGroup()->GetCount(), 3u);

    changes.clear();
    boxes[0]->SetChecked(false);
    // The checked member cannot simply be unchecked: that would leave the group without a check,
    // so the call has no effect.
    EXPECT_TRUE(boxes[0]->GetChecked());
    boxes[2]->SetChecked(true);
    EXPECT_FALSE(boxes[0]->GetChecked());
    EXPECT_TRUE(boxes[2]->GetChecked());
    boxes[2]->SetChecked(true);
    // One line for three calls: the refused uncheck and the repeated check raise nothing, and the
    // first box lost its check without an event.
    EXPECT_EQ(changes, Lines{Of(boxes[2])});

    // A click on the checked member changes nothing; on another it moves the check.
    manager->UpdateLayout();
    changes.clear();
    // The boxes stand at y = 10, 40 and 70, so 75 hits the third and 45 the second.
    Click(15, 75);
    EXPECT_TRUE(boxes[2]->GetChecked());
    Click(15, 45);
    EXPECT_TRUE(boxes[1]->GetChecked());
    EXPECT_EQ(changes, Lines{Of(boxes[1])});
    // Joining its own box is nothing.
    boxes[1]->JoinGroupOf(boxes[1]);
    EXPECT_EQ(boxes[1]->GetGroup()->GetCount(), 3u);
}

// Builds a fresh group of three for each case, moves its checked member to another group and looks
// at who holds the check then.
TEST_F(CheckBoxDisplayTest, TheCheckPassesOnWhenTheCheckedMemberLeaves)
{
    struct Case
    {
        const char* name;
        std::size_t checked;
        // The member that holds the check once the checked one has left.
        std::size_t after;
    };
    // The check goes to the next member in joining order and wraps around at the end: after index
    // 2 comes index 0.
    const Case cases[] = {{"first", 0, 1}, {"middle", 1, 2}, {"last", 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<RadioBox*> boxes;
        for (int i = 0; i < 3; ++i)
        {
            boxes.push_back(GC::New<RadioBox>(desktop));
            if (i > 0)
                boxes.back()->JoinGroupOf(boxes.front());
        }
        boxes[c.checked]->SetChecked(true);
        // A fourth box in a group of its own, where it is checked from the start.
        auto* elsewhere = GC::New<RadioBox>(desktop);
        Listen(boxes[c.checked]);
        Listen(boxes[c.after]);
        manager->UpdateLayout();
        // Setting up the group may not count; only the events of the move below are compared.
        changes.clear();

        // Into a group that has its check already, the member arrives unchecked.
        boxes[c.checked]->JoinGroupOf(elsewhere);
        EXPECT_FALSE(boxes[c.checked]->GetChecked());
        EXPECT_TRUE(elsewhere->GetChecked());
        EXPECT_TRUE(boxes[c.after]->GetChecked());
        EXPECT_EQ(boxes[c.after]->GetGroup()->GetCount(), 2u);
        // The member that took over the check is listened to as well, so this also proves that it
        // raises no event.
        EXPECT_EQ(changes, Lines{Of(boxes[c.checked])});
        // The member that took the check shows it at the next layout pass.
        manager->UpdateLayout();
        EXPECT_EQ(boxes[c.after]->GetBox()->GetImage(),
                  manager->GetImage("Gui/Art/Skin/RadioBox (checked)@4x.png"));
        EXPECT_EQ(boxes[c.checked]->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/RadioBox@4x.png"));
        // The boxes are taken off the desktop so that the next case does not start with those of
        // this one.
        for (RadioBox* box : boxes)
            Element::RemoveChild(desktop, box);
        Element::RemoveChild(desktop, elsewhere);
    }
}

// Empties a group member by member and then checks that the collector can take it.
TEST_F(CheckBoxDisplayTest, AGroupLosesItsCheckOnlyWithItsLastMember)
{
    auto* first = GC::New<RadioBox>(desktop);
    auto* second = GC::New<RadioBox>(desktop);
    second->JoinGroupOf(first);
    RadioGroup* group = first->GetGroup();
    // Taken while the group is still in use. A weak reference does not keep the group alive, so it
    // can tell later whether the group is gone.
    WeakReference* groupReference = GC::GetWeakReference(group);
    EXPECT_EQ(group->GetChecked(), first);
    // The members are listed in the order in which they joined, the order in which the check is
    // passed on.
    EXPECT_EQ(group->GetMembers(), (std::list<RadioBox*>{first, second}));

    // Joining null leaves the group for a new one of the box's own, in which the box is checked
    // again.
    first->JoinGroupOf(nullptr);
    EXPECT_EQ(group->GetChecked(), second);
    EXPECT_TRUE(first->GetChecked());
    second->JoinGroupOf(nullptr);
    EXPECT_EQ(group->GetChecked(), nullptr);
    EXPECT_EQ(group->GetCount(), 0u);
    EXPECT_FALSE(group->Contains(second));
    EXPECT_TRUE(second->GetChecked());

    // Nothing refers to the empty group any more.
    Testing::CollectWithRoots(manager, groupReference);
    // The weak reference was itself handed over as a root, so it outlives the collection and can
    // be asked. The plain pointer in group must not be used from here on.
    EXPECT_TRUE(groupReference->IsExpired());
    EXPECT_EQ(second->GetGroup()->GetChecked(), second);
}

// Two containers with separate groups. In "Plain" a label stands between A and B to show that
// other elements do not end a group; "Marked" puts the check on a member that is not the first.
const char* const kRadioLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Container Key="Plain" Width="300" Height="200">
    <RadioBox Key="A" Text="First" />
    <Label Text="between" />
    <RadioBox Key="B" Text="@lang:Copy" Y="30" />
    <RadioBox Key="C" Text="Third" StartsGroup="True" Y="60" />
    <RadioBox Key="D" Text="Fourth" StartsGroup="False" Y="90" />
    <RadioBox Key="E" Text="Fifth" Y="120" />
    <CheckBox Key="Check" Text="Check" Checked="True" Y="150" />
    <Spacer Key="Gap" Width="30" Height="7" />
  </Container>
  <Container Key="Marked" X="0" Y="200" Width="300" Height="40">
    <RadioBox Key="M1" Text="One" StartsGroup="False" />
    <RadioBox Key="M2" Text="Two" Checked="True" />
    <RadioBox Key="M3" Text="Three" />
  </Container>
</Gui>
)";

class RadioLayoutDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    // The text goes to the base class, and the tests read it back as Gui/Forms/Test/Layout.xml.
    RadioLayoutDisplayTest() : ControlsLayoutDisplayTest(kRadioLayout) {}
};

TEST_F(RadioLayoutDisplayTest, RadioBoxesJoinTheGroupBeforeThemUnlessTheyStartOne)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* a = Find<RadioBox>(keys, "A");
    auto* b = Find<RadioBox>(keys, "B");
    auto* c = Find<RadioBox>(keys, "C");
    auto* d = Find<RadioBox>(keys, "D");
    auto* e = Find<RadioBox>(keys, "E");
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(b->GetGroup(), a->GetGroup());
    EXPECT_EQ(c->GetGroup(), a->GetGroup());
    // A, B and C make up the first group, with the check on A. D and E form the second, with the
    // check on D.
    EXPECT_EQ(a->GetGroup()->GetCount(), 3u);
    EXPECT_TRUE(a->GetChecked());
    EXPECT_FALSE(b->GetChecked() || c->GetChecked());
    EXPECT_NE(d->GetGroup(), a->GetGroup());
    EXPECT_EQ(e->GetGroup(), d->GetGroup());
    EXPECT_TRUE(d->GetChecked());
    EXPECT_FALSE(e->GetChecked());
    EXPECT_EQ(a->GetText(), u"First");
    // The "@lang:" prefix makes the text a lookup in the language data, while "First" above is
    // taken as written.
    EXPECT_EQ(b->GetText(), u"Copy");
    EXPECT_EQ(a->GetTypeName(), "RadioBox");

    auto* check = Find<CheckBox>(keys, "Check");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetChecked());
    // A radio box would pass as a CheckBox too, so the cast is what proves that the layout built a
    // plain one.
    EXPECT_EQ(dynamic_cast<RadioBox*>(check), nullptr);
}

// "Checked" on a later member used to be applied before it joined its group, and joining handed
// the check back to the first member.
TEST_F(RadioLayoutDisplayTest, CheckedInTheLayoutHoldsForAnyMember)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* one = Find<RadioBox>(keys, "M1");
    auto* two = Find<RadioBox>(keys, "M2");
    auto* three = Find<RadioBox>(keys, "M3");
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(two->GetGroup(), one->GetGroup());
    EXPECT_EQ(three->GetGroup(), one->GetGroup());
    // M1 holds the check as the first of its group until M2 claims it. M3 joins after that and
    // must not disturb it.
    EXPECT_TRUE(two->GetChecked());
    EXPECT_FALSE(one->GetChecked());
    EXPECT_FALSE(three->GetChecked());
    manager->UpdateLayout();
    EXPECT_EQ(two->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/RadioBox (checked)@4x.png"));
    EXPECT_EQ(one->GetBox()->GetImage(), manager->GetImage("Gui/Art/Skin/RadioBox@4x.png"));
}

TEST_F(RadioLayoutDisplayTest, ASpacerOnlyTakesRoom)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* gap = Find<Spacer>(keys, "Gap");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->GetTypeName(), "Spacer");
    EXPECT_EQ(gap->GetWidth(), 30.0f);
    EXPECT_FALSE(gap->HasFlag(Element::AcceptsFocus));
    EXPECT_FALSE(gap->HasFlag(Element::TabStop));
    EXPECT_FALSE(gap->HasFlag(Element::AcceptsZChange));
    EXPECT_TRUE(gap->HasFlag(Element::Transparent | Element::Unpickable));
    manager->UpdateLayout();
    EXPECT_EQ(gap->GetClientWidth(), 30.0f);
    EXPECT_EQ(gap->GetClientHeight(), 7.0f);
    // The point lies inside the 30 x 7 area and still hits nothing, because a spacer cannot be
    // picked.
    EXPECT_EQ(gap->HitTest(PointI{2, 2}, 0, 0), nullptr);

    // Unlike the check and radio boxes, a spacer can be made without a parent. It then has a fixed
    // size of 1 x 1 rather than an automatic one.
    auto* loose = GC::New<Spacer>(nullptr);
    EXPECT_EQ(loose->GetParentElement(), nullptr);
    EXPECT_FALSE(loose->IsWidthAuto());
    EXPECT_FALSE(loose->IsHeightAuto());
    EXPECT_EQ(loose->GetWidth(), 1.0f);
    EXPECT_EQ(loose->GetHeight(), 1.0f);
}

} // namespace
} // namespace Corvanth
