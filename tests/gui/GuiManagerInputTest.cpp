// The GUI manager's input routing over real controls in a desktop, driven through its input
// handlers with the platform's event arguments: the hover and focus chains, mouse capture and
// clicks, keys and text through the focus chain, the wheel and the hover time.

#include "ControlTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "platform/input/InputEventArgs.h"
#include "platform/window/SdlDriver.h"
#include "platform/support/SdlTestSupport.h"
#include "platform/window/Timer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::EventLog;
using Lines = std::vector<std::string>;

// Sends input events into a GUI manager over a desktop with a window and a button nested in it,
// then compares the lines an event log wrote with the expected ones, so that receivers and their
// order are both checked. Time is a counter advanced by hand, which reaches the manager through a
// platform object. The fixture builds and attaches the tree before each test, and small helpers
// wrap the kinds of input. Clearing the log drops the lines of preparatory steps. Two tests build
// a second manager at scale 2 to tell device pixels from GUI units.
class ManualTicks final : public TickClock
{
public:
    std::uint64_t NowTicks() const override { return now; }
    std::uint64_t now = 1000;
};

// Gives the manager the hand-driven clock and a fixed double click time. The pauses of 100 and 600
// in the multi-click cases lie on either side of that 500.
class ManualPlatform final : public GuiPlatform
{
public:
    explicit ManualPlatform(const TickClock& clock) : m_clock(clock) {}
    std::uint32_t GetDoubleClickTime() const override { return 500; }
    const TickClock& GetFrameClock() const override { return m_clock; }

private:
    // Held by reference, so the clock has to outlive the platform.
    const TickClock& m_clock;
};

// The frame clock needs the SDL driver; its dummy video driver needs no display.
class GuiManagerInputTest : public Testing::SdlTest
{
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        SdlDriver::Initialize();
        // The platform is replaced just for the construction and put back at once, so the override
        // does not reach other tests. The fixture counts on the manager having taken up the
        // platform by then.
        GuiManager::SetPlatformForTesting(&platform);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        GuiManager::SetPlatformForTesting(nullptr);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
        // The window at 0..100 holds the button at 0..20.
        window = GC::New<ContainerControl>();
        Place(window, 100, 100);
        Element::AddChild(desktop, window);
        button = GC::New<Control>();
        Place(button, 20, 20);
        button->SetFlag(Element::AcceptsFocus, true);
        Element::AddChild(window, button);
        manager->AttachDesktop(desktop);
        // The desktop gets no listeners, so an event that bubbles up to it or is held by it adds
        // no line to the log.
        for (Control* control : {static_cast<Control*>(window), button})
        {
            log.Listen(control->MouseEnter(), "enter");
            log.Listen(control->MouseLeave(), "leave");
            log.Listen(control->Enter(), "focus");
            log.Listen(control->Leave(), "unfocus");
            log.Listen(control->MouseUp(), "up");
            log.Listen(control->Click(), "click");
            log.Listen(control->KeyDown(), "key");
            log.Listen(control->KeyUp(), "keyup");
            log.Listen(control->TextInput(), "text");
            log.Listen(control->MouseWheel(), "wheel");
            log.Listen(control->MouseHover(), "hover");
        }
        log.lines.clear();
    }

    // Laid out at the top left of its parent with the given size.
    static void Place(Element* element, float width, float height)
    {
        element->SetWidth(width);
        element->SetHeight(height);
    }
    // Takes device pixels, which equal GUI units at this fixture's scale of 1.
    void MoveTo(float x, float y)
    {
        MouseMotionEventArgs args(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(args);
    }
    void Press(float x, float y, std::uint8_t buttonIndex = 0)
    {
        MouseButtonEventArgs args(x, y, buttonIndex);
        manager->OnInputMouseDown(args);
    }
    void Release(float x, float y, std::uint8_t buttonIndex = 0)
    {
        MouseButtonEventArgs args(x, y, buttonIndex);
        manager->OnInputMouseUp(args);
    }
    // Sends no text: a test that wants a character as well has to call Type, because text arrives
    // as an event of its own.
    void Key(std::int32_t key, bool down)
    {
        KeyEventArgs args(key, 0, 0);
        if (down)
            manager->OnInputKeyDown(args);
        else
            manager->OnInputKeyUp(args);
    }
    void Type(char16_t character)
    {
        TextInputEventArgs args(character);
        manager->OnInputTextInput(args);
    }
    // The counter moves before the manager advances its frame clock, so that the advance sees the
    // new time. Nothing is polled here; a test waiting for the hover event calls PollEvents
    // itself.
    void Pass(std::uint32_t milliseconds)
    {
        ticks.now += milliseconds;
        manager->AdvanceFrameClock();
    }
    // Builds the line expected in the log: the name given to Listen, a blank and the element's id,
    // which tells the window's events from the button's.
    std::string Of(const std::string& name, const Element* element) const
    {
        return name + " " + std::to_string(element->GetId());
    }

    // Declared before the platform, which binds a reference to it when it is constructed.
    ManualTicks ticks;
    ManualPlatform platform{ticks};
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    ContainerControl* window = nullptr;
    Control* button = nullptr;
    EventLog log;
};

TEST_F(GuiManagerInputTest, HoverChainEntersOutermostFirstAndLeavesInnermostFirst)
{
    MoveTo(10, 10);
    EXPECT_EQ(manager->GetHoveredElement(), button);
    EXPECT_EQ(log.lines, (Lines{Of("enter", window), Of("enter", button)}));
    log.lines.clear();
    // The pointer stays within the same element, so neither chain changes and nothing is raised.
    MoveTo(11, 10);
    EXPECT_TRUE(log.lines.empty());
    // This point is outside the button's 20 by 20 but inside the window's 100 by 100. The window
    // is in the old and the new chain, so it gets no leave.
    MoveTo(50, 50);
    EXPECT_EQ(log.lines, (Lines{Of("leave", button)}));
    log.lines.clear();
    MoveTo(300, 300);
    EXPECT_EQ(log.lines, (Lines{Of("leave", window)}));
    EXPECT_EQ(manager->GetHoveredElement(), desktop);
    EXPECT_EQ(manager->GetWheelTarget(), desktop);
}

TEST_F(GuiManagerInputTest, HoverFollowsATreeChangeOnlyWhenInvalidated)
{
    MoveTo(10, 10);
    // With the button shrunk to 5 by 5, the resting pointer at 10, 10 is over the window only.
    // UpdateChains by itself still keeps the button as hovered; the lookup is repeated once
    // InvalidateHover has been called.
    Place(button, 5, 5);
    log.lines.clear();
    manager->UpdateChains();
    EXPECT_EQ(manager->GetHoveredElement(), button);
    manager->InvalidateHover();
    manager->UpdateChains();
    EXPECT_EQ(manager->GetHoveredElement(), window);
    EXPECT_EQ(log.lines, (Lines{Of("leave", button)}));
}

TEST_F(GuiManagerInputTest, FocusChainLeavesInnermostFirstAndEntersOutermostFirst)
{
    MoveTo(10, 10);
    log.lines.clear();
    Press(10, 10);
    EXPECT_EQ(manager->GetFocusedElement(), button);
    // Each the only child of its parent, the window and the button had the focus already.
    EXPECT_TRUE(log.lines.empty());
    log.lines.clear();
    // Without an active child the focus chain ends at the desktop, so both elements below it lose
    // the focus.
    desktop->SetActiveChild(nullptr);
    manager->InvalidateFocus();
    manager->UpdateChains();
    EXPECT_EQ(log.lines, (Lines{Of("unfocus", button), Of("unfocus", window)}));
    EXPECT_EQ(manager->GetFocusedElement(), desktop);
    log.lines.clear();
    // Activating the window is enough to bring the focus back to the button, since the window's
    // own active child was not touched.
    desktop->SetActiveChild(window);
    manager->InvalidateFocus();
    manager->UpdateChains();
    EXPECT_EQ(log.lines, (Lines{Of("focus", window), Of("focus", button)}));
}

TEST_F(GuiManagerInputTest, QuickSecondClicksInsideTheRectangleAreMultiClicks)
{
    struct Case
    {
        float dx;
        float dy;
        std::uint32_t pause;
        bool multiClicks;
        const char* expected;
    };
    // The second click may be 2 away from the first but not 3, on either axis. A pause of 600
    // exceeds the double click time of 500, and without the MultiClicks flag even a quick click on
    // the same spot stays a plain one.
    const Case cases[] = {
        {2, 0, 100, true, "multi 2"}, {3, 0, 100, true, "click"}, {-2, -2, 100, true, "multi 2"},
        {0, 3, 100, true, "click"},   {0, 0, 600, true, "click"}, {0, 0, 100, false, "click"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected + std::string(" ") + std::to_string(c.dx) + "," + std::to_string(c.dy));
        button->SetFlag(Element::MultiClicks, c.multiClicks);
        auto* probe = log.Listen(button->MultiClick(), "multi", true);
        Pass(1000);
        Press(10, 10);
        Release(10, 10);
        Pass(c.pause);
        // Moving before the log is cleared keeps lines caused by the move out of the count below.
        MoveTo(10 + c.dx, 10 + c.dy);
        log.lines.clear();
        Press(10 + c.dx, 10 + c.dy);
        Release(10 + c.dx, 10 + c.dy);
        // A release gives the up line and then one more: a multi-click replaces the click and does
        // not come on top of it.
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], Of("up", button));
        EXPECT_EQ(log.lines[1], Of(c.expected == std::string("click") ? "click" : "multi", button));
        // Each pass subscribes a new probe, so the old one is removed first; left in place it
        // could add lines to the two expected ones.
        button->MultiClick().Unsubscribe<&Testing::EventProbe<MouseClickEventArgs>::Record>(probe);
        // Far away and later, so the next case starts afresh.
        Pass(1000);
    }
}

TEST_F(GuiManagerInputTest, MultiClickCarriesTheClickCount)
{
    button->SetFlag(Element::MultiClicks, true);
    std::vector<int> counts;
    // Collects the click count of each MultiClick. The list refers to the test's local vector,
    // which therefore has to live as long as events are raised.
    struct Counter : public virtual GCObject
    {
        explicit Counter(std::vector<int>& counts) : counts(counts) {}
        void Record(MouseClickEventArgs& args)
        {
            counts.push_back(args.GetClicks());
            args.MarkHandled();
        }
        std::vector<int>& counts;
    };
    auto* counter = GC::New<Counter>(counts);
    button->MultiClick().Subscribe<&Counter::Record>(counter);
    MoveTo(10, 10);
    for (int i = 0; i < 3; ++i)
    {
        Press(10, 10);
        Release(10, 10);
        Pass(100);
    }
    // Three clicks 100 apart give two entries: the first is raised as a plain click, the following
    // ones carry 2 and 3.
    EXPECT_EQ(counts, (std::vector<int>{2, 3}));
}

TEST_F(GuiManagerInputTest, ReleaseOutsideThePressedElementIsNoClick)
{
    MoveTo(10, 10);
    Press(10, 10);
    // Added after the press, so the log shows only moves made while the button holds the mouse.
    auto* moves = log.Listen(button->MouseMove(), "move");
    (void)moves;
    log.lines.clear();
    MoveTo(300, 300);
    // The holder follows the pointer outside it.
    EXPECT_EQ(log.lines, (Lines{Of("leave", button), Of("leave", window), Of("move", button)}));
    log.lines.clear();
    // The button still gets the release because it holds the mouse, but with the pointer outside
    // it no click follows.
    Release(300, 300);
    EXPECT_EQ(log.lines, (Lines{Of("up", button)}));
}

TEST_F(GuiManagerInputTest, ASecondPressOfAHeldButtonIsIgnored)
{
    auto* downs = log.Listen(button->MouseDown(), "down");
    (void)downs;
    MoveTo(10, 10);
    log.lines.clear();
    Press(10, 10);
    // No release came in between, so the mouse button still counts as held.
    Press(10, 10);
    EXPECT_EQ(log.lines, (Lines{Of("down", button)}));
}

TEST_F(GuiManagerInputTest, KeysGoThroughTheFocusChainAndUpToTheirHolder)
{
    MoveTo(10, 10);
    Press(10, 10);
    Release(10, 10);
    log.lines.clear();
    Key('a', true);
    EXPECT_TRUE(manager->IsKeyDown('a'));
    // Unhandled, the key bubbles to the desktop, which holds it.
    EXPECT_EQ(log.lines, (Lines{Of("key", button), Of("key", window)}));
    log.lines.clear();
    Key('a', true);
    EXPECT_TRUE(log.lines.empty()) << "an unhandled key does not repeat";
    // The release goes to the desktop as holder of the key, where nothing listens. Releasing 'b',
    // which was never pressed, adds no line either, so only the text shows up below.
    Key('a', false);
    EXPECT_FALSE(manager->IsKeyDown('a'));
    Key('b', false);
    Type(u'x');
    EXPECT_EQ(log.lines, (Lines{Of("text", button), Of("text", window)}));
}

TEST_F(GuiManagerInputTest, KeyHandledByItsHolderGoesUpToIt)
{
    MoveTo(10, 10);
    Press(10, 10);
    // This second listener on the window marks the key as handled, which makes the window its
    // holder. The key up then goes straight to the window and passes the button by.
    log.Listen(window->KeyDown(), "claim", true);
    log.lines.clear();
    Key('a', true);
    Key('a', false);
    EXPECT_EQ(log.lines,
              (Lines{Of("key", button), Of("key", window), Of("claim", window), Of("keyup", window)}));
}

TEST_F(GuiManagerInputTest, OutermostPreviewStartsTheBubbleAndRepeatsGoToAHolderThatAsked)
{
    struct Claimer : public virtual GCObject
    {
        void Claim(KeyPressEventArgs& args)
        {
            args.MarkHandled();
            // Asks for repeats as well as claiming the key. That is why further presses without a
            // release reach the window here, while the unhandled key in the test above is not
            // repeated.
            args.SetFlag(true);
        }
    };
    auto* claimer = GC::New<Claimer>();
    window->PreviewKeyDown().Subscribe<&Claimer::Claim>(claimer);
    button->PreviewKeyDown().Subscribe<&Claimer::Claim>(claimer);
    window->KeyDown().Subscribe<&Claimer::Claim>(claimer);
    MoveTo(10, 10);
    log.lines.clear();
    Key('a', true);
    // The window's preview claimed the key, so the button never sees it.
    EXPECT_EQ(log.lines, (Lines{Of("key", window)}));
    Key('a', true);
    Key('a', true);
    // The log was not cleared after the first press, so these three lines are that press and its
    // two repeats. The repeats go directly to the window as holder.
    EXPECT_EQ(log.lines, (Lines{Of("key", window), Of("key", window), Of("key", window)}));
    Key('a', false);
    EXPECT_EQ(log.lines.back(), Of("keyup", window));
}

TEST_F(GuiManagerInputTest, GlobalKeyDownClaimKeepsTheKeyFromElements)
{
    struct Claimer : public virtual GCObject
    {
        void Claim(KeyPressEventArgs& args) { args.MarkHandled(); }
    };
    auto* claimer = GC::New<Claimer>();
    manager->GlobalKeyDown.Subscribe<&Claimer::Claim>(claimer);
    MoveTo(10, 10);
    Press(10, 10);
    log.lines.clear();
    Key('a', true);
    EXPECT_TRUE(log.lines.empty());
    // A key claimed globally is not recorded as held, unlike the Escape that ends a drag.
    EXPECT_FALSE(manager->IsKeyDown('a'));
}

TEST_F(GuiManagerInputTest, WhileWaitingOnlyWaitCursorElementsGetKeysButTextFlows)
{
    MoveTo(10, 10);
    Press(10, 10);
    Release(10, 10);
    manager->BeginWait();
    log.lines.clear();
    Key('a', true);
    Key('a', false);
    Type(u'x');
    MouseWheelEventArgs wheel(10, 10, 1);
    manager->OnInputMouseWheel(wheel);
    EXPECT_EQ(log.lines, (Lines{Of("text", button), Of("text", window)}));
    // The button is now allowed input during the wait, and its key and wheel events still bubble
    // to the window, although the window itself counts as blocked. So the element where the event
    // starts decides, not each one on the way up.
    button->SetFlag(Element::WaitCursorOk, true);
    log.lines.clear();
    Key('a', true);
    manager->OnInputMouseWheel(wheel);
    EXPECT_EQ(log.lines,
              (Lines{Of("key", button), Of("key", window), Of("wheel", button), Of("wheel", window)}));
    EXPECT_TRUE(manager->IsBlockedByWait(window));
    EXPECT_FALSE(manager->IsBlockedByWait(button));
}

TEST_F(GuiManagerInputTest, HoverIsRaisedOnceAfterTheHoverTime)
{
    MoveTo(10, 10);
    log.lines.clear();
    Pass(400);
    manager->PollEvents();
    EXPECT_TRUE(log.lines.empty());
    Pass(100);
    // A move to the same position does not restart the hover time: 400 + 100 still add up to
    // enough. The second poll shows that the event is not raised again while the pointer rests.
    MoveTo(10, 10);
    manager->PollEvents();
    manager->PollEvents();
    EXPECT_EQ(log.lines, (Lines{Of("hover", button), Of("hover", window)}));
    log.lines.clear();
    // Moving by a single pixel starts the time afresh, and 499 is just short of it.
    MoveTo(11, 10);
    Pass(499);
    manager->PollEvents();
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GuiManagerInputTest, PositionsArriveInDevicePixels)
{
    GuiManager::SetPlatformForTesting(&platform);
    // At scale 2 the 1280 by 960 window is a screen of 640 by 480 units, which the desktop fills.
    GuiManager* scaled = GC::New<GuiManager>(RectI{0, 1280, 0, 960}, 2.0f);
    GuiManager::SetPlatformForTesting(nullptr);
    Desktop* scaledDesktop = GC::New<Desktop>(scaled);
    scaledDesktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
    Control* control = GC::New<Control>();
    Place(control, 20, 20);
    Element::AddChild(scaledDesktop, control);
    scaled->AttachDesktop(scaledDesktop);
    // 20 pixels are 10 units, well inside the 20 unit control. Taken as units, the same numbers
    // would lie on its far corner.
    MouseMotionEventArgs motion(20, 20, 0, 4, 4);
    scaled->OnInputMouseMove(motion);
    EXPECT_EQ(scaled->GetHoveredElement(), control);
    EXPECT_FLOAT_EQ(scaled->GetMousePosition().x, 10.0f);
}

TEST_F(GuiManagerInputTest, APressDropsTheDraggedObjectInsteadOfPressing)
{
    log.Listen(button->MouseDown(), "down");
    log.Listen(button->DragDrop(), "dropped");
    log.Listen(window->DragDrop(), "taken", true);
    MoveTo(10, 10);
    // An object set with false is dropped by the next press; the test of dropping on release
    // passes true.
    manager->SetDragObject(GC::New<Testing::SilentDragObject>(), false);
    EXPECT_TRUE(manager->IsDragging());
    log.lines.clear();
    Press(10, 10);
    EXPECT_FALSE(manager->IsDragging());
    // The drop bubbles like other events: the button does not claim it, so the window gets its
    // turn. No "down" line appears, because the press was used up by the drop.
    EXPECT_EQ(log.lines, (Lines{Of("dropped", button), Of("taken", window)}));
    log.lines.clear();
    Release(10, 10);
    EXPECT_TRUE(log.lines.empty()) << "the press held no element";
}

TEST_F(GuiManagerInputTest, EscapeEndsADragAndReachesNoElement)
{
    MoveTo(10, 10);
    manager->SetDragObject(GC::New<Testing::SilentDragObject>(), true);
    log.lines.clear();
    Key(27, true);
    EXPECT_FALSE(manager->IsDragging());
    EXPECT_TRUE(log.lines.empty());
    // The manager keeps the key as held even though no element saw it.
    EXPECT_TRUE(manager->IsKeyDown(27));
}

TEST_F(GuiManagerInputTest, DropOnReleaseDropsOntoTheHoveredChain)
{
    log.Listen(button->DragDrop(), "dropped", true);
    MoveTo(10, 10);
    Press(10, 10);
    // Set after the press, so the button already holds the mouse. It gets its usual up and click
    // first, and the drop comes last.
    manager->SetDragObject(GC::New<Testing::SilentDragObject>(), true);
    log.lines.clear();
    Release(10, 10);
    EXPECT_FALSE(manager->IsDragging());
    EXPECT_EQ(log.lines, (Lines{Of("up", button), Of("click", button), Of("dropped", button)}));
}

TEST_F(GuiManagerInputTest, InputResetReleasesKeysAndButtonsWhereThePointerIs)
{
    GuiManager::SetPlatformForTesting(&platform);
    GuiManager* scaled = GC::New<GuiManager>(RectI{0, 1280, 0, 960}, 2.0f);
    GuiManager::SetPlatformForTesting(nullptr);
    Desktop* scaledDesktop = GC::New<Desktop>(scaled);
    scaledDesktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
    Control* control = GC::New<Control>();
    Place(control, 20, 20);
    control->SetFlag(Element::AcceptsFocus, true);
    Element::AddChild(scaledDesktop, control);
    scaled->AttachDesktop(scaledDesktop);
    struct Releases : public virtual GCObject
    {
        void Record(MouseButtonEventArgs& args) { positions.push_back(PointF{args.GetX(), args.GetY()}); }
        std::vector<PointF> positions;
    };
    auto* releases = GC::New<Releases>();
    control->MouseUp().Subscribe<&Releases::Record>(releases);
    // The control claims the key and so becomes its holder; that is how the key up caused by the
    // reset finds its way to it.
    log.Listen(control->KeyDown(), "key", true);
    log.Listen(control->KeyUp(), "keyup");
    MouseMotionEventArgs motion(20, 24, 0, 0, 0);
    scaled->OnInputMouseMove(motion);
    MouseButtonEventArgs press(20, 24, 0);
    scaled->OnInputMouseDown(press);
    KeyEventArgs key('q', 0, 0);
    scaled->OnInputKeyDown(key);
    EventArgs reset;
    scaled->OnInputReset(reset);
    EXPECT_FALSE(scaled->IsKeyDown('q'));
    EXPECT_EQ(log.lines, (Lines{Of("key", control), Of("keyup", control)}));
    ASSERT_EQ(releases->positions.size(), 1u);
    // The reset reports the pointer in GUI units, 20 / 2 = 10 and 24 / 2 = 12. Converting the
    // remembered position a second time would give 5 and 6.
    EXPECT_FLOAT_EQ(releases->positions[0].x, 10.0f);
    EXPECT_FLOAT_EQ(releases->positions[0].y, 12.0f);
    releases->positions.clear();
    // Nothing is held after the first reset, so a second one raises no further release.
    scaled->OnInputReset(reset);
    EXPECT_TRUE(releases->positions.empty());
}

} // namespace
} // namespace Corvanth
