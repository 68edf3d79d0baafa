/*
 * Tests reference-counted objects whose weak record outlives them and can be locked into a strong
 * reference while they live. A frame counts its own destruction in an atomic that belongs to the
 * test, so each test can tell that it was deleted once and when. The last test repeats the final
 * release against locks on other threads.
 */
#include "core/WeakRefCounted.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Corvanth;

namespace
{

class Frame : public WeakRefCounted
{
public:
    explicit Frame(std::atomic<int>* deletions) : m_deletions(deletions) {}
    ~Frame() override { m_deletions->fetch_add(1); }

    int value = 7;

private:
    std::atomic<int>* m_deletions;
};

TEST(WeakRefCountedTest, RecordIsSharedAndLocksOnlyWhileTheResourceLives)
{
    std::atomic<int> deletions = 0;
    auto frame = MakeRef<Frame>(&deletions);
    auto record = frame->GetWeakRecord();
    EXPECT_EQ(record, frame->GetWeakRecord());

    auto strong = record->Lock<Frame>();
    ASSERT_TRUE(strong);
    EXPECT_EQ(strong->value, 7);
    // The two are frame and strong; the record adds no reference of its own.
    EXPECT_EQ(frame->GetRefCount(), 2);

    // The strong reference from Lock is now the last holder, so the frame lives until that one is
    // reset too.
    frame.Reset();
    EXPECT_TRUE(record->IsAlive());
    strong.Reset();
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_FALSE(record->IsAlive());
    EXPECT_FALSE(record->Lock<Frame>());
}

TEST(RefCountedTest, TryAddRefRefusesAnObjectWithoutHolder)
{
    std::atomic<int> deletions = 0;
    auto* unheld = new Frame(&deletions);
    // A new object has a count of zero, and TryAddRef refuses to raise it from there.
    EXPECT_FALSE(unheld->TryAddRef());
    RefPtr<Frame> held(unheld);
    EXPECT_TRUE(held->TryAddRef());
    EXPECT_EQ(held->GetRefCount(), 2);
    // Gives back the reference taken by hand with TryAddRef, leaving held as the last holder.
    held->Release();
}

// Holders lock on other threads while the owner drops the last reference: none may see a resource
// that is already being destroyed, and it is destroyed exactly once.
TEST(WeakRefCountedTest, LockRacingTheLastReleaseNeverRevives)
{
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<int> deletions = 0;
        auto frame = MakeRef<Frame>(&deletions);
        auto record = frame->GetWeakRecord();
        // Holds the threads back until all are created, so that their locks overlap with the
        // release below.
        std::atomic<bool> start = false;
        std::vector<std::thread> holders;
        for (int i = 0; i < 3; ++i)
            holders.emplace_back(
                [&]
                {
                    while (!start.load())
                        std::this_thread::yield();
                    for (int n = 0; n < 50; ++n)
                    {
                        // The lock lasts for one pass, so the last reference may be dropped on a
                        // holder thread instead of the owner's.
                        auto strong = record->Lock<Frame>();
                        EXPECT_TRUE(!strong || strong->value == 7);
                    }
                });
        start.store(true);
        frame.Reset();
        for (auto& holder : holders)
            holder.join();
        // Read after the joins, when no thread can still hold a strong reference.
        EXPECT_EQ(deletions.load(), 1);
        EXPECT_FALSE(record->Lock<Frame>());
    }
}

} // namespace
