/*
 * Drives a control directly through its setters and its On... handlers and compares the events it
 * raises, as text lines in a shared log, with the lines expected. A fixture gives each test a new
 * manager, desktop and log; helpers add small controls to that tree and build the expected line
 * from an event name and a control's id. Many tests loop over a table of cases and make new
 * controls for each row, so that focus and flags left by one row don't reach the next. The later
 * tests run the collector with chosen roots and then ask weak references or a destructor count
 * what survived.
 */
#include "gui/Control.h"

#include "ControlTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/TagValue.h"
#include "core/WeakReference.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/ToolTipSource.h"
#include "support/ExpectThrowText.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::AttachableControl;
using Testing::EventLog;
using Testing::ExpectThrowText;

using Lines = std::vector<std::string>;

// Builds the text the log is expected to hold for one event: with id 7, "click" becomes "click 7".
// The id tells apart two controls that raise the same event.
std::string Line(const std::string& name, const Element* control)
{
    return name + " " + std::to_string(control->GetId());
}

class ControlTest : public Testing::CollectingTest
{
protected:
    // Rectangles are given as left, right, top, bottom, not as x, y, width, height. The desktop
    // gets the same 640 by 480 area as its manager.
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
    }

    // A shown child of parent with a box of 10 x 10.
    static Control* AddControl(ContainerControl* parent, std::uint32_t flags = 0)
    {
        // Box and flags are set before AddChild, so the parent already sees a visible control with
        // its focus flags when it takes the child. The focus tests depend on this: they expect the
        // first focusable child added to be the active one without any further call.
        auto* control = GC::New<Control>();
        control->SetClientRectangle(RectF{0.0f, 10.0f, 0.0f, 10.0f});
        control->SetFlag(flags, true);
        Element::AddChild(parent, control);
        return control;
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    EventLog log;
};

// In a process of its own: no control may have been made before.
TEST(ControlIdTest, TheFirstControlOfTheProcessGetsOne)
{
    // The threadsafe style runs the test program again for the statement below instead of just
    // forking, so the id counter starts afresh. A plain fork would inherit the ids already handed
    // out by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Control* first = GC::New<Control>();
            Control* second = GC::New<Control>();
            std::exit(first->GetId() == 1 && second->GetId() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ControlTest, IdsFollowOneAnother)
{
    Control* a = GC::New<Control>();
    ContainerControl* b = GC::New<ContainerControl>();
    EXPECT_GT(a->GetId(), 0);
    // Both types draw from one counter, so nothing that takes an id may be made between the two.
    // The exact start is unknown here, since the desktop from SetUp and earlier tests have used
    // ids; hence only the difference is checked.
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(a->GetTypeName(), "Control");
    EXPECT_EQ(b->GetTypeName(), "ContainerControl");
    EXPECT_EQ(desktop->GetTypeName(), "Desktop");
}

TEST_F(ControlTest, HasFlagNeedsEveryBitOfTheMask)
{
    struct Case
    {
        std::uint32_t set;
        std::uint32_t mask;
        bool expected;
    };
    // All bits of the mask must be set, not just one: 0x8 against 0x18 leaves 0x10 missing and
    // gives false. An empty mask asks for nothing and so holds even for a control without flags.
    const Case cases[] = {
        {0x0, 0x0, true},   {0x8, 0x0, true},   {0x8, 0x8, true},
        {0x8, 0x18, false}, {0x18, 0x18, true}, {0x10, 0x8, false},
    };
    for (const Case& c : cases)
    {
        Control* control = GC::New<Control>();
        control->SetFlag(c.set, true);
        EXPECT_EQ(control->HasFlag(c.mask), c.expected) << std::hex << c.set << " " << c.mask;
    }
    Control* control = GC::New<Control>();
    control->SetFlag(0x18 | 0x4, true);
    // SetFlag changes only the bits of its mask: 0x1c with 0x14 cleared leaves 0x8. Clearing 0x14
    // removes 0x10 and 0x4 together, though they were set as parts of a different mask.
    control->SetFlag(0x14, false);
    EXPECT_EQ(control->GetFlags(), 0x8u);
}

TEST_F(ControlTest, ClientRectangleRaisesResizeOnlyForANewValue)
{
    Control* control = GC::New<Control>();
    log.Listen(control->Resize(), "resize");
    control->SetClientRectangle(RectF{0.0f, 20.0f, 0.0f, 10.0f});
    // The same rectangle again must stay silent, so one line is expected after two calls.
    control->SetClientRectangle(RectF{0.0f, 20.0f, 0.0f, 10.0f});
    EXPECT_EQ(log.lines, Lines{Line("resize", control)});
    EXPECT_TRUE(control->IsVisible());
    EXPECT_EQ(control->HitTest(PointI{5, 5}, 0, 0), control);

    // A box without width is still a new value and raises the event, but it makes the control
    // invisible and leaves no point to hit, not even on its left edge.
    control->SetClientRectangle(RectF{0.0f, 0.0f, 0.0f, 10.0f});
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(control->HitTest(PointI{0, 5}, 0, 0), nullptr);
}

TEST_F(ControlTest, HitTestCoversTheTruncatedBoxOnly)
{
    struct Case
    {
        RectF client;
        PointI point;
        bool hit;
    };
    // Points are relative to the control's own top left corner, and the right and bottom edges lie
    // outside: a width of 40 takes x from 0 to 39. Each edge is truncated before the width is
    // taken. Subtracting first would give 10.7 - 0.5 = 10.2 and let x = 10 hit, or cut 9.3 down to
    // 9 and let x = 9 miss.
    const Case cases[] = {
        {{0.0f, 40.0f, 0.0f, 20.0f}, {40, 5}, false},
        {{0.0f, 40.0f, 0.0f, 20.0f}, {39, 5}, true},
        {{0.0f, 40.0f, 0.0f, 20.0f}, {0, 0}, true},
        {{0.0f, 40.0f, 0.0f, 20.0f}, {-1, 5}, false},
        {{0.0f, 40.0f, 0.0f, 20.0f}, {5, 20}, false},
        {{0.0f, 40.0f, 0.0f, 20.0f}, {5, 19}, true},
        // 0.5 .. 10.7 is 0 .. 10 once truncated: ten units wide.
        {{0.5f, 10.7f, 0.0f, 20.0f}, {9, 5}, true},
        {{0.5f, 10.7f, 0.0f, 20.0f}, {10, 5}, false},
        // 2.9 .. 12.2 is 2 .. 12: also ten, though the float width is 9.3.
        {{2.9f, 12.2f, 0.0f, 20.0f}, {9, 5}, true},
        {{2.9f, 12.2f, 0.0f, 20.0f}, {10, 5}, false},
    };
    for (const Case& c : cases)
    {
        Control* control = GC::New<Control>();
        control->SetClientRectangle(c.client);
        EXPECT_EQ(control->HitTest(c.point, 0x80000001u, 1) == control, c.hit)
            << c.client.left << ".." << c.client.right << " at " << c.point.x << ", " << c.point.y;
    }

    Control* control = GC::New<Control>();
    control->SetClientRectangle(RectF{0.0f, 40.0f, 0.0f, 20.0f});
    // Each obstacle is lifted before the next is set, so every nullptr below has a single cause.
    // The point lies well inside the box, which rules out the edges as the reason.
    control->SetFlag(Element::Unpickable, true);
    EXPECT_EQ(control->HitTest(PointI{5, 5}, 0, 0), nullptr);
    control->SetFlag(Element::Unpickable, false);
    control->SetFlag(Element::Hidden, true);
    EXPECT_EQ(control->HitTest(PointI{5, 5}, 0, 0), nullptr);
    control->SetFlag(Element::Hidden, false);
    control->SetVisibility(Visibility::Collapsed);
    EXPECT_EQ(control->HitTest(PointI{5, 5}, 0, 0), nullptr);
}

TEST_F(ControlTest, TabCyclesTheFocusUnlessAltOrControlIsHeld)
{
    struct Case
    {
        std::uint16_t modifiers;
        bool transparent;
        // The child that is active afterwards, by index; -1 for the first one unchanged.
        int active;
        bool handled;
    };
    // Child 0 of three is active at the start, so forward leads to 1 and backward wraps to 2. Any
    // one of the bits 0x40, 0x80, 0x100 and 0x200 stops the cycling, and 0x101 shows that such a
    // bit wins over Shift.
    const Case cases[] = {
        {0x0, false, 1, true},
        // Shift goes backwards, wrapping round to the last child.
        {0x1, false, 2, true},
        {0x2, false, 2, true},
        {0x100, false, 0, false},
        {0x200, false, 0, false},
        {0x40, false, 0, false},
        {0x80, false, 0, false},
        {0x101, false, 0, false},
        // A transparent container cycles but lets the key travel on.
        {0x0, true, 1, false},
        {0x1, true, 2, false},
    };
    for (const Case& c : cases)
    {
        // A new container for each row, because a row that cycles leaves another child active.
        auto* container = GC::New<ContainerControl>(desktop);
        container->SetClientRectangle(RectF{0.0f, 100.0f, 0.0f, 100.0f});
        container->SetFlag(Element::Transparent, c.transparent);
        Control* children[3];
        for (Control*& child : children)
            child = AddControl(container, Element::AcceptsFocus | Element::TabStop);
        // The expected indexes count from child 0, so the row is meaningless unless adding the
        // children made the first one active.
        ASSERT_EQ(container->GetActiveChild(), children[0]);
        log.lines.clear();
        log.Listen(container->KeyDown(), "key down");

        KeyPressEventArgs tab(9, 43, c.modifiers);
        container->OnKeyDown(tab);
        EXPECT_EQ(container->GetActiveChild(), children[c.active]) << std::hex << c.modifiers;
        EXPECT_EQ(tab.IsHandled(), c.handled) << std::hex << c.modifiers;
        // The handled key repeats while it is held.
        EXPECT_EQ(tab.GetFlag(), c.handled) << std::hex << c.modifiers;
        // The event is raised exactly once in every row, also when the Tab has been used up by
        // moving the focus. Listeners must therefore check whether the key is handled if they want
        // to ignore such a Tab.
        EXPECT_EQ(log.lines, Lines{Line("key down", container)}) << std::hex << c.modifiers;
    }
}

TEST_F(ControlTest, TabIsLeftAloneWithoutTabCycleOrOnceHandled)
{
    auto* container = GC::New<ContainerControl>(desktop);
    container->SetClientRectangle(RectF{0.0f, 100.0f, 0.0f, 100.0f});
    Control* first = AddControl(container, Element::AcceptsFocus | Element::TabStop);
    AddControl(container, Element::AcceptsFocus | Element::TabStop);

    // A key that arrives handled belongs to somebody else and must not move the focus, although
    // this container would cycle.
    KeyPressEventArgs handled(9, 43, 0);
    handled.MarkHandled();
    container->OnKeyDown(handled);
    EXPECT_EQ(container->GetActiveChild(), first);

    // Containers have TabCycle set from the start, as the cycling test never sets it. Once it is
    // cleared, Tab is an ordinary key and stays unhandled for others to use.
    container->SetFlag(Element::TabCycle, false);
    KeyPressEventArgs tab(9, 43, 0);
    container->OnKeyDown(tab);
    EXPECT_EQ(container->GetActiveChild(), first);
    EXPECT_FALSE(tab.IsHandled());
}

// Cancel comes first and can stop KeyDown, but only if a Cancel listener claims the key. An Escape
// already handled on arrival skips Cancel and still raises KeyDown, so the handled state has a
// different effect before and after the Cancel step.
TEST_F(ControlTest, EscapeCancelsBeforeKeyDown)
{
    Control* control = GC::New<Control>();
    log.Listen(control->Cancel(), "cancel");
    log.Listen(control->KeyDown(), "key down");
    KeyPressEventArgs escape(27, 41, 0);
    control->OnKeyDown(escape);
    EXPECT_EQ(log.lines, (Lines{Line("cancel", control), Line("key down", control)}));

    Control* claimed = GC::New<Control>();
    log.lines.clear();
    // The last argument makes the listener mark the arguments as handled, which is what holds
    // KeyDown back here.
    log.Listen(claimed->Cancel(), "cancel", true);
    log.Listen(claimed->KeyDown(), "key down");
    KeyPressEventArgs again(27, 41, 0);
    claimed->OnKeyDown(again);
    EXPECT_EQ(log.lines, Lines{Line("cancel", claimed)});
    EXPECT_TRUE(again.IsHandled());

    // An Escape that arrives handled is not a cancel.
    log.lines.clear();
    KeyPressEventArgs handled(27, 41, 0);
    handled.MarkHandled();
    claimed->OnKeyDown(handled);
    EXPECT_EQ(log.lines, Lines{Line("key down", claimed)});
}

TEST_F(ControlTest, FirstButtonPressFocusesTheWholeChain)
{
    struct Case
    {
        std::uint8_t button;
        std::uint32_t flags;
        bool focused;
        bool handled;
    };
    // Only button 0 moves the focus and claims the press. NoFocusOnClick suppresses both effects,
    // while Transparent keeps the focus change but leaves the press unhandled.
    const Case cases[] = {
        {0, 0, true, true},
        {1, 0, false, false},
        {2, 0, false, false},
        {0, Element::NoFocusOnClick, false, false},
        {0, Element::Transparent, true, false},
    };
    for (const Case& c : cases)
    {
        // Two windows on the desktop; the press goes to a control in the back one.
        auto* back = GC::New<ContainerControl>(desktop);
        auto* front = GC::New<ContainerControl>(desktop);
        back->SetClientRectangle(RectF{0.0f, 100.0f, 0.0f, 100.0f});
        front->SetClientRectangle(RectF{0.0f, 100.0f, 0.0f, 100.0f});
        // This sibling takes the active place in the back window first. The target can then become
        // active only through the press, not merely by having been added.
        AddControl(back, Element::AcceptsFocus);
        Control* target = AddControl(back, Element::AcceptsFocus | c.flags);
        // With the front window active, the press has to change two levels: the desktop's active
        // child and the back window's own. A change at one level alone would fail the check below.
        ASSERT_TRUE(Element::FocusChild(desktop, front));
        log.lines.clear();
        log.Listen(target->MouseDown(), "mouse down");

        MouseButtonEventArgs press(3.0f, 4.0f, c.button);
        target->OnMouseDown(press);
        EXPECT_EQ(desktop->GetActiveChild() == back && back->GetActiveChild() == target, c.focused)
            << int(c.button) << " " << std::hex << c.flags;
        EXPECT_EQ(press.IsHandled(), c.handled) << int(c.button) << " " << std::hex << c.flags;
        EXPECT_EQ(log.lines, Lines{Line("mouse down", target)});
        // Both windows leave the desktop, so the next row starts without them and the desktop's
        // active child can't be a leftover.
        Element::RemoveChild(desktop, back);
        Element::RemoveChild(desktop, front);
    }
}

// Every listener is attached first and the handlers are then called one after another, so the log
// must show the events in the order of the calls. An extra, missing or swapped event fails the
// comparison.
TEST_F(ControlTest, HandlersRaiseTheirEventsWithTheArgumentsTheyGet)
{
    Control* control = GC::New<Control>();
    log.Listen(control->Enter(), "enter");
    log.Listen(control->GotFocus(), "got focus");
    log.Listen(control->PreviewKeyDown(), "preview key down");
    log.Listen(control->TextInput(), "text input");
    log.Listen(control->KeyUp(), "key up");
    log.Listen(control->Leave(), "leave");
    log.Listen(control->LostFocus(), "lost focus");
    log.Listen(control->Click(), "click");
    log.Listen(control->MultiClick(), "multi click");
    // The only listener here that claims its event. The mark has to show up in the caller's own
    // hover object afterwards, which proves that the arguments are passed on by reference.
    log.Listen(control->MouseHover(), "hover", true);
    log.Listen(control->MouseLeave(), "mouse leave");
    log.Listen(control->MouseMove(), "mouse move");
    log.Listen(control->MouseUp(), "mouse up");
    log.Listen(control->MouseWheel(), "wheel");
    log.Listen(control->DragDrop(), "drop");
    log.Listen(control->FlagChange(), "flag change");
    log.Listen(control->Updated(), "updated");
    EventArgs plain;
    KeyPressEventArgs key(97, 4, 0);
    KeyEventArgs keyUp(97, 4, 0);
    TextInputEventArgs text(u'a');
    MouseButtonEventArgs button(1.0f, 2.0f, 0);
    MouseClickEventArgs clicks(1.0f, 2.0f, 0, 2);
    HandledEventArgs hover;
    MouseMotionEventArgs motion(1.0f, 2.0f, 0, 1.0f, 0.0f);
    MouseWheelEventArgs wheel(1.0f, 2.0f, -1);
    DragEventArgs drop(PointF{1.0f, 2.0f}, nullptr);
    control->OnEnter(plain);
    control->OnGotFocus(plain);
    control->OnPreviewKeyDown(key);
    control->OnTextInput(text);
    control->OnKeyUp(keyUp);
    control->OnLeave(plain);
    control->OnLostFocus(plain);
    control->OnClick(button);
    control->OnMultiClick(clicks);
    control->OnMouseHover(hover);
    control->OnMouseLeave(plain);
    control->OnMouseMove(motion);
    control->OnMouseUp(button);
    control->OnMouseWheel(wheel);
    control->OnDragDrop(drop);
    control->OnFlagChange(plain);
    control->OnUpdate();
    const Lines expected{"enter",       "got focus",   "preview key down",
                         "text input",  "key up",      "leave",
                         "lost focus",  "click",       "multi click",
                         "hover",       "mouse leave", "mouse move",
                         "mouse up",    "wheel",       "drop",
                         "flag change", "updated"};
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the log.
    ASSERT_EQ(log.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log.lines[i], Line(expected[i], control));
    EXPECT_TRUE(hover.IsHandled());
    // The same object went through OnClick and OnMouseUp. Neither claims it by itself, unlike
    // OnMouseDown, which marks a first button press as handled.
    EXPECT_FALSE(button.IsHandled());
}

TEST_F(ControlTest, TagChangesRaiseFlagChangeOnce)
{
    Control* control = GC::New<Control>();
    log.Listen(control->FlagChange(), "flag change");
    control->AddTag("X");
    // A tag is held once; adding it again changes nothing and raises nothing.
    control->AddTag("X");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(control->HasTag("X"));
    // Tags compare byte for byte.
    EXPECT_FALSE(control->HasTag("x"));
    control->RemoveTag("x");
    EXPECT_EQ(log.lines.size(), 1u);
    control->AddTag("x");
    EXPECT_EQ(log.lines.size(), 2u);
    control->AddTag("");
    // Of the three calls ending in the repeated removal, two change the list, one adding and one
    // removing, so the count goes from 2 to 4. The remaining tags keep the order in which they
    // were added.
    control->RemoveTag("X");
    control->RemoveTag("X");
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(control->GetTags(), (std::vector<std::string>{"x", ""}));
    // Through the element's virtual operations, as layout scripts reach them.
    Element* element = control;
    EXPECT_TRUE(element->HasTag(""));
    element->RemoveTag("");
    EXPECT_FALSE(element->HasTag(""));
    EXPECT_EQ(log.lines.size(), 5u);
}

// The modal filter of a container's hit test reads the bit; a change of it must make the
// manager look for the element under the mouse again.
TEST_F(ControlTest, EveryChangeOfTheModalBitOfAnAttachedControlMakesHoverDirty)
{
    struct Case
    {
        std::uint32_t before;
        std::uint32_t mask;
        bool on;
        bool attached;
        bool dirty;
    };
    // A row is dirty only if the control is attached and the mask contains 0x800, whether the bit
    // is being set or cleared. Other bits in the same mask must not hide it, and a bit that is
    // already set but not in the mask doesn't count.
    const Case cases[] = {
        {0x0, 0x800, true, true, true},
        {0x800, 0x800, false, true, true},
        // Together with other bits in one call.
        {0x0, 0x800 | 0x4, true, true, true},
        {0x800 | 0x8, 0x800 | 0x8, false, true, true},
        {0x0, 0x800 | 0x10 | 0x80, true, true, true},
        // No Modal bit in the mask.
        {0x800, 0x4, true, true, false},
        {0x0, 0x4 | 0x8, true, true, false},
        {0x0, 0x800, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Nothing in this test resets the dirty state, so a shared manager would carry it from one
        // row into the next.
        GuiManager* fresh = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        auto* control = GC::New<AttachableControl>(fresh);
        // The starting bits are set before attached is assigned, so the preparation itself leaves
        // the manager unmarked. The assertion below confirms this before the call under test.
        control->SetFlag(c.before, true);
        control->attached = c.attached;
        ASSERT_FALSE(fresh->IsHoverDirty());
        control->SetFlag(c.mask, c.on);
        EXPECT_EQ(fresh->IsHoverDirty(), c.dirty) << std::hex << c.before << " " << c.mask << " " << c.on;
        EXPECT_EQ(control->HasFlag(c.mask), c.on);
    }
}

TEST_F(ControlTest, ModalBitOfAControlInTheTreeMakesHoverDirty)
{
    Control* control = AddControl(desktop);
    control->SetFlag(Element::Modal | Element::TabStop, true);
    EXPECT_TRUE(manager->IsHoverDirty());
}

// Subscribing by name works for seven events that take plain arguments. Any other name, a wrong
// case or an event with arguments of its own such as Click or MouseDown gives false rather than an
// exception.
TEST_F(ControlTest, NamedEventsTakeGeneralHandlers)
{
    Control* control = GC::New<Control>();
    // The order matters: the handlers below are called in the same order, and the log is compared
    // with this array by index.
    const char* names[] = {"FlagChange", "Enter",    "Leave",    "MouseEnter",
                           "MouseLeave", "GotFocus", "LostFocus"};
    for (const char* name : names)
        EXPECT_TRUE(control->AddEventHandler(name, log.MakeHolder(name))) << name;
    for (const char* name : {"flagchange", "Click", "MouseDown", "Resize", "Updated", ""})
        EXPECT_FALSE(control->AddEventHandler(name, log.MakeHolder(name))) << name;
    EventArgs plain;
    control->OnFlagChange(plain);
    control->OnEnter(plain);
    control->OnLeave(plain);
    control->OnMouseEnter(plain);
    control->OnMouseLeave(plain);
    control->OnGotFocus(plain);
    control->OnLostFocus(plain);
    ASSERT_EQ(log.lines.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(log.lines[i], Line(names[i], control));

    // A holder may be registered once for each event. The second try on Enter throws instead of
    // returning false, which stays reserved for unknown names.
    EventHandlerHolder* holder = log.MakeHolder("twice");
    EXPECT_TRUE(control->AddEventHandler("Enter", holder));
    ExpectThrowText<std::invalid_argument>([&] { control->AddEventHandler("Enter", holder); },
                                           "eventHandler: Already registered.");
    // The same holder on another event is another subscription.
    EXPECT_TRUE(control->AddEventHandler("Leave", holder));
}

// The control's event keeps the holder alive, and the holder keeps only a weak reference to the
// object that does the work. A subscription therefore doesn't keep its target from being
// collected.
TEST_F(ControlTest, AdapterKeepsItsHolderButNotTheHandlersTarget)
{
    Control* control = GC::New<Control>();
    EventHandlerHolder* holder = log.MakeHolder("enter");
    ASSERT_TRUE(control->AddEventHandler("Enter", holder));
    WeakReference* weakHolder = GC::GetWeakReference(holder);
    // The probe behind the holder is reached only through its weak reference: it goes, the
    // holder stays with the control's event.
    Testing::CollectWithRoots(control, weakHolder);
    // Must pass before holder is used again: the local is a plain pointer and would dangle if the
    // collector had taken the object.
    ASSERT_EQ(weakHolder->Get(), holder);
    EXPECT_FALSE(holder->IsAlive());
    EventArgs plain;
    // Raising the event passes over a dead handler in silence, whereas calling the adapter
    // directly, as below, throws. Code that calls an adapter itself should ask IsAlive first.
    control->OnEnter(plain);
    EXPECT_TRUE(log.lines.empty());
    EventHandlerAdapter<Control, EventArgs> adapter(holder);
    EXPECT_FALSE(adapter.IsAlive());
    ExpectThrowText<RuntimeException>([&] { adapter.Call(control, plain); },
                                      "Can't invoke this event handler!");
    EXPECT_TRUE(adapter.Equals(&adapter));
    // Equality goes by the holder: an adapter equals itself but not one made for a different
    // holder.
    EventHandlerAdapter<Control, EventArgs> other(log.MakeHolder("other"));
    EXPECT_FALSE(adapter.Equals(&other));
    EXPECT_EQ(adapter.GetSize(), sizeof(adapter));
}

// The hooks run only when the stored value really changes. A new control already has location (0,
// 0) and tab index 0, so setting these does nothing; of two equal calls with a new value only the
// first counts.
TEST_F(ControlTest, SettersOfTheStoredValueCallNoHooks)
{
    class HookCounter : public Control
    {
    public:
        void OnLocationChanged(EventArgs&) override { ++locationChanges; }
        void OnTabIndexChanged(EventArgs&) override { ++tabIndexChanges; }
        int locationChanges = 0;
        int tabIndexChanges = 0;
    };
    auto* control = GC::New<HookCounter>();
    control->SetLocation(PointF{0.0f, 0.0f});
    control->SetTabIndex(0);
    EXPECT_EQ(control->locationChanges, 0);
    EXPECT_EQ(control->tabIndexChanges, 0);
    control->SetLocation(PointF{1.5f, 0.0f});
    control->SetLocation(PointF{1.5f, 0.0f});
    control->SetTabIndex(4);
    control->SetTabIndex(4);
    EXPECT_EQ(control->locationChanges, 1);
    EXPECT_EQ(control->tabIndexChanges, 1);
    EXPECT_EQ(control->GetLocation(), (PointF{1.5f, 0.0f}));
    EXPECT_EQ(control->GetTabIndex(), 4u);
}

// A tool tip as the controls library makes one: an element of the tree that a control anchors.
class FakeToolTip : public ContainerControl, public ToolTipPopup
{
public:
    // The popup and the tree element are one object here, so adding the tool tip to the desktop is
    // enough for a control to find it in the tree.
    Element* GetPopupElement() override { return this; }
    Control* GetOwner() const override { return owner; }
    void Anchor(Control* control) override { anchor = control; }
    // Only counts. It leaves owner and the manager's entry as they are, so the tool tip still
    // passes as showing and a later step can close it a second time.
    void Close() override { ++closed; }

    Control* owner = nullptr;
    // Holds the last control that anchored the tool tip. The test sets it back to null before a
    // step to see whether that step anchors it anew.
    Control* anchor = nullptr;
    int closed = 0;
};

// Answers each request with the one tool tip it was given, whichever control asks.
class ToolTipProvider : public virtual GCObject
{
public:
    explicit ToolTipProvider(ToolTipPopup* toolTip) : m_toolTip(toolTip) {}
    void Supply(Control*, ToolTipRequestEventArgs& request) { request.SetResult(m_toolTip); }

private:
    ToolTipPopup* m_toolTip;
};

TEST_F(ControlTest, TheToolTipSourceSuppliesWhatMouseEntryShows)
{
    Control* control = AddControl(desktop);
    EXPECT_EQ(control->GetToolTip(), nullptr);
    auto* toolTip = GC::New<FakeToolTip>();
    auto* provider = GC::New<ToolTipProvider>(toolTip);
    // A request runs from the control through the source and its delegate to Supply, which stores
    // the tool tip in the request as the result. GetToolTip then returns that result.
    control->SetToolTipSource(GC::New<ToolTipSource>(
        MethodDelegate<&ToolTipProvider::Supply, Control, ToolTipRequestEventArgs>(provider)));
    EXPECT_EQ(control->GetToolTip(), toolTip);

    // Only a tool tip that is already in the tree is anchored.
    EventArgs plain;
    control->OnMouseEnter(plain);
    EXPECT_EQ(toolTip->anchor, nullptr);
    Element::AddChild(desktop, toolTip);
    control->OnMouseEnter(plain);
    EXPECT_EQ(toolTip->anchor, control);

    // A detached control does not ask.
    toolTip->anchor = nullptr;
    Control* detached = GC::New<Control>();
    // The source is shared with the attached control, so the missing anchor below can only come
    // from this control being outside the tree.
    detached->SetToolTipSource(control->GetToolTipSource());
    detached->OnMouseEnter(plain);
    EXPECT_EQ(toolTip->anchor, nullptr);

    // Refreshing follows only a tool tip of the control that is showing, unless forced.
    EXPECT_THROW(Control::RefreshToolTip(nullptr, false), NullPointerException);
    EXPECT_THROW(Control::RefreshToolTip(nullptr, true), NullPointerException);
    // The manager has no active tool tip yet, so an unforced refresh does nothing. The forced one
    // below asks the source regardless.
    Control::RefreshToolTip(control, false);
    EXPECT_EQ(toolTip->anchor, nullptr);
    Control::RefreshToolTip(control, true);
    EXPECT_EQ(toolTip->anchor, control);
    EXPECT_EQ(toolTip->closed, 0);

    // A control without a source closes its own tool tip that is showing, not another's.
    (*manager)["ActiveToolTip"] = toolTip;
    Control* other = AddControl(desktop);
    // The entering control has no source, and the showing tool tip belongs to someone else, so it
    // must stay open. Only when owner becomes the entering control does the count rise to 1.
    toolTip->owner = control;
    other->OnMouseEnter(plain);
    EXPECT_EQ(toolTip->closed, 0);
    toolTip->owner = other;
    other->OnMouseEnter(plain);
    EXPECT_EQ(toolTip->closed, 1);
    // An unforced refresh acts here because the tool tip is showing for this control. Without a
    // source to ask, it closes the tool tip, which brings the count to 2.
    Control::RefreshToolTip(other, false);
    EXPECT_EQ(toolTip->closed, 2);
    // Showing for its owner, a refresh asks the source again.
    toolTip->owner = control;
    toolTip->anchor = nullptr;
    Control::RefreshToolTip(control, false);
    EXPECT_EQ(toolTip->anchor, control);

    // The source holds its provider only through the provider's weak reference.
    Testing::CollectWithRoots(control, toolTip);
    // The tool tip was kept as a root but the provider was not, so the request has nobody left to
    // answer it. GetToolTip then throws instead of returning null, which is reserved for a control
    // without a source.
    ExpectThrowText<RuntimeException>([&] { control->GetToolTip(); }, "Can't invoke this event handler!");
}

TEST_F(ControlTest, TheTreeKeepsItsElementsAliveFromAnyOfThem)
{
    auto* window = GC::New<ContainerControl>(desktop);
    Control* leaf = AddControl(window, Element::AcceptsFocus);
    Control* detached = GC::New<Control>();
    std::vector<WeakReference*> weak;
    // The order fixes the indexes used below: 0 desktop, 1 window, 2 leaf, 3 detached, 4 manager.
    for (GCObject* object : std::initializer_list<GCObject*>{desktop, window, leaf, detached, manager})
        weak.push_back(GC::GetWeakReference(object));
    // From the leaf up through the parents, and from the desktop to its manager.
    Testing::CollectWithRoots(leaf, weak[0], weak[1], weak[2], weak[3], weak[4]);
    EXPECT_EQ(weak[0]->Get(), desktop);
    EXPECT_EQ(weak[1]->Get(), window);
    EXPECT_EQ(weak[2]->Get(), leaf);
    // Nothing in the tree refers to this control, so it goes. That also proves the collector
    // really ran and that the others survived by being reachable from the leaf.
    EXPECT_EQ(weak[3]->Get(), nullptr);
    EXPECT_EQ(weak[4]->Get(), manager);
    EXPECT_EQ(window->GetActiveChild(), leaf);
    // From the root down through the children.
    Element::RemoveChild(window, leaf);
    Testing::CollectWithRoots(desktop, weak[1], weak[2]);
    EXPECT_EQ(weak[1]->Get(), window);
    // The leaf was the window's active child. Its collection shows that RemoveChild drops that
    // reference as well as the place among the children.
    EXPECT_EQ(weak[2]->Get(), nullptr);
}

TEST_F(ControlTest, TagValuesLiveAsLongAsTheControl)
{
    // Counts its own destruction in an int of the test. That int must outlive the last value, so
    // it is declared outside the block in which the collection takes place.
    class CountedValue : public TagValue
    {
    public:
        explicit CountedValue(int& destroyed) : m_destroyed(destroyed) {}
        std::size_t GetSize() const override { return sizeof(CountedValue); }

    protected:
        ~CountedValue() override { ++m_destroyed; }

    private:
        int& m_destroyed;
    };
    static const TagKey kPaletteKey("Palette");
    int destroyed = 0;
    {
        // Declared first in the block and therefore destroyed last. The final count of 3 depends
        // on the collection at the end of this scope, before the check that follows it.
        Testing::CollectOnExit collect;
        Control* control = GC::New<Control>();
        // A missing key throws rather than giving null, so callers can't probe for a value by
        // reading it.
        ExpectThrowText<std::invalid_argument>([&] { control->GetTagValue(kPaletteKey); },
                                               "key: Tag not found.");
        EXPECT_FALSE(control->HasTagValue());
        TagValue* first = GC::New<CountedValue>(destroyed);
        control->SetTagValue(kPaletteKey, first);
        control->SetTagValue(ArtTagKey, GC::New<CountedValue>(destroyed));
        EXPECT_TRUE(control->HasTagValue());
        EXPECT_EQ(control->GetTagValue(kPaletteKey), first);
        Testing::CollectWithRoots(control);
        EXPECT_EQ(destroyed, 0);
        // Replaced, the old value is left to the collector.
        control->SetTagValue(kPaletteKey, GC::New<CountedValue>(destroyed));
        Testing::CollectWithRoots(control);
        // Only the replaced value is gone: of three made, the new one under the same key and the
        // one under ArtTagKey are still held by the control.
        EXPECT_EQ(destroyed, 1);
    }
    // The last two values go together with the control, once nothing roots it any more.
    EXPECT_EQ(destroyed, 3);
}

} // namespace
} // namespace Corvanth
