// Collection of trees and lists beside a plain pointer-chasing walk of the same live graph.
// 10 % of the objects are garbage each round, 1 % have native destructors.

#include "core/GC.h"
#include "core/GCObject.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace Corvanth
{
namespace
{

class BenchNode : public virtual GCObject
{
public:
    void Trace() override
    {
        GC::AddRoot(left);
        GC::AddRoot(right);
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

BenchNode* BuildGraph(Shape shape, std::size_t count)
{
    std::vector<BenchNode*> nodes;
    nodes.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
        nodes.push_back(MakeNode(index));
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

} // namespace
} // namespace Corvanth
