// Hover picking over the isometric view of the sample map "Maps/nm1.map" in a 1024 x 768 window
// of the X server (run under Xvfb), with the sample art and 1,000 monsters of the sample
// creature template in sight: the input mixin's update at 10,000 random pointer positions (the
// 1-pixel pick, the 9 x 9 and the 23 x 23 ones where it takes them, with pixel-exact tiles and
// frames), beside a bare walk of the same row lists that tests only rectangles and takes the
// same picks. The CPU column is the calling thread's time; "per pick" is per pointer position.
// Measured with --benchmark_min_time=2; a smoke run passes a tiny one.

#include "../SampleWindowScene.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/DrawRow.h"
#include "game/view/draw/SpriteDrawable.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;
constexpr int kMonsters = 1000;
constexpr int kPositions = 10000;

bool Meets(const RectI& a, const RectI& b)
{
    return a.left < b.right && b.left <= a.right && a.top < b.bottom && b.top <= a.bottom;
}

struct Scene : Testing::SampleWindowScene
{
    Scene() : SampleWindowScene(kWidth, kHeight)
    {
        window->SetFrameDelay(0.0f);
        sprites->SetArtArchiveManager(archives);
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::int32_t range)
        {
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::int32_t>((seed >> 16) % static_cast<std::uint32_t>(range));
        };
        StorageObject* monsterTemplate = gui->GetObjectStorage()->Get("Data/Creatures/1.xml");
        for (int n = 0; n < kMonsters; ++n)
        {
            Model::Creature* monster = Model::Creature::CreateCreature(monsterTemplate);
            monster->SetIntProperty("Current Health", 50);
            monster->SetIntProperty("Max Health", 100);
            monster->Initialize(sprites);
            monster->MoveTo(TilePosition{92 + next(23), 92 + next(23), 0}, space);
            monster->UpdateArt();
            placed.push_back(monster);
        }
        view = GC::New<GameControl2DIsometric>(gui->GetDesktop(), sprites,
                                               gui->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
        view->SetWidth(static_cast<float>(kWidth));
        view->SetHeight(static_cast<float>(kHeight));
        view->SetAmbientLight(1.0f);
        view->SetView(space, Vector3f{103.0f, 103.0f, 0.0f});
        // The art arrives through the main-thread queue; the monsters fade in.
        for (int frame = 0; frame < 600 && !AllShown(); ++frame)
        {
            TaskQueue::GetMainThreadQueue()->RunPending();
            sprites->Refresh(0.05f);
            Frame();
        }
        const RectF client = view->GetClientRectangle();
        for (int n = 0; n < kPositions; ++n)
            positions.push_back(PointI{static_cast<std::int32_t>(client.left) + next(kWidth),
                                       static_cast<std::int32_t>(client.top) + next(kHeight)});
        view->GetInput().OnMouseEnter();
    }

    bool AllShown() const
    {
        for (Model::Creature* monster : placed)
            if (monster->GetOpacity() != monster->GetTargetOpacity() || !monster->HasAnimation())
                return false;
        return true;
    }

    void Frame()
    {
        view->Refresh(0.05f);
        gui->UpdateLayout();
        gui->PushOrthoProjection(false);
        gui->GetDesktop()->PaintIfVisible(gui->GetPainter());
        gui->PopProjection();
    }

    // One walk of the row lists testing only rectangles: whether a tile and a sprite were met.
    void Walk(const RectI& rect, bool& tile, bool& sprite) const
    {
        for (const DrawRow& row : view->GetRows().GetRows())
            for (const DrawRowLevel& level : row.GetLevels())
            {
                for (const TileItemList* list : {&level.GetGround(), &level.GetWalls()})
                {
                    if (!Meets(list->GetBounds(), rect))
                        continue;
                    for (const TileDrawItem& item : list->GetItems())
                        tile |= item.pickable && Meets(item.rect, rect);
                }
                for (const SpriteEntry& entry : level.GetSprites().GetEntries())
                {
                    const PointF& at = entry.drawable->GetScreenPosition();
                    const auto dx = static_cast<std::int32_t>(at.x);
                    const auto dy = static_cast<std::int32_t>(at.y);
                    sprite |= Meets(entry.drawable->GetBounds(),
                                    RectI{rect.left - dx, rect.right - dx, rect.top - dy, rect.bottom - dy});
                }
            }
    }

    // The picks the mixin takes, by rectangles only.
    bool BarePick(const PointI& p, bool& hovered) const
    {
        bool tile = false;
        bool sprite = false;
        Walk(RectI{p.x, p.x + 1, p.y, p.y + 1}, tile, sprite);
        if (!sprite && tile)
        {
            Walk(RectI{p.x - 4, p.x + 5, p.y - 4, p.y + 5}, tile, sprite);
            if (!sprite && hovered)
                Walk(RectI{p.x - 11, p.x + 12, p.y - 11, p.y + 12}, tile, sprite);
        }
        hovered = sprite;
        return sprite;
    }

    void Collect()
    {
        std::vector<GCObject*> kept(placed.begin(), placed.end());
        kept.push_back(view);
        SampleWindowScene::Collect(kept);
    }

    GameControl2D* view = nullptr;
    std::vector<Model::Creature*> placed;
    std::vector<PointI> positions;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_HoverUpdateAtRandomPositions(benchmark::State& state)
{
    Scene& scene = TheScene();
    GameControl2DInputMixin& input = scene.view->GetInput();
    std::int64_t hovered = 0;
    for (auto _ : state)
    {
        for (const PointI& p : scene.positions)
        {
            input.SetMousePosition(p.x, p.y);
            hovered += input.GetHoverDrawable() != nullptr;
        }
        state.PauseTiming();
        scene.Collect();
        state.ResumeTiming();
    }
    state.counters["per pick"] =
        benchmark::Counter(static_cast<double>(kPositions),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hovered"] = static_cast<double>(hovered) / static_cast<double>(state.iterations());
    state.counters["drawables"] = static_cast<double>(scene.placed.size());
}
BENCHMARK(BM_HoverUpdateAtRandomPositions)->Unit(benchmark::kMillisecond);

void BM_BareBoundsWalkAtRandomPositions(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::int64_t hovered = 0;
    for (auto _ : state)
    {
        bool held = false;
        for (const PointI& p : scene.positions)
            hovered += scene.BarePick(p, held);
        benchmark::DoNotOptimize(hovered);
    }
    state.counters["per pick"] =
        benchmark::Counter(static_cast<double>(kPositions),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hovered"] = static_cast<double>(hovered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareBoundsWalkAtRandomPositions)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
