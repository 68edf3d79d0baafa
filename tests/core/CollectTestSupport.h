#pragma once
// Collections in tests, done the way the frame loop does them: the process-wide queues stay
// alive, and so do the roots given.

#include "core/GC.h"
#include "core/GCObject.h"
#include "core/TaskQueue.h"

#include <cstdint>
#include <functional>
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
