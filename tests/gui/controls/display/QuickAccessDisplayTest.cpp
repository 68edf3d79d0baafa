// Quick-access zones and sources in a real window: where items are drawn, the cross-fade driven
// by the manager's frame event, what the zone does when its item discards itself or changes,
// and the presses and moves that pick an item up or use it.

#include "ControlsDisplayTest.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/QuickAccessItem.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/GameQuickAccessItem.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/ItemFader.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/QuickAccessZone.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

// A white square that counts how often it is asked for its picture and used.
class SquareItem : public QuickAccessItem, public GameQuickAccessItem
{
public:
    // Both bases refer to this one object: the zone draws it as a QuickAccessItem, while a mouse
    // press uses it through Use.
    explicit SquareItem(GuiManager* manager) : QuickAccessItem(manager) {}

    // The count shows whether a control asked again or kept the picture from an earlier paint,
    // which a look at the pixels could not tell.
    Image* GetImage() override
    {
        ++imageRequests;
        return GetManager()->GetImage("Gui/Art/Test/White.png");
    }
    void Use() override { ++uses; }
    // Hands out the public Changed member, so raising Changed from a test reaches whatever
    // subscribed through this getter.
    Event<QuickAccessItem, EventArgs>& GetChangedEvent() override { return Changed; }
    std::size_t GetSize() const override { return sizeof(SquareItem); }
    // The base traces its own members first; Changed belongs to this class, so the collector
    // learns of it only here.
    void Trace() override
    {
        QuickAccessItem::Trace();
        GC::TraceMember(Changed);
    }

    Event<QuickAccessItem, EventArgs> Changed;
    int imageRequests = 0;
    int uses = 0;
};

// Writes each event of a target it hears, and takes the ones it is told to.
class TargetProbe final : public GCObject
{
public:
    // Refusing means marking the event handled. The flag is written in both cases, so a probe that
    // does not refuse leaves it false.
    void OnDropping(ItemDroppingEventArgs& args)
    {
        log.push_back("ItemDropping");
        args.SetHandled(refuse);
    }
    void OnDropped() { log.push_back("ItemDropped"); }
    void OnActivating(HandledEventArgs& args)
    {
        log.push_back("ItemActivating");
        args.SetHandled(refuse);
    }
    // Only logs and leaves the drop event unhandled, so a handled flag seen afterwards was set by
    // the target itself.
    void OnDragDrop() { log.push_back("DragDrop"); }
    void OnMouseDown() { log.push_back("MouseDown"); }
    std::string_view GetTypeName() const override { return "target probe"; }
    std::size_t GetSize() const override { return sizeof(TargetProbe); }

    std::vector<std::string> log;
    bool refuse = false;
};

// Counts how often ItemChanged is raised; its handler takes no arguments because the tests need
// only the number.
class ChangeCounter final : public GCObject
{
public:
    void OnChanged() { ++changes; }
    std::string_view GetTypeName() const override { return "change counter"; }
    std::size_t GetSize() const override { return sizeof(ChangeCounter); }
    int changes = 0;
};

// The zone is 100 by 50 but draws its item in a 32 by 32 rectangle moved 4 units right, so the
// visual area and the zone's own area can be told apart by pixel.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <QuickAccessZone Key="Zone" X="10" Y="10" Width="100" Height="50" VisualWidth="32" VisualHeight="32"
                   VisualOffsetX="4" />
  <QuickAccessSource Key="Source" X="150" Y="10" Width="40" Height="40" />
  <QuickAccessTarget Key="Target" X="200" Y="10" Width="40" Height="40" />
</Gui>
)";

class QuickAccessDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    QuickAccessDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    // The base must run first, since it provides the desktop and manager used below. The lookups
    // go by Key, and the tests that depend on them check for null before use.
    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        WriteImage("Gui/Art/Test/White.png", 32, 32, Rgba(255, 255, 255));
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        zone = Find<QuickAccessZone>(keys, "Zone");
        source = Find<QuickAccessSource>(keys, "Source");
        target = Find<QuickAccessTarget>(keys, "Target");
        first = GC::New<SquareItem>(manager);
        second = GC::New<SquareItem>(manager);
    }

    // Raises the manager's frame event by hand with the elapsed seconds as second argument, so
    // fades advance by exactly the given time and not by a real clock.
    void Frame(float seconds) { manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds)); }

    ElementKeyMap keys;
    QuickAccessZone* zone = nullptr;
    QuickAccessSource* source = nullptr;
    QuickAccessTarget* target = nullptr;
    SquareItem* first = nullptr;
    SquareItem* second = nullptr;
};

TEST_F(QuickAccessDisplayTest, AVisualRectangleFixesWhereTheItemIsDrawn)
{
    ASSERT_TRUE(zone && source);
    EXPECT_EQ(zone->GetTypeName(), "QuickAccessZone");
    EXPECT_EQ(source->GetTypeName(), "QuickAccessSource");
    // With true the item is there at full strength at once; the paint that follows without any
    // frame event expects pure white.
    zone->SetItem(first, true);
    PaintFrame();
    // (4, 36, 0, 32) of the zone at (10, 10).
    EXPECT_EQ(At(14, 10), Rgba(255, 255, 255));
    // The last pixel of the square: 10 + 4 + 32 - 1 = 45 across and 10 + 32 - 1 = 41 down.
    EXPECT_EQ(At(45, 41), Rgba(255, 255, 255));
    // One pixel outside the left, right and bottom edges. All three points lie within the zone
    // itself, so the item is not stretched to the zone's size.
    EXPECT_EQ(At(13, 20), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(46, 20), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(20, 42), ControlsDisplayTest::kBackground);
    DumpFrame(*window);

    // A negative visual size is rejected while the layout loads, not later when something is
    // painted.
    data.WriteFile("Gui/Forms/Bad/Layout.xml",
                   "<Gui><QuickAccessZone VisualWidth=\"-1\" VisualHeight=\"32\" /></Gui>");
    EXPECT_THROW(Element::FromFile("Gui/Forms/Bad/Layout.xml", desktop), BadImageFormatException);
}

TEST_F(QuickAccessDisplayTest, ANewItemFadesInOnFramesAndTheFramesStopWithTheFade)
{
    // The sample style's fade takes a quarter of a second.
    EXPECT_EQ(zone->GetFader()->GetDuration(), 0.25f);
    auto* counter = GC::New<ChangeCounter>();
    zone->ItemChanged.Subscribe<&ChangeCounter::OnChanged>(counter);
    zone->SetItem(first, true);
    EXPECT_EQ(counter->changes, 1);
    zone->SetItem(first, true); // already current
    EXPECT_EQ(counter->changes, 1);
    Frame(0.01f);
    EXPECT_FALSE(zone->IsRunning());

    // Without the second argument the change is a cross-fade. ItemChanged is raised as the fade
    // starts, not when it ends.
    zone->SetItem(second);
    EXPECT_EQ(counter->changes, 2);
    EXPECT_TRUE(zone->IsRunning());
    // Half of the 0.25 second fade: 0.125 / 0.25 = 0.5 for the new item and 1 - 0.5 = 0.5 for the
    // old one. These values are exact in binary, so the weights can be compared for equality.
    Frame(0.125f);
    ItemFader* fader = zone->GetFader();
    ASSERT_EQ(fader->GetCount(), 2u);
    EXPECT_EQ(fader->GetEntry(0).weight, 0.5f);
    EXPECT_EQ(fader->GetEntry(1).weight, 0.5f);
    PaintFrame();
    // The lowest byte is the red channel. The bounds are wide because the test only asks for a
    // blend, neither nearly black nor full white.
    const std::uint32_t half = At(20, 20) & 0xFFu;
    EXPECT_GT(half, 20u);
    EXPECT_LT(half, 250u);
    // The second half completes the 0.25 seconds: the old entry is dropped, one remains, and the
    // zone stops running.
    Frame(0.125f);
    EXPECT_EQ(fader->GetCount(), 1u);
    EXPECT_EQ(zone->GetItem(), second);
    EXPECT_FALSE(zone->IsRunning());
}

TEST_F(QuickAccessDisplayTest, ADiscardedItemFadesOutAndAChangedOneIsRedrawn)
{
    zone->SetItem(first, true);
    PaintFrame();
    EXPECT_EQ(first->imageRequests, 1);
    // A second paint of an unchanged item must reuse the picture, so the count stays at 1.
    PaintFrame();
    EXPECT_EQ(first->imageRequests, 1);
    EventArgs args;
    // Changed makes the next paint fetch the picture again; the item itself stays in the zone.
    first->Changed.Raise(first, args);
    PaintFrame();
    EXPECT_EQ(first->imageRequests, 2);

    // An item that is no longer current discards itself unheard.
    zone->SetItem(second, true);
    first->Notify(args);
    EXPECT_EQ(zone->GetItem(), second);
    // For the current item, Notify empties the zone at once, while the fade still has to run to
    // take the picture away.
    second->Notify(args);
    EXPECT_EQ(zone->GetItem(), nullptr);
    EXPECT_TRUE(zone->IsRunning());
}

TEST_F(QuickAccessDisplayTest, ASourcePicksUpOnReleaseDragsAfterFourUnitsAndUsesOnTheRightButton)
{
    // A right click on an empty source is handled and does nothing.
    MouseButtonEventArgs right(5, 5, 2);
    // The handlers are called directly with made-up arguments, so no hit test or routing by the
    // manager is involved.
    source->OnMouseDown(right);
    EXPECT_TRUE(right.IsHandled());
    EXPECT_EQ(manager->GetDragObject(), nullptr);

    source->SetItem(first, true);
    // The same arguments are sent again, already marked handled by the first press; the source
    // still uses its item.
    source->OnMouseDown(right);
    EXPECT_EQ(first->uses, 1);

    // A press, 3 units and a release: picked up.
    MouseButtonEventArgs press(10, 10, 0);
    source->OnMouseDown(press);
    EXPECT_TRUE(press.IsHandled());
    // The pointer moves from (10, 10) to (13, 10). Three units are below the four that start a
    // drag, so the press stays a possible click.
    MouseMotionEventArgs small(13, 10, 1, 3, 0);
    source->OnMouseMove(small);
    EXPECT_EQ(manager->GetDragObject(), nullptr);
    MouseButtonEventArgs release(13, 10, 0);
    source->OnMouseUp(release);
    auto* picked = dynamic_cast<ItemDragObject*>(manager->GetDragObject());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetPayload(), first);
    EXPECT_EQ(picked->GetCursorName(), "Drag and Drop");
    // Picking up does not empty the source: the drag object's payload and the source refer to the
    // same item.
    EXPECT_EQ(source->GetItem(), first);
    // Clears the drag so that the second half starts with nothing held.
    manager->SetDragObject(nullptr, false);

    // A press and 4 units: a held drag at once; the release is then no pick-up of its own.
    source->OnMouseDown(press);
    // From (10, 10) to (10, 14) is exactly four units, so the threshold itself already counts as a
    // drag.
    MouseMotionEventArgs far(10, 14, 1, 0, 4);
    source->OnMouseMove(far);
    auto* held = dynamic_cast<ItemDragObject*>(manager->GetDragObject());
    ASSERT_NE(held, nullptr);
    // Starting the drag ends the press, which is why the release below finds nothing to pick up.
    EXPECT_FALSE(source->IsPressed());
    MouseButtonEventArgs late(10, 14, 0);
    source->OnMouseUp(late);
    // Compared by pointer: the release must neither replace the drag object with a new one nor
    // drop it.
    EXPECT_EQ(manager->GetDragObject(), held);
    manager->SetDragObject(nullptr, false);
}

TEST_F(QuickAccessDisplayTest, ATargetPlacesDroppedItemsUnlessRefusedAndConsumesEveryDrop)
{
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetTypeName(), "QuickAccessTarget");
    auto* probe = GC::New<TargetProbe>();
    // All three handlers write to one log, so the comparisons check the order of the events as
    // well as their presence.
    target->ItemDropping.Subscribe<&TargetProbe::OnDropping>(probe);
    target->ItemDropped.Subscribe<&TargetProbe::OnDropped>(probe);
    target->DragDrop().Subscribe<&TargetProbe::OnDragDrop>(probe);

    probe->refuse = true;
    DragEventArgs refused(PointF{5, 5}, GC::New<ItemDragObject>(first));
    // The control's own DragDrop comes first, then ItemDropping. The refusal stops the placing and
    // ItemDropped, yet the drop still counts as handled.
    target->OnDragDrop(refused);
    EXPECT_TRUE(refused.IsHandled());
    EXPECT_EQ(target->GetItem(), nullptr);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"DragDrop", "ItemDropping"}));

    probe->log.clear();
    probe->refuse = false;
    DragEventArgs dropped(PointF{5, 5}, GC::New<ItemDragObject>(first));
    target->OnDragDrop(dropped);
    EXPECT_EQ(target->GetItem(), first);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"DragDrop", "ItemDropping", "ItemDropped"}));

    // Something else dragged: only the control's own event, and still consumed.
    probe->log.clear();
    DragEventArgs foreign(PointF{5, 5}, GC::New<Testing::SilentDragObject>());
    target->OnDragDrop(foreign);
    EXPECT_TRUE(foreign.IsHandled());
    EXPECT_EQ(probe->log, (std::vector<std::string>{"DragDrop"}));
    // The item placed by the previous drop is untouched.
    EXPECT_EQ(target->GetItem(), first);
}

TEST_F(QuickAccessDisplayTest, ATargetUsesItsItemOnTheFirstAndThirdButtonAndNeverDrags)
{
    auto* probe = GC::New<TargetProbe>();
    target->ItemActivating.Subscribe<&TargetProbe::OnActivating>(probe);
    target->MouseDown().Subscribe<&TargetProbe::OnMouseDown>(probe);
    // Empty: only the control's event.
    MouseButtonEventArgs empty(5, 5, 0);
    target->OnMouseDown(empty);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"MouseDown"}));

    target->SetItem(first, true);
    // One press on a filled target: the button, whether the probe refuses, and the log and number
    // of uses expected.
    struct Case
    {
        std::uint8_t button;
        bool refuse;
        std::vector<std::string> log;
        int uses;
    };
    // Buttons 0 and 2 offer the item for use, button 1 does not. The last row refuses in
    // ItemActivating, so the event is logged but the item is not used.
    const Case cases[] = {
        {0, false, {"MouseDown", "ItemActivating"}, 1},
        {2, false, {"MouseDown", "ItemActivating"}, 1},
        {1, false, {"MouseDown"}, 0},
        {0, true, {"MouseDown", "ItemActivating"}, 0},
    };
    for (const Case& c : cases)
    {
        // Cast to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.button));
        probe->log.clear();
        probe->refuse = c.refuse;
        first->uses = 0;
        MouseButtonEventArgs press(5, 5, c.button);
        target->OnMouseDown(press);
        EXPECT_EQ(probe->log, c.log);
        EXPECT_EQ(first->uses, c.uses);
        // Two log entries mean ItemActivating was raised. The press is then handled even if the
        // use was refused.
        EXPECT_EQ(press.IsHandled(), c.log.size() == 2);
    }

    // A press, a move of 20 units and a release, far beyond the four that make a source start a
    // drag, must leave the manager without a drag object.
    MouseButtonEventArgs press(5, 5, 0);
    target->OnMouseDown(press);
    MouseMotionEventArgs far(5, 25, 1, 0, 20);
    target->OnMouseMove(far);
    MouseButtonEventArgs release(5, 25, 0);
    target->OnMouseUp(release);
    EXPECT_EQ(manager->GetDragObject(), nullptr);
}

} // namespace
} // namespace Corvanth
