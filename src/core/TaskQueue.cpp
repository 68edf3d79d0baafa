/*
 * Runs tasks first in, first out, either on detached worker threads or on the thread that calls
 * RunPending. The deque, the worker list and the stop flags live in a SharedState that the queue
 * and each worker hold together, under one lock, so a worker can outlast its queue. That lock is
 * released around Task::Run and around the collector's safe point. A failure in a worker travels
 * as a new task to the main thread queue. Four process-wide queues are created on first use under
 * a separate lock.
 */
#include "core/TaskQueue.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/system/CrashGuard.h"

#include <exception>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Corvanth
{

namespace
{

constexpr int kBelowNormalNice = 5;

void LowerThreadPriority()
{
    // Linux applies a nice value to the single thread named by its id. Failing to lower the
    // priority changes nothing that matters.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBelowNormalNice);
}

// Hands a worker's failure to the main thread, where the drain raises it again on the path that
// reports crashes.
class WorkerFailureTask final : public Task
{
public:
    explicit WorkerFailureTask(std::exception_ptr failure) : m_failure(std::move(failure)) {}

    // Throws out of RunPending when the main thread queue is drained.
    void Run() override { std::rethrow_exception(m_failure); }

private:
    std::exception_ptr m_failure;
};

// The process-wide queues. A slot is emptied when its queue is destroyed (GC::Exit destroys
// them all), so the next use after that makes a new queue instead of reaching a freed one.
std::mutex g_sharedLock;
TaskQueue* g_backgroundPool = nullptr;
TaskQueue* g_worker = nullptr;
TaskQueue* g_mainThreadQueue = nullptr;
TaskQueue* g_nextFrameQueue = nullptr;

// The worker count and priority matter only on the call that fills the slot; an existing queue is
// returned as it is.
TaskQueue* GetShared(TaskQueue*& slot, unsigned workers, bool lowPriority)
{
    std::lock_guard guard(g_sharedLock);
    if (slot == nullptr)
        slot = GC::New<TaskQueue>(workers, lowPriority);
    return slot;
}

// Compares addresses, so destroying a queue that is not one of the four changes nothing.
void ForgetShared(const TaskQueue* queue)
{
    std::lock_guard guard(g_sharedLock);
    for (TaskQueue** slot : {&g_backgroundPool, &g_worker, &g_mainThreadQueue, &g_nextFrameQueue})
        if (*slot == queue)
            *slot = nullptr;
}

} // namespace

// Runs on the thread that starts the worker, so the registration is in place before the new thread
// exists. UnregisterThread at the end of WorkerMain, or in the catch block of StartThreads,
// balances it.
TaskQueue::Worker::Worker(bool lowPriority, std::shared_ptr<SharedState> state)
    : lowPriority(lowPriority), state(std::move(state))
{
    GC::RegisterThread();
}

void TaskQueue::SharedState::Trace()
{
    std::lock_guard guard(lock);
    for (Task* task : tasks)
        GC::AddRoot(task);
}

TaskQueue::TaskQueue(unsigned workerCount, bool lowPriority) : m_state(std::make_shared<SharedState>())
{
    GC::RegisterThreadManager(this);
    StartThreads(workerCount, lowPriority);
}

// Does not wait for the workers. Each holds its own reference to the shared state, so a worker
// still inside a task can lock it and leave after the queue is gone.
TaskQueue::~TaskQueue()
{
    ForgetShared(this);
    {
        std::lock_guard guard(m_state->lock);
        for (auto& worker : m_state->workers)
            worker->stop = true;
    }
    m_state->wake.notify_all();
}

void TaskQueue::StartThreads(unsigned count, bool lowPriority)
{
    for (unsigned index = 0; index < count; ++index)
    {
        auto worker = std::make_shared<Worker>(lowPriority, m_state);
        {
            std::lock_guard guard(m_state->lock);
            m_state->workers.push_back(worker);
        }
        try
        {
            std::thread(&TaskQueue::WorkerMain, worker).detach();
        }
        catch (...)
        {
            {
                // Only this loop appends workers, so the last entry is the one whose thread failed
                // to start.
                std::lock_guard guard(m_state->lock);
                m_state->workers.pop_back();
            }
            GC::UnregisterThread();
            throw;
        }
    }
}

// Takes the worker by value: this reference keeps the stop flag and the shared state alive until
// the thread ends.
void TaskQueue::WorkerMain(std::shared_ptr<Worker> worker)
{
    CrashGuard::PrepareThread();
    if (worker->lowPriority)
        LowerThreadPriority();
    SharedState& state = *worker->state;
    std::unique_lock lock(state.lock);
    while (!worker->stop)
    {
        // Sleeps while there is no task, no stop and no pause request; the loop checks again after
        // each wake-up, spurious ones included.
        while (state.tasks.empty() && !worker->stop && !GC::IsPauseRequested())
            state.wake.wait(lock);
        if (worker->stop)
            break;
        if (GC::IsPauseRequested())
        {
            // Trace takes this lock during a collection, so a worker that paused while holding it
            // would block the collector.
            lock.unlock();
            GC::SafePoint();
            lock.lock();
            continue;
        }
        Task* task = state.tasks.front();
        state.tasks.pop_front();
        // Run goes without the lock, so that the task itself and other threads can post to this
        // queue meanwhile.
        lock.unlock();
        try
        {
            task->Run();
        }
        catch (...)
        {
            // A failing task must not end the worker (the collector still counts it) nor the
            // process silently: the main thread raises the failure again.
            GetMainThreadQueue()->Post(GC::New<WorkerFailureTask>(std::current_exception()));
        }
        lock.lock();
    }
    for (auto entry = state.workers.begin(); entry != state.workers.end(); ++entry)
    {
        // Matched by address, since workers end in no fixed order.
        if (entry->get() == worker.get())
        {
            state.workers.erase(entry);
            break;
        }
    }
    lock.unlock();
    GC::UnregisterThread();
}

void TaskQueue::Post(Task* task)
{
    if (!task)
        ThrowNullPointerException("task");
    bool wasEmpty;
    {
        std::lock_guard guard(m_state->lock);
        wasEmpty = m_state->tasks.empty();
        m_state->tasks.push_back(task);
    }
    if (wasEmpty)
        m_state->wake.notify_one();
}

bool TaskQueue::IsEmpty() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->tasks.empty();
}

std::uint64_t TaskQueue::GetDrainCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->drains;
}

// The lock is free during Run, so a task may post here and its task runs in the same drain. If Run
// throws, the failing task is already removed and the rest stay queued for the next drain.
void TaskQueue::RunPending(TaskQueue* secondQueue)
{
    std::unique_lock lock(m_state->lock);
    ++m_state->drains;
    while (!m_state->tasks.empty())
    {
        Task* task = m_state->tasks.front();
        m_state->tasks.pop_front();
        lock.unlock();
        task->Run();
        lock.lock();
    }
    lock.unlock();
    if (!secondQueue)
        return;
    // Post locks this queue while the second one's lock is held, so the second queue must be a
    // different one.
    std::lock_guard secondLock(secondQueue->m_state->lock);
    auto& moving = secondQueue->m_state->tasks;
    while (!moving.empty())
    {
        Task* task = moving.front();
        moving.pop_front();
        Post(task);
    }
}

std::size_t TaskQueue::GetWorkerCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->workers.size();
}

bool TaskQueue::HasLowPriorityWorkers() const
{
    std::lock_guard guard(m_state->lock);
    // The first worker speaks for all, because StartThreads gives them the same priority.
    return !m_state->workers.empty() && m_state->workers.front()->lowPriority;
}

void TaskQueue::Trace()
{
    GC::TraceMember(*m_state);
}

void TaskQueue::PauseThreads()
{
    // With the lock held, a worker that has just tested its wait condition is already waiting when
    // the notification comes, and cannot miss it.
    std::lock_guard guard(m_state->lock);
    m_state->wake.notify_all();
}

// For example, 8 gives eight low-priority workers, while 1 and 0 both give a single worker at
// normal priority.
TaskQueue::PoolShape TaskQueue::ChoosePoolShape(unsigned hardwareThreads)
{
    unsigned workers = hardwareThreads == 0 ? 1 : hardwareThreads;
    return PoolShape{workers, workers > 1};
}

TaskQueue* TaskQueue::GetBackgroundPool()
{
    PoolShape shape = ChoosePoolShape(std::thread::hardware_concurrency());
    return GetShared(g_backgroundPool, shape.workers, shape.lowPriority);
}

TaskQueue* TaskQueue::GetWorker()
{
    return GetShared(g_worker, 1, false);
}

// No workers: its tasks run when a thread calls RunPending.
TaskQueue* TaskQueue::GetMainThreadQueue()
{
    return GetShared(g_mainThreadQueue, 0, false);
}

TaskQueue* TaskQueue::GetNextFrameQueue()
{
    return GetShared(g_nextFrameQueue, 0, false);
}

void TaskQueue::AddSharedQueuesAsRoots()
{
    GC::AddRoot(GetBackgroundPool());
    GC::AddRoot(GetWorker());
    GC::AddRoot(GetMainThreadQueue());
    GC::AddRoot(GetNextFrameQueue());
}

} // namespace Corvanth
