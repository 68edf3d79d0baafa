#pragma once
// A task that runs the function it was made with, for tests that put work on the shared queues.

#include "core/Task.h"

#include <functional>
#include <utility>

namespace Corvanth::Testing
{

class RunTask final : public Task
{
public:
    explicit RunTask(std::function<void()> work) : m_work(std::move(work)) {}
    void Run() override { m_work(); }

private:
    std::function<void()> m_work;
};

} // namespace Corvanth::Testing
