// The two-dimensional view's draw rows over the sample map "Maps/nm1.map", isometric, 1024 x 768,
// with cell art that mirrors the sample art (one 64 x 32 ground piece per ground code above 1,
// one 64 x 64 wall piece per wall code) drawn through a real painter into a recording operation:
// - a rows-only frame (UpdateRows and Draw) beside a bare loop that hands the same images,
//   rectangles and keys to the painter;
// - scrolling one tile per frame for 200 tiles (the layout pass resyncs each frame, the rows
//   update) beside the bare preparation of the cells those frames built; the counters give the cells built per
//   frame, which are the exposed cells: no frame rebuilds the rows.
// Run from anywhere; the CPU column is the calling thread's time. The rows draw as in a process
// without a window: one that an earlier benchmark of the program opened is put aside meanwhile.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/support/ScriptedArtView.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/PainterTestSupport.h"
#include "platform/gl/GLContext.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"
#include "support/gl/TestBlitManager.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using View = Testing::ScriptedArtView<GameControl2DIsometric>;

constexpr float kWidth = 1024.0f;
constexpr float kHeight = 768.0f;
constexpr int kScrollTiles = 200;
const Vector3f kCentre{103.0f, 103.0f, 0.0f};

// While it lives, the window's OpenGL context is hidden (the view then draws its rows alone, not
// its light map and render targets) and its blit manager is put aside for the scene's own.
class WithoutWindow
{
public:
    WithoutWindow()
        : m_context(GLContext::ExchangeCurrentForTesting(nullptr)), m_blitManager(BlitManager::Current())
    {
    }
    ~WithoutWindow()
    {
        Testing::TestBlitManager::Use(m_blitManager);
        GLContext::ExchangeCurrentForTesting(m_context);
    }
    WithoutWindow(const WithoutWindow&) = delete;
    WithoutWindow& operator=(const WithoutWindow&) = delete;

    // What a collection meanwhile keeps for the benchmarks that draw into the window later.
    void AddRoots() const
    {
        GC::AddRoot(m_context);
        GC::AddRoot(m_blitManager);
        if (SdlDriver::IsInitialized())
            GC::AddRoot(VideoWindow::Instance());
    }

private:
    GLContext* m_context;
    BlitManager* m_blitManager;
};

struct Scene
{
    Scene()
    {
        blitManager = Testing::TestBlitManager::Create(MemoryImageBuffer::Create(4, 4, 32),
                                                       PixelFormat::FromName("gl-rgba8"));
        files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        storage = GC::New<ObjectStorage>(files);
        gui = GC::New<GuiManager>(RectI{0, 1024, 0, 768}, 1.0f);
        desktop = GC::New<Desktop>(gui);
        gui->AttachDesktop(desktop);
        map = GC::New<Map>(storage);
        if (!map->Load(MakeRef<Path>(files, "Maps/nm1.map")))
        {
            std::fprintf(stderr, "data/Maps/nm1.map is missing: build the target velmor_sample_data first.\n");
            std::exit(1);
        }
        space = GC::New<GridSpace>(map);
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        space->Initialize(sprites);
        operation = GC::New<Testing::RecordingOperation>();
        ground = GC::New<Testing::SizedImage>(64, 32);
        wall = GC::New<Testing::SizedImage>(64, 64);
        painter = GC::New<Painter>(gui);
        view = GC::New<View>(desktop, sprites, storage->Get("Gui/Renderers/Isometric.xml"));
        view->script = [this](std::int32_t x, std::int32_t y, std::vector<CellArt*>& arts) { Mirror(x, y, arts); };
        Show(kCentre);
    }

    // SetView, then the layout pass that follows it in a frame.
    void Show(const Vector3f& centre)
    {
        view->SetView(space, centre);
        view->SetBounds(RectF{0, kWidth, 0, kHeight});
    }

    // What the sample art makes of the cell: ground code 1 has no art.
    void Mirror(std::int32_t x, std::int32_t y, std::vector<CellArt*>& arts)
    {
        const TileRectangle bounds = map->GetBounds();
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
            return;
        for (std::int32_t z = 0;; ++z)
        {
            const TilePosition cell{x, y, z};
            auto* art = GC::New<CellArtRecords>();
            for (std::int32_t i = 0; i < map->GetGroundCount(cell); ++i)
                if (map->GetGround(cell, i).tile > 1)
                    art->AddGround(Testing::MakePiece(operation, ground, RectI{0, 64, 0, 32}));
            for (std::int32_t i = 0; i < map->GetWallCount(cell); ++i)
                if (map->GetWall(cell, i).tile > 0)
                    art->AddWall(Testing::MakePiece(operation, wall, RectI{0, 64, 0, 64}), nullptr, false);
            arts.push_back(art);
            if (map->IsOpenAbove(cell))
                break;
        }
    }

    // The collection a frame loop would run, so that the cell arts made in a run do not pile up.
    void Collect(const WithoutWindow& window)
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        window.AddRoots();
        for (GCObject* root : std::vector<GCObject*>{blitManager, storage, gui, desktop, map, space, sprites,
                                                     operation, ground, wall, painter, view})
            GC::AddRoot(root);
        GC::Collect();
    }

    // As the desktop paints the view: its client coordinates are projected world pixels.
    void Frame()
    {
        operation->draws.clear();
        const RectF client = view->GetClientRectangle();
        painter->PushOffset(PointF{-client.left, -client.top});
        view->Paint(painter);
        painter->Pop();
    }

    Testing::TestBlitManager* blitManager = nullptr;
    RefPtr<VirtualFileSystem> files;
    ObjectStorage* storage = nullptr;
    GuiManager* gui = nullptr;
    Desktop* desktop = nullptr;
    Map* map = nullptr;
    GridSpace* space = nullptr;
    SpriteManager* sprites = nullptr;
    Testing::RecordingOperation* operation = nullptr;
    Testing::SizedImage* ground = nullptr;
    Testing::SizedImage* wall = nullptr;
    Painter* painter = nullptr;
    View* view = nullptr;
};

// The scene, its blit manager the instance; made on the first call, inside a WithoutWindow.
Scene& GetScene(const WithoutWindow&)
{
    static Scene scene;
    Testing::TestBlitManager::Use(scene.blitManager);
    return scene;
}

void RowsFrame(benchmark::State& state)
{
    const WithoutWindow window;
    Scene& scene = GetScene(window);
    scene.Show(kCentre);
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    state.counters["draws"] = static_cast<double>(scene.operation->draws.size());
    std::size_t items = 0;
    for (const DrawRow& row : scene.view->GetRows().GetRows())
        for (const DrawRowLevel& level : row.GetLevels())
            items += level.GetGround().GetItems().size() + level.GetWalls().GetItems().size();
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(RowsFrame)->Unit(benchmark::kMicrosecond);

void BareQuads(benchmark::State& state)
{
    const WithoutWindow window;
    Scene& scene = GetScene(window);
    scene.Show(kCentre);
    scene.Frame();
    const std::vector<Testing::RecordingOperation::DrawCall> calls = scene.operation->draws;
    // The recorded quads are in screen coordinates already.
    for (auto _ : state)
    {
        scene.operation->draws.clear();
        for (const auto& call : calls)
            scene.painter->DrawImageClipped(call.image, scene.operation, Testing::RectOf(call.quad), call.source,
                                            call.time);
        benchmark::DoNotOptimize(scene.operation->draws.data());
    }
    state.counters["draws"] = static_cast<double>(calls.size());
}
BENCHMARK(BareQuads)->Unit(benchmark::kMicrosecond);

// The cells the last scroll built, for the bare preparation.
std::vector<TilePosition> g_scrolledCells;

// The screen cells the rows hold.
std::set<std::pair<std::int32_t, std::int32_t>> HeldCells(const GameControl2D& view)
{
    std::set<std::pair<std::int32_t, std::int32_t>> cells;
    for (const DrawRow& row : view.GetRows().GetRows())
        for (std::int32_t column = row.GetFirstColumn(); column <= row.GetLastColumn(); ++column)
            cells.emplace(row.GetKey(), column);
    return cells;
}

// Untimed: the cells that each scrolled frame brings into the rows, against those it builds.
void CountExposedCells(Scene& scene, double& exposed, double& built)
{
    scene.Show(kCentre);
    scene.Frame();
    exposed = 0;
    built = 0;
    for (int tile = 1; tile <= kScrollTiles; ++tile)
    {
        const auto before = HeldCells(*scene.view);
        scene.view->prepared.clear();
        scene.Show(Vector3f{kCentre.x + static_cast<float>(tile), kCentre.y, 0.0f});
        scene.view->GetRows().UpdateRows();
        for (const auto& cell : HeldCells(*scene.view))
            exposed += before.count(cell) == 0 ? 1 : 0;
        built += static_cast<double>(scene.view->prepared.size());
    }
}

// Scrolls one tile per frame for kScrollTiles frames from the centre.
void ScrollTiles(Scene& scene)
{
    for (int tile = 1; tile <= kScrollTiles; ++tile)
    {
        // The layout pass of the frame moves the client rectangle: the rows resync.
        scene.Show(Vector3f{kCentre.x + static_cast<float>(tile), kCentre.y, 0.0f});
        scene.view->GetRows().UpdateRows();
    }
}

void ScrollOneTilePerFrame(benchmark::State& state)
{
    const WithoutWindow window;
    Scene& scene = GetScene(window);
    double exposedCells = 0;
    double builtCells = 0;
    CountExposedCells(scene, exposedCells, builtCells);
    state.counters["exposed per frame"] = exposedCells / kScrollTiles;
    state.counters["built per frame (counted)"] = builtCells / kScrollTiles;
    double built = 0;
    double frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Collect(window);
        scene.Show(kCentre);
        scene.Frame();
        scene.view->prepared.clear();
        state.ResumeTiming();
        ScrollTiles(scene);
        built += static_cast<double>(scene.view->prepared.size());
        frames += kScrollTiles;
        g_scrolledCells = scene.view->prepared;
    }
    state.counters["cells built per frame"] = built / frames;
    state.counters["rows"] = static_cast<double>(scene.view->GetRows().GetRows().size());
}
BENCHMARK(ScrollOneTilePerFrame)->Unit(benchmark::kMillisecond);

void BarePrepareOfScrolledCells(benchmark::State& state)
{
    const WithoutWindow window;
    Scene& scene = GetScene(window);
    if (g_scrolledCells.empty())
    {
        // Run alone: the scroll once, untimed.
        scene.Show(kCentre);
        scene.Frame();
        scene.view->prepared.clear();
        ScrollTiles(scene);
        g_scrolledCells = scene.view->prepared;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Collect(window);
        scene.view->prepared.clear();
        state.ResumeTiming();
        for (const TilePosition& cell : g_scrolledCells)
            benchmark::DoNotOptimize(scene.view->PrepareCellArt(cell.x, cell.y).data());
    }
    state.counters["cells per frame"] = static_cast<double>(g_scrolledCells.size()) / kScrollTiles;
}
BENCHMARK(BarePrepareOfScrolledCells)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
