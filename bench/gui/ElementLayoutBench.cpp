// Layout of a 3,000-element tree (a root, 10 windows, 100 panels, 2,889 leaves placed on a
// canvas): the first full measure and arrange of a new tree, beside the pass that follows a change
// of one leaf's width, which the caches should confine to that leaf's chain. The changed leaf
// sits at its panel's right edge, so the panel and its window grow with it.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kWindows = 10;
constexpr int kPanelsPerWindow = 10;
constexpr int kPanels = kWindows * kPanelsPerWindow;
constexpr int kLeaves = 3000 - 1 - kWindows - kPanels;
constexpr int kChangedPanel = 59;

// The least an element needs to be laid out: a parent, children and a box.
class Node : public Element
{
public:
    Element* GetChild(std::size_t index) override { return children[index]; }
    const Element* GetChild(std::size_t index) const override { return children[index]; }
    std::size_t GetChildCount() const override { return children.size(); }
    Element* GetParentElement() const override { return parent; }
    void SetParentInternal(Element* newParent) override { parent = newParent; }
    void InsertChild(Element* child) override { children.push_back(child); }
    PointF GetLocation() const override { return location; }
    void SetLocation(const PointF& point) override { location = point; }
    RectF GetClientRectangle() const override { return client; }
    void SetClientRectangle(const RectF& rectangle) override { client = rectangle; }
    SizeF MeasureContent(const SizeF&) override { return content; }
    void Trace() override
    {
        GC::AddRoot(parent);
        for (Element* child : children)
            GC::AddRoot(child);
    }
    std::size_t GetSize() const override { return sizeof(Node); }

    Element* parent = nullptr;
    std::vector<Element*> children;
    PointF location;
    RectF client;
    SizeF content;
};

class Root final : public Node
{
public:
    explicit Root(GuiManager* manager) : m_manager(manager) {}
    GuiManager* GetManager() override { return m_manager; }
    const GuiManager* GetManager() const override { return m_manager; }
    bool IsAttached() const override { return true; }
    void Trace() override
    {
        Node::Trace();
        GC::AddRoot(m_manager);
    }
    std::size_t GetSize() const override { return sizeof(Root); }

private:
    GuiManager* m_manager;
};

struct Tree
{
    Tree()
    {
        manager = GC::New<GuiManager>(RectI{0, 1600, 0, 1200}, 2.0f);
        root = GC::New<Root>(manager);
        root->SetStretch(true);
        std::vector<Node*> panels;
        for (int w = 0; w < kWindows; ++w)
        {
            Node* window = Add(root, 40.0f * static_cast<float>(w), 30.0f * static_cast<float>(w));
            window->SetPadding(Thickness{20, 4, 4, 4});
            for (int p = 0; p < kPanelsPerWindow; ++p)
            {
                Node* panel =
                    Add(window, 70.0f * static_cast<float>(p % 5), 120.0f * static_cast<float>(p / 5));
                panel->SetPadding(Thickness{2, 2, 2, 2});
                panels.push_back(panel);
            }
        }
        std::vector<int> perPanel(kPanels, 0);
        for (int i = 0; i < kLeaves; ++i)
        {
            const int p = i % kPanels;
            const int slot = perPanel[p]++;
            Node* leaf =
                Add(panels[p], 12.0f * static_cast<float>(slot % 5), 11.0f * static_cast<float>(slot / 5));
            leaf->content = SizeF{10.0f + static_cast<float>(slot % 3), 9.0f};
            leaf->SetMargin(Thickness{1, 1, 1, 1});
            if (p == kChangedPanel && slot % 5 == 4)
                changedLeaf = leaf;
        }
    }
    Node* Add(Element* parent, float x, float y)
    {
        Node* node = GC::New<Node>();
        Element::AddChild(parent, node);
        node->SetPosition(PointF{x, y});
        return node;
    }
    void Pass()
    {
        root->Measure(SizeF{800, 600});
        root->Arrange(RectF{0, 800, 0, 600});
    }

    GuiManager* manager = nullptr;
    Root* root = nullptr;
    Node* changedLeaf = nullptr;
};

void Collect()
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::Collect();
}

void BM_FirstFullPass(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Collect();
        Tree tree;
        state.ResumeTiming();
        tree.Pass();
        benchmark::DoNotOptimize(tree.root->GetDesiredSize());
    }
    Collect();
}

void BM_RelayoutAfterLeafWidth(benchmark::State& state)
{
    Collect();
    Tree tree;
    tree.Pass();
    float width = 40.0f;
    for (auto _ : state)
    {
        width = width == 40.0f ? 41.0f : 40.0f;
        tree.changedLeaf->SetWidth(width);
        tree.Pass();
        benchmark::DoNotOptimize(tree.root->GetDesiredSize());
    }
    state.counters["leaf_right"] = tree.changedLeaf->GetLocation().x + tree.changedLeaf->GetClientWidth();
}

BENCHMARK(BM_FirstFullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutAfterLeafWidth)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
