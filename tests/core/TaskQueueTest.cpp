/*
 * Checks TaskQueue in its two forms: without workers, where the test drains the queue through
 * RunPending, and with worker threads that run tasks beside the test. Tasks and queues are
 * collected objects, so several tests also follow them through collections and the pauses these
 * need. CollectOnExit is declared after the locals that the tasks capture by reference; it is
 * therefore destroyed first, while those locals still exist.
 */
#include "core/TaskQueue.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "support/Patience.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class TaskQueueTest : public Testing::CollectingTest
{
};

// Wraps one callback for the run and an optional one for destruction, so a test can tell a task
// that ran from one that was dropped.
class FunctionTask : public Task
{
public:
    explicit FunctionTask(std::function<void()> run, std::function<void()> onDestroyed = {})
        : m_run(std::move(run)), m_onDestroyed(std::move(onDestroyed))
    {
    }

    void Run() override { m_run(); }

protected:
    ~FunctionTask() override
    {
        // Calling an empty std::function throws, and an exception leaving a destructor ends the
        // process.
        if (m_onDestroyed)
            m_onDestroyed();
    }

private:
    std::function<void()> m_run;
    std::function<void()> m_onDestroyed;
};

Task* MakeTask(std::function<void()> run, std::function<void()> onDestroyed = {})
{
    return GC::New<FunctionTask>(std::move(run), std::move(onDestroyed));
}

template <typename Predicate>
bool WaitFor(Predicate predicate)
{
    // The second callable is empty because the awaited progress happens on other threads and needs
    // no help from this one.
    return Testing::PollUntil(predicate, [] {});
}

TEST_F(TaskQueueTest, NextFrameTasksRunOneDrainLaterAndPostsFromTheDrainRunInIt)
{
    TaskQueue* mainQueue = GC::New<TaskQueue>(0, false);
    TaskQueue* nextFrame = GC::New<TaskQueue>(0, false);
    std::vector<int> ran;
    // The drain each task ran in, as the queue counts them.
    std::vector<std::uint64_t> drains;
    Testing::CollectOnExit collectOnExit;
    EXPECT_EQ(mainQueue->GetDrainCount(), 0u);
    // Posted first but run last: the task has to pass through the main queue before it runs.
    nextFrame->Post(MakeTask(
        [&]
        {
            ran.push_back(3);
            drains.push_back(mainQueue->GetDrainCount());
        }));
    mainQueue->Post(MakeTask(
        [&]
        {
            ran.push_back(1);
            drains.push_back(mainQueue->GetDrainCount());
            // Posted while the queue is draining, this task still runs in the same drain and
            // records the count 1.
            mainQueue->Post(MakeTask(
                [&]
                {
                    ran.push_back(2);
                    drains.push_back(mainQueue->GetDrainCount());
                }));
        }));
    // Runs the main queue's own tasks and then moves the tasks of nextFrame into it, which leaves
    // nextFrame empty and the main queue filled for the second drain. The count goes up before the
    // tasks run, so they record 1, 1 and 2.
    mainQueue->RunPending(nextFrame);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(nextFrame->IsEmpty());
    EXPECT_FALSE(mainQueue->IsEmpty());
    mainQueue->RunPending(nextFrame);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drains, (std::vector<std::uint64_t>{1, 1, 2}));
    EXPECT_TRUE(mainQueue->IsEmpty());
}

TEST_F(TaskQueueTest, PostingNullFailsAndLeavesTheQueueAlone)
{
    TaskQueue* queue = GC::New<TaskQueue>(0, false);
    EXPECT_THROW(queue->Post(nullptr), NullPointerException);
    EXPECT_TRUE(queue->IsEmpty());
}

TEST_F(TaskQueueTest, PoolShapeFollowsTheHardwareThreadCount)
{
    struct Case
    {
        unsigned reported;
        unsigned workers;
        bool lowPriority;
    };
    // std::thread::hardware_concurrency may return 0 when the number is unknown; the pool then
    // still gets one worker.
    for (const Case& test : {Case{0, 1, false}, Case{1, 1, false}, Case{4, 4, true}})
    {
        TaskQueue::PoolShape shape = TaskQueue::ChoosePoolShape(test.reported);
        EXPECT_EQ(shape.workers, test.workers) << test.reported;
        EXPECT_EQ(shape.lowPriority, test.lowPriority) << test.reported;
    }
    TaskQueue::PoolShape shape = TaskQueue::ChoosePoolShape(std::thread::hardware_concurrency());
    EXPECT_EQ(TaskQueue::GetBackgroundPool()->GetWorkerCount(), shape.workers);
    EXPECT_EQ(TaskQueue::GetBackgroundPool()->HasLowPriorityWorkers(), shape.lowPriority);
    EXPECT_EQ(TaskQueue::GetWorker()->GetWorkerCount(), 1u);
    EXPECT_EQ(TaskQueue::GetMainThreadQueue()->GetWorkerCount(), 0u);
}

TEST_F(TaskQueueTest, SingleWorkerRunsTasksInOrder)
{
    TaskQueue* queue = GC::New<TaskQueue>(1, false);
    std::mutex lock;
    std::vector<int> ran;
    Testing::CollectOnExit collectOnExit;
    // The index is captured by value, since the loop changes the variable while earlier tasks may
    // still be waiting.
    for (int index = 0; index < 50; ++index)
        queue->Post(MakeTask(
            [&, index]
            {
                std::lock_guard guard(lock);
                ran.push_back(index);
            }));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::lock_guard guard(lock);
            return ran.size() == 50;
        }));
    // Read without the lock: the wait saw all 50 entries under it, and no task is left to write.
    for (int index = 0; index < 50; ++index)
        EXPECT_EQ(ran[index], index);
    CollectWithRoots();
}

TEST_F(TaskQueueTest, CollectionWaitsForTheRunningTaskAndKeepsQueuedTasks)
{
    TaskQueue* queue = GC::New<TaskQueue>(2, false);
    TaskQueue* unattended = GC::New<TaskQueue>(0, false);
    bool queuedDestroyed = false;
    // A plain bool is enough here, because the unattended queue has no workers and its task runs
    // on this thread in RunPending. The two flags below are shared with a worker and must be
    // atomic.
    bool queuedRan = false;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    Testing::CollectOnExit collectOnExit;
    unattended->Post(MakeTask([&] { queuedRan = true; }, [&] { queuedDestroyed = true; }));

    // Idle workers are woken and pause.
    CollectWithRoots(queue, unattended);
    // The test keeps no pointer to the task, so its survival shows that the queue itself keeps it
    // reachable.
    EXPECT_FALSE(queuedDestroyed);

    queue->Post(MakeTask(
        [&]
        {
            started = true;
            while (!release.load())
                std::this_thread::yield();
        }));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    // A request that waited would never return: the worker spins until release is set, and this
    // thread sets it further down.
    GC::RequestPauseNoWait();
    // Gives a pause that wrongly ignores the running task time to take effect before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(GC::IsWorldStopped()) << "a worker inside a task is not at a safe point";
    release = true;
    ASSERT_TRUE(WaitFor([] { return GC::IsWorldStopped(); }));
    CollectWithRoots(queue, unattended);

    unattended->RunPending();
    EXPECT_TRUE(queuedRan);
    CollectWithRoots();
}

TEST_F(TaskQueueTest, DestroyedQueueDropsItsTasksAndStopsItsWorkers)
{
    CollectWithRoots();
    int managedBefore = GC::GetManagedThreadCount();
    TaskQueue* withWorkers = GC::New<TaskQueue>(2, true);
    // The workers already count as managed threads when New returns, so no wait is needed here.
    EXPECT_EQ(GC::GetManagedThreadCount(), managedBefore + 2);
    TaskQueue* unattended = GC::New<TaskQueue>(0, false);
    bool ran = false;
    bool destroyed = false;
    Testing::CollectOnExit collectOnExit;
    unattended->Post(MakeTask([&] { ran = true; }, [&] { destroyed = true; }));
    (void)withWorkers;
    // No roots are named, so both queues are unreachable. The queued task is destroyed with its
    // queue and is not run.
    CollectWithRoots();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(ran);
    // Polled because the workers end on their own threads, possibly after the collection has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return GC::GetManagedThreadCount() == managedBefore; }));
}

TEST_F(TaskQueueTest, FailureOnAWorkerIsRaisedOnTheMainThreadAndTheWorkerCarriesOn)
{
    TaskQueue* mainQueue = TaskQueue::GetMainThreadQueue();
    // The main thread's queue is shared by the whole process; draining it first makes sure that an
    // entry seen later comes from this test.
    mainQueue->RunPending();
    TaskQueue* queue = GC::New<TaskQueue>(1, false);
    int managed = GC::GetManagedThreadCount();
    std::atomic<bool> ran{false};
    Testing::CollectOnExit collectOnExit;
    queue->Post(MakeTask([] { throw RuntimeException("decoding failed"); }));
    // The worker hands the exception over as an entry in the main queue, and draining that queue
    // raises it here.
    ASSERT_TRUE(WaitFor([&] { return !mainQueue->IsEmpty(); }));
    try
    {
        mainQueue->RunPending();
        FAIL() << "the failure was not raised on the main thread";
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(), "decoding failed");
    }
    // A worker ended by the exception would lower this count.
    EXPECT_EQ(GC::GetManagedThreadCount(), managed);

    queue->Post(MakeTask([&] { ran = true; }));
    EXPECT_TRUE(WaitFor([&] { return ran.load(); }));
    CollectWithRoots(queue); // the worker still takes part in the pause
    CollectWithRoots();
}

} // namespace
} // namespace Corvanth
