// The cross-fading list of the hover panel and the tutorial overlay: the current item fades in,
// the others fade out and leave at 0, an item made current again keeps its fade and moves last,
// a delay of 0 switches at once, and the argument checks.

#include "game/view/draw/TransitionList.h"

#include "../../../core/CollectTestSupport.h"
#include "core/GC.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

// Items with one-letter names go through a list that logs its hooks, and the tests compare both
// the log and a snapshot of the fades. SetCurrent chooses the item, while the fades move in
// Advance. The log shows the order of events within a step, which the snapshot taken after it
// cannot.
class Item : public virtual GCObject
{
public:
    explicit Item(char name) : name(name) {}
    char name;
    std::string_view GetTypeName() const override { return "Item"; }
    std::size_t GetSize() const override { return sizeof(Item); }

protected:
    ~Item() override = default;
};

// Records the hooks in order.
class RecordingList : public TransitionList
{
public:
    // A sign and the item's name per hook: + for added, ~ for changed, - for removed. "+A~A" is
    // thus an item that was added and then faded a step.
    std::string log;

protected:
    ~RecordingList() override = default;
    void OnAdded(GCObject* item) override { Record('+', item); }
    void OnChanged(GCObject* item) override { Record('~', item); }
    void OnRemoved(GCObject* item) override { Record('-', item); }

private:
    // The hooks must pass an Item, since the result of the cast is used without a check. The tests
    // put no other class into the list.
    void Record(char what, GCObject* item)
    {
        log += what;
        log += dynamic_cast<Item*>(item)->name;
    }
};

using Fades = std::vector<std::pair<char, float>>;

// Pairs come in list order, so a comparison covers position as well as fade. Exact equality works
// because the fades used are quarters and halves, which a float holds exactly.
Fades FadesOf(const TransitionList& list)
{
    Fades fades;
    for (std::size_t index = 0; index < list.GetCount(); ++index)
        fades.emplace_back(dynamic_cast<Item*>(list.GetItem(index))->name, list.GetProgress(index));
    return fades;
}

class TransitionListTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        list = GC::New<RecordingList>();
        a = GC::New<Item>('A');
        b = GC::New<Item>('B');
    }
    // The fixture lets go of its objects first, so it holds no pointer to them while the base
    // class tears down.
    void TearDown() override
    {
        list = nullptr;
        a = b = nullptr;
        CollectingTest::TearDown();
    }

    RecordingList* list = nullptr;
    Item* a = nullptr;
    Item* b = nullptr;
};

TEST_F(TransitionListTest, ACrossFadeMovesBothAndTheOldItemLeavesAtZero)
{
    // With a delay of one second, seconds and fade amounts are the same number. A rises to 0.5,
    // then loses 0.25 while B gains 0.25.
    list->SetDelay(1.0f);
    list->SetCurrent(a);
    list->Advance(0.5f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 0.5f}}));
    list->SetCurrent(b);
    list->Advance(0.25f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 0.25f}, {'B', 0.25f}}));
    // A has 0.25 left and the step is 0.5, so it stops at 0 and is removed in the same step.
    list->Advance(0.5f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'B', 0.75f}})) << "A reached 0 and left";
    list->Advance(1.0f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'B', 1.0f}})) << "capped at 1";
    // The step that ends A logs "~A-A": the change is reported first, then the removal, and B's
    // change follows.
    EXPECT_EQ(list->log, "+A~A+B~A~B~A-A~B~B");
    list->Advance(1.0f);
    EXPECT_EQ(list->log, "+A~A+B~A~B~A-A~B~B") << "a full item does not change";
}

TEST_F(TransitionListTest, BackToTheOldItemBeforeItFadedKeepsItsFadeAndMovesItLast)
{
    list->SetDelay(1.0f);
    list->SetCurrent(a);
    list->Advance(1.0f);
    list->SetCurrent(b);
    list->Advance(0.25f);
    // At this point A has fallen from 1 to 0.75 and B has risen to 0.25. The call reorders the two
    // but moves neither fade.
    list->SetCurrent(a);
    EXPECT_EQ(FadesOf(*list), (Fades{{'B', 0.25f}, {'A', 0.75f}})) << "moved to the end, fade kept";
    EXPECT_EQ(list->GetCurrent(), a);
    list->Advance(0.25f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 1.0f}}));
    EXPECT_EQ(list->log, "+A~A+B~A~B~B-B~A") << "A was added once";
}

TEST_F(TransitionListTest, NullClearsTheCurrentItemAndEverythingFadesOut)
{
    list->SetDelay(0.5f);
    list->SetCurrent(a);
    list->Advance(0.5f);
    // Null adds no entry of its own. A keeps its full fade until the next step, and at a delay of
    // 0.5 a quarter of a second then takes half of it.
    list->SetCurrent(nullptr);
    EXPECT_EQ(list->GetCurrent(), nullptr);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 1.0f}}));
    list->Advance(0.25f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 0.5f}}));
    list->Advance(0.25f);
    EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(TransitionListTest, AnItemAddedAndReplacedBeforeAnyAdvanceLeavesUnseen)
{
    list->SetCurrent(a);
    list->SetCurrent(b);
    // A was replaced while still at 0, so it has nothing to fade and leaves without a change being
    // logged.
    list->Advance(0.1f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'B', 1.0f}})) << "delay 0: at once";
    EXPECT_EQ(list->log, "+A+B-A~B");
}

TEST_F(TransitionListTest, ADelayOfZeroSwitchesAtOnce)
{
    list->SetDelay(0.0f);
    list->SetCurrent(a);
    // No time passes and the delay is 0, so the full fade cannot come from dividing one by the
    // other.
    list->Advance(0.0f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'A', 1.0f}}));
    list->SetCurrent(b);
    list->Advance(0.0f);
    EXPECT_EQ(FadesOf(*list), (Fades{{'B', 1.0f}}));
}

TEST_F(TransitionListTest, ArgumentChecks)
{
    Testing::ExpectThrowText<std::out_of_range>([&] { list->SetDelay(-0.1f); },
                                                "delay: Must be non-negative.");
    // A new list starts at 0, and the refused value must not have been stored.
    EXPECT_EQ(list->GetDelay(), 0.0f) << "the old delay stays";
    list->SetCurrent(a);
    Testing::ExpectThrowText<std::exception>([&] { list->GetItem(1); }, "index: Value out of range.");
    Testing::ExpectThrowText<std::exception>([&] { list->GetProgress(1); }, "index: Value out of range.");
}

TEST_F(TransitionListTest, TheListKeepsItsItemsAlive)
{
    list->SetCurrent(a);
    list->SetCurrent(b);
    // Once the fixture lets go, the list is the single root of the collection. A is no longer
    // current but has not left, because no step has run, so it must survive too.
    a = b = nullptr;
    Testing::CollectWithRoots(list);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(dynamic_cast<Item*>(list->GetItem(0))->name, 'A');
    EXPECT_EQ(dynamic_cast<Item*>(list->GetCurrent())->name, 'B');
}

} // namespace
} // namespace Corvanth
