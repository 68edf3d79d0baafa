/*
 * Tests shutting down the garbage collector, which runs a full collection and throws if anything
 * survives it. Objects, roots and queues are shared by the whole process, so each test ends with
 * an exit that succeeds and leaves nothing for the next. After a failed exit a second one
 * succeeds, because the root added by hand holds only for the first.
 */
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "core/WeakReference.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace Corvanth
{
namespace
{

class Holder : public virtual GCObject
{
public:
    void Trace() override { GC::AddRoot(held); }
    GCObject* held = nullptr;
};

// Turns the outcome of GC::Exit into a string: empty on success, otherwise the message of the
// exception.
std::string ExitFailure()
{
    try
    {
        GC::Exit();
    }
    catch (const RuntimeException& error)
    {
        return error.what();
    }
    return "";
}

TEST(GCExitTest, ExitDestroysEverythingUnrooted)
{
    GC::New<Holder>()->held = GC::New<Holder>();
    // Leaves a collection request pending, which the exit must also clear.
    GC::RequestPauseNoWait();
    EXPECT_EQ(ExitFailure(), "");
    EXPECT_EQ(GC::GetObjectCount(), 0u);
    EXPECT_FALSE(GC::IsCollectionRequested());
}

TEST(GCExitTest, ExitReportsSurvivingObjects)
{
    Holder* root = GC::New<Holder>();
    GC::AddRoot(root);
    EXPECT_EQ(ExitFailure(), "GC::Exit(): Full collect did not remove all objects.");
    EXPECT_EQ(GC::GetObjectCount(), 1u);
    EXPECT_EQ(GetLastErrorMessage(), "GC::Exit(): Full collect did not remove all objects.");
    EXPECT_EQ(ExitFailure(), "");
}

TEST(GCExitTest, ExitReportsSurvivingWeakReferencesFirst)
{
    Holder* root = GC::New<Holder>();
    // The root keeps a weak reference to itself, so both an object and a weak reference survive.
    // The message shows that weak references are checked first.
    root->held = GC::GetWeakReference(root);
    GC::AddRoot(root);
    EXPECT_EQ(ExitFailure(), "GC::Exit(): Full collect did not remove all weak references.");
    EXPECT_EQ(ExitFailure(), "");
    EXPECT_EQ(GC::GetWeakReferenceCount(), 0u);
}

class CountingTask final : public Task
{
public:
    explicit CountingTask(std::atomic<int>& runs) : m_runs(runs) {}
    void Run() override { ++m_runs; }

private:
    // Atomic because one task runs on the test's thread and the other on the worker's.
    std::atomic<int>& m_runs;
};

// A program may start the engine again after GC::Exit (the client does, for a second run): the
// process-wide queues that the exit destroyed are made anew on their next use.
TEST(GCExitTest, SharedQueuesAreMadeAnewAfterExit)
{
    std::atomic<int> runs = 0;
    // The second round is the real check, as it uses the queues after an exit has destroyed them.
    for (int round = 0; round < 2; ++round)
    {
        TaskQueue::GetMainThreadQueue()->Post(GC::New<CountingTask>(runs));
        // The main thread queue runs its tasks only when pumped like this; the worker queue needs
        // no such call.
        TaskQueue::GetMainThreadQueue()->RunPending(TaskQueue::GetNextFrameQueue());
        TaskQueue::GetWorker()->Post(GC::New<CountingTask>(runs));
        // Waits for the worker, giving up after 5000 sleeps of a millisecond. The total is 2 in
        // the first round and 4 in the second.
        for (int wait = 0; wait < 5000 && runs != 2 * round + 2; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(runs, 2 * round + 2) << "round " << round;
        EXPECT_EQ(TaskQueue::GetWorker()->GetWorkerCount(), 1u);
        EXPECT_EQ(ExitFailure(), "");
        EXPECT_EQ(GC::GetObjectCount(), 0u);
        EXPECT_EQ(GC::GetManagedThreadCount(), 0);
    }
}

} // namespace
} // namespace Corvanth
