#pragma once
// Collections in tests, done the way the frame loop does them: the process-wide queues stay
// alive, and so do the roots given.

#include "core/GC.h"
#include "core/GCObject.h"
#include "core/TaskQueue.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

template <typename... Roots>
void CollectWithRoots(Roots*... roots)
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    (GC::AddRoot(roots), ...);
    GC::Collect();
}

// Collects everything a test left behind before the next test runs, so that no destructor
// reaches a finished test's locals.
class CollectingTest : public testing::Test
{
protected:
    void TearDown() override { CollectWithRoots(); }
};

// Declared after the locals that destructors of a test's objects reach: collects before those
// locals go away, also when the test leaves early.
class CollectOnExit
{
public:
    CollectOnExit() = default;
    CollectOnExit(const CollectOnExit&) = delete;
    CollectOnExit& operator=(const CollectOnExit&) = delete;
    ~CollectOnExit()
    {
        try
        {
            CollectWithRoots();
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << "final collection failed: " << error.what();
        }
    }
};

// A collectable object that references others and reports its destruction.
class Node : public virtual GCObject
{
public:
    explicit Node(std::function<void(Node*)> onDestroyed = {}) : m_onDestroyed(std::move(onDestroyed)) {}

    void Trace() override
    {
        for (GCObject* child : children)
            GC::AddRoot(child);
    }

    std::vector<GCObject*> children;
    int id = 0;

protected:
    ~Node() override
    {
        if (m_onDestroyed)
            m_onDestroyed(this);
    }

private:
    std::function<void(Node*)> m_onDestroyed;
};

} // namespace Corvanth::Testing
