// Collection of trees and lists beside a plain pointer-chasing walk of the same live graph.
// 10 % of the objects are garbage each round, 1 % have native destructors. A third walk goes
// through objects of the same shape the way marking must: a virtual call per object through a
// virtual base and a base conversion per reference. It is the floor of any collector for this
// object model (this file is built without speculative devirtualization, so that the calls stay
// as opaque as the collector's).

#include "core/GC.h"
#include "core/GCObject.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace Corvanth
{
namespace
{

class BenchNode : public virtual GCObject
{
public:
    // Right first, so that marking visits the nodes in the walks' order (left first).
    void Trace() override
    {
        GC::AddRoot(right);
        GC::AddRoot(left);
    }

    BenchNode* left = nullptr;
    BenchNode* right = nullptr;
    std::uint64_t value = 1;
};

class NativeBenchNode final : public BenchNode
{
public:
    NativeBenchNode() { GC::RegisterNativeDestructor(this); }
};

enum class Shape
{
    Tree,
    List
};

BenchNode* MakeNode(std::size_t index)
{
    if (index % 100 == 0)
        return GC::New<NativeBenchNode>();
    return GC::New<BenchNode>();
}

// Links nodes built in order into a tree stored breadth first, or into a list.
template <typename Node>
void LinkGraph(Shape shape, const std::vector<Node*>& nodes)
{
    std::size_t count = nodes.size();
    for (std::size_t index = 0; index < count; ++index)
    {
        if (shape == Shape::Tree)
        {
            if (2 * index + 1 < count)
                nodes[index]->left = nodes[2 * index + 1];
            if (2 * index + 2 < count)
                nodes[index]->right = nodes[2 * index + 2];
        }
        else if (index + 1 < count)
            nodes[index]->left = nodes[index + 1];
    }
}

BenchNode* BuildGraph(Shape shape, std::size_t count)
{
    std::vector<BenchNode*> nodes;
    nodes.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
        nodes.push_back(MakeNode(index));
    LinkGraph(shape, nodes);
    return nodes.front();
}

void CollectEverything()
{
    GC::Collect();
}

std::uint64_t Walk(BenchNode* root, std::vector<BenchNode*>& stack)
{
    std::uint64_t sum = 0;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty())
    {
        BenchNode* node = stack.back();
        stack.pop_back();
        sum += node->value;
        if (node->right)
            stack.push_back(node->right);
        if (node->left)
            stack.push_back(node->left);
    }
    return sum;
}

// Laid out like a collectable object: a virtual base with the collector's fields. The walk's
// stack is a plain array, as the collector's mark stack is, sized for every node.
class WalkBase
{
public:
    virtual ~WalkBase() = default;
    virtual void Visit() = 0;

    static inline WalkBase** s_top = nullptr;

    std::uint32_t slot = 0;
    std::uint8_t flags[5] = {};
    std::uint32_t creationTime = 0;
};

class WalkNode : public virtual WalkBase
{
public:
    void Visit() override
    {
        if (right)
            *s_top++ = right;
        if (left)
            *s_top++ = left;
    }

    WalkNode* left = nullptr;
    WalkNode* right = nullptr;
    std::uint64_t value = 1;
};

std::vector<std::unique_ptr<WalkNode>> BuildWalkGraph(Shape shape, std::size_t count)
{
    std::vector<std::unique_ptr<WalkNode>> owned;
    std::vector<WalkNode*> nodes;
    owned.reserve(count);
    nodes.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
    {
        owned.push_back(std::make_unique<WalkNode>());
        nodes.push_back(owned.back().get());
    }
    LinkGraph(shape, nodes);
    return owned;
}

void BM_Collect(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    auto count = static_cast<std::size_t>(state.range(1));
    std::size_t liveCount = count - count / 10;
    BenchNode* root = BuildGraph(shape, liveCount);
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildGraph(shape, count / 10);
        GC::AddRoot(root);
        state.ResumeTiming();
        GC::Collect();
    }
    state.counters["objects"] = static_cast<double>(count);
    CollectEverything();
}

void BM_PointerWalk(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    auto count = static_cast<std::size_t>(state.range(1));
    BenchNode* root = BuildGraph(shape, count - count / 10);
    std::vector<BenchNode*> stack;
    stack.reserve(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(root, stack));
    state.counters["objects"] = static_cast<double>(count);
    CollectEverything();
}

void BM_VirtualWalk(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    auto count = static_cast<std::size_t>(state.range(1));
    auto nodes = BuildWalkGraph(shape, count - count / 10);
    std::vector<WalkBase*> stack(count);
    for (auto _ : state)
    {
        std::size_t visited = 0;
        WalkBase::s_top = stack.data();
        *WalkBase::s_top++ = nodes.front().get();
        while (WalkBase::s_top != stack.data())
        {
            WalkBase* node = *--WalkBase::s_top;
            node->Visit();
            ++visited;
        }
        benchmark::DoNotOptimize(visited);
    }
    state.counters["objects"] = static_cast<double>(count);
}

void GraphArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"list", "objects"});
    for (int shape : {0, 1})
        for (int count : {100000, 1000000})
            benchmark->Args({shape, count});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Collect)->Apply(GraphArguments);
BENCHMARK(BM_PointerWalk)->Apply(GraphArguments);
BENCHMARK(BM_VirtualWalk)->Apply(GraphArguments);

} // namespace
} // namespace Corvanth
