/*
 * Drives the engine step by step on the worker thread until the run finishes, is stopped or pauses
 * for installation, and turns the engine's callbacks into queued events. The callbacks run inside
 * the engine's own calls, made here on the worker, so the pause flag is set and tested on one
 * thread. Each start brings a new runner, which attaches before its first step.
 */
#include "patcher/PatcherAsync.h"

#include <chrono>

namespace Corvanth::Patcher
{

Events::Event::~Event() = default;

template <>
void AsyncHelp::AsyncRunnerBase<PatcherAsync>::Run()
{
    auto& runner = static_cast<Internal::Runner&>(*this);
    // The engine may still hold the address of an earlier, destroyed runner, so the callbacks are
    // replaced before any step.
    Attach();
    while (m_owner.IsRunning() && !runner.IsPaused())
    {
        bool yield = false;
        bool done = false;
        try
        {
            Step(yield, done);
        }
        catch (const std::exception& error)
        {
            // Nothing escapes the worker: the failure ends the run like any other.
            m_owner.GetPatcher().Fail(error.what());
        }
        if (done)
            break;
    }
    // The running flag stays set after a pause; this second flag lets Start join the old thread
    // and begin again.
    m_owner.MarkThreadEnded();
}

Internal::Runner::Runner(PatcherAsync& owner) : AsyncRunnerBase(owner) {}

void Internal::Runner::Attach()
{
    Patcher& engine = m_owner.GetPatcher();
    engine.SetErrorCallback(&Runner::RaiseError, this);
    engine.SetFileCallback(&Runner::RaiseFile, this);
    engine.SetStateCallback(&Runner::RaiseState, this);
}

void Internal::Runner::Step(bool& yield, bool& done)
{
    yield = false;
    Patcher& engine = m_owner.GetPatcher();
    done = engine.IsFinished();
    if (done)
        return;
    // Waiting for the license transfers nothing; a short pause keeps the worker from spinning.
    if (engine.GetState() == PatchState::WaitingForLicense)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.Update();
}

void Internal::Runner::RaiseError(void* user, const std::string& message)
{
    static_cast<Runner*>(user)->m_owner.PushEvent(std::make_shared<Events::ErrorEvent>(message));
}

void Internal::Runner::RaiseFile(void* user, const FileProgress& progress)
{
    static_cast<Runner*>(user)->m_owner.PushEvent(std::make_shared<Events::FileChangeEvent>(progress));
}

void Internal::Runner::RaiseState(void* user, PatchState state)
{
    auto* runner = static_cast<Runner*>(user);
    bool paused = state == PatchState::Installing;
    if (paused)
        runner->m_paused = true;
    runner->m_owner.PushEvent(std::make_shared<Events::StateChangeEvent>(paused, state));
}

PatcherAsync::PatcherAsync(std::unique_ptr<Patcher> engine) : AsyncBase(std::move(engine)) {}

PatcherAsync::~PatcherAsync()
{
    // The event queue is destroyed before the engine's base class, so the worker must be joined
    // while it can still push.
    Stop();
}

} // namespace Corvanth::Patcher
