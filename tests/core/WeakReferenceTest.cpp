/*
 * Tests weak references to collected objects and the registry that finds the shared reference of a
 * target. Each test allocates nodes, runs a collection with chosen roots, and checks what expired
 * and how many registry entries remain. Roots count only for the collection they are passed to, so
 * a closing collection without roots clears what the test made. Entry counts are compared with the
 * count at the start of the test.
 */
#include "core/WeakReference.h"

#include "CollectTestSupport.h"
#include "core/GC.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class WeakReferenceTest : public Testing::CollectingTest
{
};
using Testing::Node;

TEST_F(WeakReferenceTest, OneSharedReferencePerTargetClearedWhenTheTargetDies)
{
    Node* target = GC::New<Node>();
    WeakReference* weak = GC::GetWeakReference(target);
    EXPECT_EQ(GC::GetWeakReference(target), weak);
    EXPECT_EQ(weak->Get(), target);
    EXPECT_FALSE(weak->IsExpired());

    Node* holder = GC::New<Node>();
    // The holder lists the weak reference but not its target, so the collection destroys the
    // target and keeps the reference, which can then be asked safely whether it expired.
    holder->children = {weak};
    CollectWithRoots(holder);
    EXPECT_TRUE(weak->IsExpired());
    EXPECT_EQ(weak->Get(), nullptr);
    EXPECT_EQ(weak->GetMarkState(), 1) << "the holder keeps the weak reference itself";
    CollectWithRoots();
}

TEST_F(WeakReferenceTest, TheCollectorDoesNotFollowWeakReferences)
{
    bool destroyed = false;
    Node* target = GC::New<Node>([&](Node*) { destroyed = true; });
    WeakReference* weak = GC::GetWeakReference(target);
    // The weak reference is the only root. If the collector traced through it, the target would
    // survive and the flag would stay false.
    CollectWithRoots(weak);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(weak->IsExpired());
    CollectWithRoots();
}

TEST_F(WeakReferenceTest, UntracedReferenceIsCollectedWithItsMapEntry)
{
    std::size_t before = GC::GetWeakReferenceCount();
    Node* target = GC::New<Node>();
    GC::GetWeakReference(target);
    EXPECT_EQ(GC::GetWeakReferenceCount(), before + 1);
    // Here the target is rooted and its weak reference is not: a living target does not keep the
    // reference alive, and the registry entry goes with it.
    CollectWithRoots(target);
    EXPECT_EQ(GC::GetWeakReferenceCount(), before);
    // A new reference is made once the old one is gone.
    WeakReference* again = GC::GetWeakReference(target);
    EXPECT_EQ(again->Get(), target);
    CollectWithRoots();
    EXPECT_EQ(GC::GetWeakReferenceCount(), before);
}

TEST_F(WeakReferenceTest, SetTargetWithTheSameTargetKeepsOneEntryAndNullTargetsAreNotShared)
{
    std::size_t before = GC::GetWeakReferenceCount();
    Node* target = GC::New<Node>();
    WeakReference* weak = GC::GetWeakReference(target);
    weak->SetTarget(target);
    EXPECT_EQ(GC::GetWeakReferenceCount(), before + 1);
    Node* other = GC::New<Node>();
    // Changing the target moves the entry instead of adding one. A lookup of other now finds this
    // reference, and a lookup of the old target makes a new one.
    weak->SetTarget(other);
    EXPECT_EQ(GC::GetWeakReferenceCount(), before + 1);
    EXPECT_EQ(GC::GetWeakReference(other), weak);
    EXPECT_NE(GC::GetWeakReference(target), weak);

    // A null target has nothing to share by, so each call returns a separate reference that is
    // expired from the start.
    WeakReference* empty = GC::GetWeakReference(nullptr);
    EXPECT_TRUE(empty->IsExpired());
    EXPECT_NE(GC::GetWeakReference(nullptr), empty);
    CollectWithRoots();
    EXPECT_EQ(GC::GetWeakReferenceCount(), before);
}

// Enough targets for the registry to grow several times and for removals to land between
// others of the same probe run: every survivor keeps its references, in the order taken.
TEST_F(WeakReferenceTest, ManyTargetsKeepTheirReferencesWhileOthersDieAroundThem)
{
    constexpr int kTargets = 3000;
    std::size_t before = GC::GetWeakReferenceCount();
    Node* holder = GC::New<Node>();
    std::vector<Node*> targets;
    std::vector<WeakReference*> shared;
    std::vector<WeakReference*> second;
    for (int index = 0; index < kTargets; ++index)
    {
        targets.push_back(GC::New<Node>());
        shared.push_back(GC::GetWeakReference(targets.back()));
        // Made directly instead of through the lookup, so the target has two entries, 6000 in all.
        // The lookup must go on returning the one registered first.
        second.push_back(GC::New<WeakReference>(targets.back()));
        holder->children.push_back(shared.back());
        holder->children.push_back(second.back());
        // The holder keeps both weak references of every target, but the target itself only when
        // its index is not a multiple of three. The others die in the collection, while their
        // references stay readable.
        if (index % 3 != 0)
            holder->children.push_back(targets.back());
    }
    EXPECT_EQ(GC::GetWeakReferenceCount(), before + 2 * kTargets);
    CollectWithRoots(holder);
    for (int index = 0; index < kTargets; ++index)
    {
        SCOPED_TRACE(index);
        if (index % 3 == 0)
        {
            ASSERT_TRUE(shared[index]->IsExpired());
            ASSERT_TRUE(second[index]->IsExpired());
            continue;
        }
        ASSERT_EQ(shared[index]->Get(), targets[index]);
        ASSERT_EQ(second[index]->Get(), targets[index]);
        ASSERT_EQ(GC::GetWeakReference(targets[index]), shared[index]);
    }
    // Indexes 0, 3, 6 and so on die: (3000 + 2) / 3 = 1000 targets, rounded up. The 2000 survivors
    // keep two entries each, so 4000 remain.
    EXPECT_EQ(GC::GetWeakReferenceCount(), before + 2 * (kTargets - (kTargets + 2) / 3));
    // The first reference let go of its target: the second is the one shared now.
    shared[1]->SetTarget(nullptr);
    EXPECT_EQ(GC::GetWeakReference(targets[1]), second[1]);
    CollectWithRoots();
    EXPECT_EQ(GC::GetWeakReferenceCount(), before);
}

} // namespace
} // namespace Corvanth
