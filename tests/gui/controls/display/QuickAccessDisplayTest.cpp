// Quick-access zones and sources in a real window: where items are drawn, the cross-fade driven
// by the manager's frame event, what the zone does when its item discards itself or changes,
// and the presses and moves that pick an item up or use it.

#include "ControlsDisplayTest.h"
#include "gui/Element.h"
#include "gui/QuickAccessItem.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/GameQuickAccessItem.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/ItemFader.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessZone.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

// A white square that counts how often it is asked for its picture and used.
class SquareItem : public QuickAccessItem, public GameQuickAccessItem
{
public:
    explicit SquareItem(GuiManager* manager) : QuickAccessItem(manager) {}

    Image* GetImage() override
    {
        ++imageRequests;
        return GetManager()->GetImage("Gui/Art/Test/White.png");
    }
    void Use() override { ++uses; }
    Event<QuickAccessItem, EventArgs>& GetChangedEvent() override { return Changed; }
    std::size_t GetSize() const override { return sizeof(SquareItem); }
    void Trace() override
    {
        QuickAccessItem::Trace();
        GC::TraceMember(Changed);
    }

    Event<QuickAccessItem, EventArgs> Changed;
    int imageRequests = 0;
    int uses = 0;
};

class ChangeCounter final : public GCObject
{
public:
    void OnChanged() { ++changes; }
    std::string_view GetTypeName() const override { return "change counter"; }
    std::size_t GetSize() const override { return sizeof(ChangeCounter); }
    int changes = 0;
};

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <QuickAccessZone Key="Zone" X="10" Y="10" Width="100" Height="50" VisualWidth="32" VisualHeight="32"
                   VisualOffsetX="4" />
  <QuickAccessSource Key="Source" X="150" Y="10" Width="40" Height="40" />
</Gui>
)";

class QuickAccessDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    QuickAccessDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        WriteImage("Gui/Art/Test/White.png", 32, 32, Rgba(255, 255, 255));
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
        zone = Find<QuickAccessZone>(keys, "Zone");
        source = Find<QuickAccessSource>(keys, "Source");
        first = GC::New<SquareItem>(manager);
        second = GC::New<SquareItem>(manager);
    }

    void Frame(float seconds) { manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds)); }

    ElementKeyMap keys;
    QuickAccessZone* zone = nullptr;
    QuickAccessSource* source = nullptr;
    SquareItem* first = nullptr;
    SquareItem* second = nullptr;
};

TEST_F(QuickAccessDisplayTest, AVisualRectangleFixesWhereTheItemIsDrawn)
{
    ASSERT_TRUE(zone && source);
    EXPECT_EQ(zone->GetTypeName(), "QuickAccessZone");
    EXPECT_EQ(source->GetTypeName(), "QuickAccessSource");
    zone->SetItem(first, true);
    PaintFrame();
    // (4, 36, 0, 32) of the zone at (10, 10).
    EXPECT_EQ(At(14, 10), Rgba(255, 255, 255));
    EXPECT_EQ(At(45, 41), Rgba(255, 255, 255));
    EXPECT_EQ(At(13, 20), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(46, 20), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(20, 42), ControlsDisplayTest::kBackground);
    DumpFrame(*window);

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

    zone->SetItem(second);
    EXPECT_EQ(counter->changes, 2);
    EXPECT_TRUE(zone->IsRunning());
    Frame(0.125f);
    ItemFader* fader = zone->GetFader();
    ASSERT_EQ(fader->GetCount(), 2u);
    EXPECT_EQ(fader->GetEntry(0).weight, 0.5f);
    EXPECT_EQ(fader->GetEntry(1).weight, 0.5f);
    PaintFrame();
    const std::uint32_t half = At(20, 20) & 0xFFu;
    EXPECT_GT(half, 20u);
    EXPECT_LT(half, 250u);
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
    PaintFrame();
    EXPECT_EQ(first->imageRequests, 1);
    EventArgs args;
    first->Changed.Raise(first, args);
    PaintFrame();
    EXPECT_EQ(first->imageRequests, 2);

    // An item that is no longer current discards itself unheard.
    zone->SetItem(second, true);
    first->Notify(args);
    EXPECT_EQ(zone->GetItem(), second);
    second->Notify(args);
    EXPECT_EQ(zone->GetItem(), nullptr);
    EXPECT_TRUE(zone->IsRunning());
}

TEST_F(QuickAccessDisplayTest, ASourcePicksUpOnReleaseDragsAfterFourUnitsAndUsesOnTheRightButton)
{
    // A right click on an empty source is handled and does nothing.
    MouseButtonEventArgs right(5, 5, 2);
    source->OnMouseDown(right);
    EXPECT_TRUE(right.IsHandled());
    EXPECT_EQ(manager->GetDragObject(), nullptr);

    source->SetItem(first, true);
    source->OnMouseDown(right);
    EXPECT_EQ(first->uses, 1);

    // A press, 3 units and a release: picked up.
    MouseButtonEventArgs press(10, 10, 0);
    source->OnMouseDown(press);
    EXPECT_TRUE(press.IsHandled());
    MouseMotionEventArgs small(13, 10, 1, 3, 0);
    source->OnMouseMove(small);
    EXPECT_EQ(manager->GetDragObject(), nullptr);
    MouseButtonEventArgs release(13, 10, 0);
    source->OnMouseUp(release);
    auto* picked = dynamic_cast<ItemDragObject*>(manager->GetDragObject());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetPayload(), first);
    EXPECT_EQ(picked->GetCursorName(), "Drag and Drop");
    EXPECT_EQ(source->GetItem(), first);
    manager->SetDragObject(nullptr, false);

    // A press and 4 units: a held drag at once; the release is then no pick-up of its own.
    source->OnMouseDown(press);
    MouseMotionEventArgs far(10, 14, 1, 0, 4);
    source->OnMouseMove(far);
    auto* held = dynamic_cast<ItemDragObject*>(manager->GetDragObject());
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(source->IsPressed());
    MouseButtonEventArgs late(10, 14, 0);
    source->OnMouseUp(late);
    EXPECT_EQ(manager->GetDragObject(), held);
    manager->SetDragObject(nullptr, false);
}

} // namespace
} // namespace Corvanth
