#pragma once
// A first-in, first-out list of tasks with zero or more worker threads. Workers are managed
// threads of the collector: they pause at safe points between tasks while a collection runs.
// Any thread may post; a queue without workers is drained by whoever calls RunPending.

#include "core/GCObject.h"
#include "core/Task.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Corvanth
{

class TaskQueue : public virtual GCObject
{
public:
    struct PoolShape
    {
        unsigned workers;
        bool lowPriority;
    };

    TaskQueue(unsigned workerCount, bool lowPriority);

    // A null task throws NullPointerException.
    void Post(Task* task);
    bool IsEmpty() const;
    // Runs this queue's tasks on the calling thread (also those posted meanwhile), then moves the
    // second queue's tasks here without running them.
    void RunPending(TaskQueue* secondQueue = nullptr);
    // How many drains of this queue have begun: a task that comes back to this queue can tell
    // whether it runs in the same drain as its earlier step.
    std::uint64_t GetDrainCount() const;
    std::size_t GetWorkerCount() const;
    bool HasLowPriorityWorkers() const;

    void Trace() override;
    void PauseThreads() override;
    std::size_t GetSize() const override { return sizeof(TaskQueue); }

    static TaskQueue* GetBackgroundPool();
    static TaskQueue* GetWorker();
    static TaskQueue* GetMainThreadQueue();
    static TaskQueue* GetNextFrameQueue();
    // Creates the missing process-wide queues and passes all four to GC::AddRoot.
    static void AddSharedQueuesAsRoots();
    // One worker per reported hardware thread (one when it reports none), below normal
    // priority when there is more than one.
    static PoolShape ChoosePoolShape(unsigned hardwareThreads);

protected:
    // Stops the workers: each finishes its current task and ends by itself; queued tasks are
    // dropped.
    ~TaskQueue() override;

private:
    struct Worker;
    struct SharedState final : Traceable
    {
        mutable std::mutex lock;
        std::condition_variable wake;
        std::deque<Task*> tasks;
        std::uint64_t drains = 0;
        std::vector<std::shared_ptr<Worker>> workers;

        void Trace() override;
    };
    struct Worker
    {
        Worker(bool lowPriority, std::shared_ptr<SharedState> state);

        bool lowPriority;
        bool stop = false;
        std::shared_ptr<SharedState> state;
    };

    void StartThreads(unsigned count, bool lowPriority);
    static void WorkerMain(std::shared_ptr<Worker> worker);

    std::shared_ptr<SharedState> m_state;
};

} // namespace Corvanth
