/*
 * Checks intrusive reference counting: the count lives in the object, and RefPtr or direct calls
 * raise and lower it. A new object reports -1 until its first holder, which sets the count to the
 * number of references taken; the last release deletes the object. The tests follow both the count
 * and the number of deletions, through copies, moves, adoption, batches and several threads.
 */
#include "core/RefCounted.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Corvanth;

namespace
{

// Counts its own destruction in an int owned by the test, which can still be read once the object
// is gone.
class Probe : public RefCounted
{
public:
    explicit Probe(int* deletions) : m_deletions(deletions) {}
    ~Probe() override { ++*m_deletions; }

private:
    int* m_deletions;
};

// Inheriting the counter virtually checks that pointer conversions still reach the same count.
class Base : public virtual RefCounted
{
};
class Derived : public Base
{
};

TEST(RefCountedTest, FirstHolderMakesCountOneAndLastReleaseDeletesOnce)
{
    int deletions = 0;
    auto* raw = new Probe(&deletions);
    EXPECT_EQ(raw->GetRefCount(), -1);
    RefPtr<Probe> first(raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    RefPtr<Probe> second(first);
    EXPECT_EQ(raw->GetRefCount(), 2);
    // Assigning the object already held must leave the count unchanged.
    second.Assign(raw);
    EXPECT_EQ(raw->GetRefCount(), 2);
    first.Reset();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(raw->GetRefCount(), 1);
    second.Reset();
    EXPECT_EQ(deletions, 1);
    // Resetting an empty pointer does nothing, so there is no second deletion.
    second.Reset();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, AdoptingPointerTakesOverTheCallersReference)
{
    int deletions = 0;
    auto* raw = new Probe(&deletions);
    RefPtr<Probe> first(raw);
    // Raises the count to 2 by hand; the adopting pointer takes over that reference without adding
    // one, and its end brings the count back to 1.
    ASSERT_TRUE(raw->TryAddRef());
    {
        RefPtr<Probe> adopted(raw, kAdoptReference);
        EXPECT_EQ(raw->GetRefCount(), 2);
    }
    EXPECT_EQ(raw->GetRefCount(), 1);
    first.Reset();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, BatchesOfReferencesCountAsMany)
{
    int deletions = 0;
    auto* raw = new Probe(&deletions);
    // A batch may be the first holder, like a single reference.
    raw->AddRefs(3);
    EXPECT_EQ(raw->GetRefCount(), 3);
    // Adopts one of the three references; releasing the other two leaves exactly the one this
    // pointer owns.
    RefPtr<Probe> handed(raw, kAdoptReference);
    raw->ReleaseRefs(2);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(raw->GetRefCount(), 1);
    raw->AddRefs(4);
    raw->ReleaseRefs(4);
    EXPECT_EQ(deletions, 0);
    handed.Reset();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, VirtualBaseAndMoveKeepCounts)
{
    RefPtr<Derived> a = MakeRef<Derived>();
    RefPtr<Base> b = a;
    EXPECT_EQ(a->GetRefCount(), 2);
    RefPtr<Derived> c = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(c->GetRefCount(), 2);
}

TEST(RefCountedTest, ConcurrentHoldersAndFirstReference)
{
    for (int round = 0; round < 50; ++round)
    {
        int deletions = 0;
        auto* raw = new Probe(&deletions);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // All threads race for the first reference too. Just one may turn -1 into 1 and the
            // rest must add to it, or the total would miss 4 x 1000 = 4000.
            threads.emplace_back(
                [raw]
                {
                    for (int i = 0; i < 1000; ++i)
                        raw->AddRef();
                });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(raw->GetRefCount(), 4000);
        for (int i = 0; i < 3999; ++i)
            raw->Release();
        EXPECT_EQ(deletions, 0);
        raw->Release();
        ASSERT_EQ(deletions, 1);
    }
}

} // namespace

// A resource whose constructor takes the key exists only under a reference.
class SelfHanding : public RefCounted
{
public:
    SelfHanding(HeapKey, int value) : m_value(value) {}
    // Needs an existing holder: on an object with no references, the returned pointer would be the
    // only one and its end would delete the object.
    RefPtr<SelfHanding> Self() { return RefPtr<SelfHanding>(this); }
    int GetValue() const { return m_value; }

private:
    int m_value;
};

TEST(RefCountedTest, HeapKeyResourcesAreBuiltOnlyByMakeRef)
{
    EXPECT_FALSE(std::is_default_constructible_v<HeapKey>);
    // Without a key the constructor cannot be called, which rules out building the object on the
    // stack.
    EXPECT_FALSE((std::is_constructible_v<SelfHanding, int>));
    RefPtr<SelfHanding> made = MakeRef<SelfHanding>(7);
    EXPECT_EQ(made->GetValue(), 7);
    {
        RefPtr<SelfHanding> self = made->Self();
        EXPECT_EQ(made->GetRefCount(), 2);
    }
    EXPECT_EQ(made->GetRefCount(), 1);
}
