// The fader of quick-access zones: the weights of the items fading in and out, step by step in
// 32-bit floats, the wait flag, immediate changes and when it counts as animating.

#include "gui/controls/ItemFader.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "gui/QuickAccessItem.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// An item without a picture. The tests need it only as an identity to look up in the fader.
class PlainItem final : public QuickAccessItem
{
public:
    using QuickAccessItem::QuickAccessItem;
    Image* GetImage() override { return nullptr; }
    std::size_t GetSize() const override { return sizeof(PlainItem); }
};

class ItemFaderTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 200, 0, 100}, 1.0f);
        fader = GC::New<ItemFader>();
        oldItem = GC::New<PlainItem>(manager);
        newItem = GC::New<PlainItem>(manager);
    }

    // Weights run from 0 to 1, so -1 tells an item that has left the list from one still listed at
    // 0.
    float WeightOf(const QuickAccessItem* item)
    {
        for (std::size_t i = 0; i < fader->GetCount(); ++i)
            if (fader->GetItem(i) == item)
                return fader->GetEntry(i).weight;
        return -1.0f; // not listed
    }

    GuiManager* manager = nullptr;
    ItemFader* fader = nullptr;
    QuickAccessItem* oldItem = nullptr;
    QuickAccessItem* newItem = nullptr;
};

TEST_F(ItemFaderTest, QuarterSecondStepsCrossFadeAndDropTheOldItemAtZero)
{
    fader->SetDuration(0.5f);
    fader->SetCurrent(oldItem, true);
    // Without the immediate flag the new item joins at weight 0, behind the old one in the list.
    fader->SetCurrent(newItem, false);
    EXPECT_EQ(WeightOf(newItem), 0.0f);
    EXPECT_EQ(WeightOf(oldItem), 1.0f);
    EXPECT_EQ(fader->GetCurrent(), newItem);
    EXPECT_EQ(fader->GetItem(1), newItem);

    // A step moves each weight by elapsed time over duration, here 0.25 / 0.5 = 0.5. These values
    // are exact in floats, so plain equality holds.
    fader->Advance(0.25f);
    EXPECT_EQ(WeightOf(newItem), 0.5f);
    EXPECT_EQ(WeightOf(oldItem), 0.5f);
    fader->Advance(0.25f);
    EXPECT_EQ(WeightOf(newItem), 1.0f);
    // The old item leaves the list in the same step that brings it to 0.
    EXPECT_EQ(WeightOf(oldItem), -1.0f);
    EXPECT_EQ(fader->GetCount(), 1u);
    EXPECT_FALSE(fader->IsAnimating());
}

TEST_F(ItemFaderTest, TenthSecondStepsLeaveARemainderForASixthStep)
{
    fader->SetDuration(0.5f);
    fader->SetCurrent(oldItem, true);
    fader->SetCurrent(newItem, false);
    // Each step is about 0.2, which floats cannot hold exactly. After five steps the old item
    // keeps a remainder just above 0 and stays listed, and the sixth step removes it.
    for (int step = 1; step <= 5; ++step)
        fader->Advance(0.1f);
    EXPECT_EQ(WeightOf(newItem), 1.0f);
    EXPECT_GT(WeightOf(oldItem), 0.0f);
    EXPECT_LT(WeightOf(oldItem), 1e-6f);
    fader->Advance(0.1f);
    EXPECT_EQ(WeightOf(oldItem), -1.0f);
}

TEST_F(ItemFaderTest, AFadingItemMadeCurrentAgainRisesFromWhereItWas)
{
    fader->SetDuration(1.0f);
    fader->SetCurrent(oldItem, true);
    fader->SetCurrent(newItem, false);
    fader->Advance(0.25f);
    fader->SetCurrent(oldItem, false);
    // Being made current moves the entry to the end of the list but keeps its weight of 1 - 0.25 =
    // 0.75. The next step of 0.125 then raises it, while the other item falls from 0.25.
    EXPECT_EQ(fader->GetItem(1), oldItem);
    EXPECT_EQ(WeightOf(oldItem), 0.75f);
    fader->Advance(0.125f);
    EXPECT_EQ(WeightOf(oldItem), 0.875f);
    EXPECT_EQ(WeightOf(newItem), 0.125f);
}

TEST_F(ItemFaderTest, WithTheWaitFlagTheOldItemHoldsUntilTheNewOneIsIn)
{
    fader->SetDuration(0.5f);
    fader->SetWait(true);
    fader->SetCurrent(oldItem, true);
    fader->SetCurrent(newItem, false);
    fader->Advance(0.25f);
    EXPECT_EQ(WeightOf(oldItem), 1.0f);
    fader->Advance(0.25f);
    EXPECT_EQ(WeightOf(newItem), 1.0f);
    // The new item reaches 1 in this step, but the old one does not begin to fall until the
    // following step.
    EXPECT_EQ(WeightOf(oldItem), 1.0f);
    fader->Advance(0.25f);
    EXPECT_EQ(WeightOf(oldItem), 0.5f);
}

TEST_F(ItemFaderTest, ImmediateAndZeroDurationChangesAndTheAnimatingRule)
{
    // None, immediately: every entry goes at the next step.
    fader->SetDuration(0.5f);
    fader->SetCurrent(oldItem, false);
    fader->SetCurrent(newItem, false);
    // With no current item the entries stay listed until time advances. The tiny step after it
    // would move a normal fade by just 0.02, yet both go at once.
    fader->SetCurrent(nullptr, true);
    EXPECT_EQ(fader->GetCount(), 2u);
    EXPECT_TRUE(fader->IsAnimating());
    fader->Advance(0.01f);
    EXPECT_EQ(fader->GetCount(), 0u);
    EXPECT_FALSE(fader->IsAnimating());

    // One entry at 0.95 is still short of a smooth step of 1.
    fader->SetCurrent(newItem, false);
    // 0.475 of 0.5 seconds gives the weight 0.95.
    fader->Advance(0.475f);
    EXPECT_FLOAT_EQ(WeightOf(newItem), 0.95f);
    EXPECT_TRUE(fader->IsAnimating());

    // A duration of 0 moves every weight all the way at the next step.
    fader->SetDuration(0.0f);
    // Even a thousandth of a second completes the change, so a duration of 0 must not be used as a
    // divisor.
    fader->SetCurrent(oldItem, false);
    fader->Advance(0.001f);
    EXPECT_EQ(WeightOf(oldItem), 1.0f);
    EXPECT_EQ(WeightOf(newItem), -1.0f);
}

TEST_F(ItemFaderTest, BadDurationsAndIndexesChangeNothing)
{
    fader->SetDuration(0.5f);
    ExpectThrowText<std::out_of_range>([&] { fader->SetDuration(-1.0f); }, "delay: Must be non-negative.");
    // The refused value did not replace the earlier one.
    EXPECT_EQ(fader->GetDuration(), 0.5f);
    fader->SetCurrent(oldItem, true);
    // With one entry in the list, 1 is the first index past its end.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { fader->GetEntry(1); }, "index: Value out of range.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { fader->GetItem(5); }, "index: Value out of range.");
}

} // namespace
} // namespace Corvanth
