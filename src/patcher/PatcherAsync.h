#pragma once
// Runs the patch engine on one worker thread and turns its callbacks into events in a locked
// queue, which the window empties on the main thread. The worker stops itself when the engine
// reports state 8, so nothing is installed before the user allows it; Start runs it again.

#include "patcher/Patcher.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Corvanth::Patcher
{

namespace Events
{

// Base of the engine's events; made on the worker, released on either thread.
class Event
{
public:
    virtual ~Event();
};

class StateChangeEvent : public Event
{
public:
    StateChangeEvent(bool paused, PatchState state) : m_paused(paused), m_state(state) {}
    bool IsPaused() const { return m_paused; }
    PatchState GetState() const { return m_state; }

private:
    bool m_paused;
    PatchState m_state;
};

class FileChangeEvent : public Event
{
public:
    explicit FileChangeEvent(FileProgress progress) : m_progress(std::move(progress)) {}
    const FileProgress& GetProgress() const { return m_progress; }

private:
    FileProgress m_progress;
};

class ErrorEvent : public Event
{
public:
    explicit ErrorEvent(std::string message) : m_message(std::move(message)) {}
    const std::string& GetMessage() const { return m_message; }

private:
    std::string m_message;
};

} // namespace Events

namespace EventHelp
{

// A queue of shared events under one mutex, held only around a single push, test or pop.
template <class EventType>
class EventMixin
{
public:
    void PushEvent(std::shared_ptr<EventType> event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(event));
    }

    bool HasEvents() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return !m_events.empty();
    }

    std::shared_ptr<EventType> PopEvent()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_events.empty())
            throw std::runtime_error("No queued events!");
        std::shared_ptr<EventType> event = std::move(m_events.front());
        m_events.pop_front();
        return event;
    }

private:
    mutable std::mutex m_lock;
    std::deque<std::shared_ptr<EventType>> m_events;
};

} // namespace EventHelp

namespace AsyncHelp
{

// Base of the worker's runners: one runner per worker thread.
template <class Owner>
class AsyncRunnerBase
{
public:
    explicit AsyncRunnerBase(Owner& owner) : m_owner(owner) {}
    virtual ~AsyncRunnerBase() = default;
    virtual void Step(bool& yield, bool& done) = 0;
    virtual void Attach() = 0;

    // The worker's body, defined by the owner's file.
    void Run();

protected:
    Owner& m_owner;
};

// The engine plus the worker that drives it. Start and Stop are called on the main thread.
template <class Engine, class Runner, class Owner>
class AsyncBase
{
public:
    Engine& GetPatcher() { return *m_engine; }
    const Engine& GetPatcher() const { return *m_engine; }
    bool IsRunning() const { return m_running.load(); }
    bool IsThreadAlive() const { return m_threadAlive.load(); }

    void Start()
    {
        if (m_running.load() && m_threadAlive.load())
            return;
        if (m_thread.joinable())
            m_thread.join();
        m_running.store(true);
        m_threadAlive.store(true);
        m_runner = std::make_unique<Runner>(static_cast<Owner&>(*this));
        m_thread = std::thread([this] { m_runner->Run(); });
    }

    void Stop()
    {
        if (!m_running.load())
            return;
        m_running.store(false);
        if (m_thread.joinable())
            m_thread.join();
    }

    // Called by the runner as its last action.
    void MarkThreadEnded() { m_threadAlive.store(false); }

protected:
    explicit AsyncBase(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}
    ~AsyncBase() { Stop(); }

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<Runner> m_runner;

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_threadAlive{false};
    std::thread m_thread;
};

} // namespace AsyncHelp

class PatcherAsync;

namespace Internal
{

// Steps the engine on the worker and raises its callbacks as events; pauses after state 8.
class Runner : public AsyncHelp::AsyncRunnerBase<PatcherAsync>
{
public:
    explicit Runner(PatcherAsync& owner);
    void Step(bool& yield, bool& done) override;
    void Attach() override;
    bool IsPaused() const { return m_paused; }

private:
    static void RaiseError(void* user, const std::string& message);
    static void RaiseFile(void* user, const FileProgress& progress);
    static void RaiseState(void* user, PatchState state);

    bool m_paused = false;
};

} // namespace Internal

template <>
void AsyncHelp::AsyncRunnerBase<PatcherAsync>::Run();

class PatcherAsync : public AsyncHelp::AsyncBase<Patcher, Internal::Runner, PatcherAsync>,
                     public EventHelp::EventMixin<Events::Event>
{
public:
    explicit PatcherAsync(std::unique_ptr<Patcher> engine);
    // Stops the worker, then the engine and any queued events go.
    ~PatcherAsync();
};

} // namespace Corvanth::Patcher
