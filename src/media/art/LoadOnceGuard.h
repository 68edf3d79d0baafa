#pragma once
// Runs a load exactly once however many threads ask at the same time: the others wait for it and
// then return. A failed load stays failed: its error is handed to every later caller, so a half
// loaded object is never taken for a good one.

#include <atomic>
#include <exception>
#include <mutex>

namespace Corvanth
{

class LoadOnceGuard
{
public:
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    bool HasFailed() const { return IsDone() && m_failure != nullptr; }

    template <typename Load>
    void Run(Load&& load)
    {
        if (!IsDone())
        {
            std::lock_guard guard(m_lock);
            if (!IsDone())
            {
                try
                {
                    load();
                }
                catch (...)
                {
                    m_failure = std::current_exception();
                    m_done.store(true, std::memory_order_release);
                    throw;
                }
                m_done.store(true, std::memory_order_release);
                return;
            }
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::atomic<bool> m_done{false};
    std::mutex m_lock;
    // Written before the done flag is released, read only after it is seen set.
    std::exception_ptr m_failure;
};

} // namespace Corvanth
