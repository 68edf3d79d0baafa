// The minimap and the map editor's view drawn into the real window over the sample data:
// - the minimap of 200 x 100 with 300 creature markers around the player through its paint,
//   beside 300 bare DrawImage calls of the marker picture at the same points with the same tints
//   (goal: at most 1.3x);
// - the map view over nm1's grid (512 x 512 cells) at the code row with codes and the outline,
//   sectors cached, beside bare draws of the same vertex buffers through the renderer's draw
//   call (goal: CPU at most 1.5x).
// Run under scripts/with-xvfb.sh; times are per frame, each ending in glFinish.

#include "../../../gui/controls/ControlsBenchScreen.h"
#include "../SampleWindowScene.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/Minimap.h"
#include "game/view/controls/PlayerSpriteSource.h"
#include "game/view/editor/MapView.h"
#include "game/view/editor/MapViewPrograms.h"
#include "gui/Painter.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Container.h"
#include "platform/gl/GLContext.h"
#include "platform/image/Image.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

// Both scenes open their window at this size. The map view is stretched to it and the bare
// viewport uses it too, so both sides of that comparison cover the same pixels.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;
// Counts the creatures placed, the player's own included, because the first of them becomes the
// player. The paint benchmark expects exactly this many markers.
constexpr int kMarkers = 300;

// Stands in for the game's player with a single sprite that is at once the controlled creature and
// the only own sprite. Nothing counts as a follower, so the other 299 creatures are neither own
// nor followers.
class BenchPlayerSource final : public PlayerSpriteSource
{
public:
    std::vector<Sprite*> GetControlledSprites() const override { return {player}; }
    Sprite* GetControlledCreature() const override { return player; }
    bool IsOwnSprite(Sprite* sprite) const override { return sprite == player; }
    bool IsFollower(Sprite*) const override { return false; }
    std::string_view GetTypeName() const override { return "BenchPlayerSource"; }
    std::size_t GetSize() const override { return sizeof(BenchPlayerSource); }
    void Trace() override
    {
        PlayerSpriteSource::Trace();
        // The source holds a plain pointer, so the collector learns of the creature only through
        // this call.
        GC::AddRoot(player);
    }

    // Null until the scene has placed its creatures; the source has to exist earlier because the
    // minimap takes it in its constructor.
    Sprite* player = nullptr;
};

struct MinimapScene
{
    MinimapScene() : scene(kWidth, kHeight)
    {
        scene.map->SetId(1);
        (*scene.gui)["Sprites"] = scene.sprites;
        source = GC::New<BenchPlayerSource>();
        holder = GC::New<Container>(scene.gui->GetDesktop());
        holder->SetWidth(200.0f);
        holder->SetHeight(100.0f);
        minimap = GC::New<Minimap>(nullptr, source, GC::New<Container>(scene.gui->GetDesktop()), holder);
        StorageObject* rat = scene.gui->GetObjectStorage()->Get("Data/Creatures/1.xml");
        // The fixed seed repeats the same layout on each run with the same standard library.
        // Offsets run from -40 to 40 inclusive, so cells lie between 216 and 296 on both axes, and
        // two creatures may share one.
        std::mt19937 random(5);
        std::uniform_int_distribution<int> offset(-40, 40);
        for (int n = 0; n < kMarkers; ++n)
        {
            Model::Creature* creature = Model::Creature::CreateCreature(rat);
            creature->Initialize(scene.sprites);
            creature->MoveTo(TilePosition{256 + offset(random), 256 + offset(random), 0}, scene.space);
            creatures.push_back(creature);
        }
        source->player = creatures.front();
        scene.gui->UpdateLayout();
        // No main loop runs here, so the update event is raised by hand, with zero times. It comes
        // after the player is set and the layout is done, and before the view rectangle and the
        // markers are read below.
        scene.gui->Update.Raise(scene.gui, TimerEventArgs(0.0f, 0.0f));
        marker = scene.gui->GetImage("Art/Minimap/Marker.bmp");
        // The bare side draws what the paint draws: each marker's tint at its place.
        const RectF view = minimap->GetViewRectangle();
        for (const auto& [sprite, tint] : minimap->GetMarkers())
        {
            const PointF at = Minimap::Project(sprite->GetWorldPosition());
            // The projected point is rounded first, then moved by half the picture, halved as an
            // integer, and by the view's corner. With at.x = 130.4, a marker 5 wide and view.left
            // = 30, x becomes 130 - 2 - 30 = 98.
            bare.push_back({tint, PointF{std::round(at.x) - float(marker->GetWidth() / 2) - view.left,
                                         std::round(at.y) - float(marker->GetHeight() / 2) - view.top}});
        }
    }

    void PaintMinimap()
    {
        scene.gui->PushOrthoProjection(false);
        holder->PaintIfVisible(scene.gui->GetPainter());
        scene.gui->PopProjection();
    }
    void PaintBare()
    {
        Painter* painter = scene.gui->GetPainter();
        scene.gui->PushOrthoProjection(false);
        for (const auto& [tint, at] : bare)
            painter->DrawImage(marker, tint, at);
        scene.gui->PopProjection();
    }

    Testing::SampleWindowScene scene;
    BenchPlayerSource* source = nullptr;
    Container* holder = nullptr;
    Minimap* minimap = nullptr;
    Image* marker = nullptr;
    std::vector<Model::Creature*> creatures;
    // Tint and place of each marker, copied once at construction. The tints are borrowed pointers,
    // and the list matches the paint only while the creatures and the view stay where they are.
    std::vector<std::pair<RenderOperation*, PointF>> bare;
};

MinimapScene& GetMinimapScene()
{
    // Built on the first call and never deleted, so both minimap benchmarks share one scene and no
    // destructor runs at exit. Callers fetch it before their timed loop, which keeps the setup out
    // of the result.
    static MinimapScene* scene = new MinimapScene();
    return *scene;
}

void BM_MinimapWith300Markers(benchmark::State& state)
{
    MinimapScene& scene = GetMinimapScene();
    // An error set before the loop makes it run no iterations, so a wrong marker count reports an
    // error instead of a misleading time.
    if (scene.minimap->GetMarkers().size() != kMarkers)
        state.SkipWithError("markers missing");
    for (auto _ : state)
    {
        scene.PaintMinimap();
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_MinimapWith300Markers)->Unit(benchmark::kMicrosecond);

void BM_Bare300MarkerDrawImages(benchmark::State& state)
{
    MinimapScene& scene = GetMinimapScene();
    for (auto _ : state)
    {
        scene.PaintBare();
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_Bare300MarkerDrawImages)->Unit(benchmark::kMicrosecond);

struct MapViewScene
{
    // One recorded draw call. The buffer still belongs to its sector, count is in vertices rather
    // than cells, and lines selects the primitive, the program and the vertex layout together.
    struct Draw
    {
        VertexBuffer* buffer;
        std::int32_t count;
        bool lines;
    };

    MapViewScene() : scene(kWidth, kHeight)
    {
        view = GC::New<MapView>(scene.gui->GetDesktop());
        view->SetWidth(float(kWidth));
        view->SetHeight(float(kHeight));
        view->Focus(scene.map->GetGrid(), Vector3f{204.0f, 50.0f, 0.0f}, 0);
        view->SetShowTileCodes(true);
        view->SetShowLayerOutline(true);
        scene.gui->UpdateLayout();
        // The first paint builds the sector caches.
        Paint();
        const MapViewBounds& bounds = view->GetBounds();
        for (std::int32_t x = bounds.minX; x < bounds.maxX; x += MapViewSector::kSize)
            for (std::int32_t y = bounds.minY; y < bounds.maxY; y += MapViewSector::kSize)
            {
                MapViewSector* sector = view->GetSector(x, y);
                for (MapViewSectorLayer& layer : sector->layers)
                    if (layer.buffer)
                        draws.push_back({layer.buffer.Get(), 6 * layer.cellCount, false});
                if (sector->outlineBuffer)
                    draws.push_back({sector->outlineBuffer.Get(), 8 * sector->outlineCellCount, true});
            }
    }

    void Paint()
    {
        scene.gui->PushOrthoProjection(false);
        view->PaintIfVisible(scene.gui->GetPainter());
        scene.gui->PopProjection();
    }
    // The same buffers with the same programs and matrices, one draw call each.
    void PaintBare()
    {
        GLContext& context = GLContext::Require();
        context.PushViewport(RectI{0, kWidth, 0, kHeight}, kWidth, kHeight);
        // Pushing only changes the matrix stack; the apply after it makes the new top current.
        // Both matrices come from the view's own camera, so the buffers land where the paint puts
        // them.
        context.PushMatrix(GLContext::kProjection, view->GetCamera().GetProjection());
        context.ApplyMatrix(GLContext::kProjection);
        context.PushMatrix(GLContext::kModelView, view->GetCamera().GetModelView());
        context.ApplyMatrix(GLContext::kModelView);
        for (const Draw& draw : draws)
        {
            // The buffer must be bound before the attributes are set, because OpenGL ties an
            // attribute pointer to the buffer bound at that moment.
            draw.buffer->Bind();
            MapViewProgram& program =
                draw.lines ? MapViewPrograms::SolidColor() : MapViewPrograms::VertexColor();
            if (draw.lines)
                MapViewPrograms::UseSolidColor(0.03f, 0.03f, 0.03f, 0.0f);
            else
                MapViewPrograms::UseVertexColor(0.25f, 0.25f, 0.25f, 0.25f);
            // An outline vertex is three floats of position, 12 bytes. A tile vertex adds four
            // floats of colour starting at byte 12, which makes 12 + 16 = 28.
            const std::int32_t stride = draw.lines ? 12 : 28;
            program.program->SetVertexAttribute(std::uint32_t(program.vertex), 3, stride, 0);
            ShaderProgram::EnableVertexAttribute(std::uint32_t(program.vertex));
            if (!draw.lines)
            {
                program.program->SetVertexAttribute(std::uint32_t(program.vertexColor), 4, stride, 12);
                ShaderProgram::EnableVertexAttribute(std::uint32_t(program.vertexColor));
            }
            context.DrawArrays(draw.lines ? GLPrimitive::Lines : GLPrimitive::Triangles, 0, draw.count);
            // Enabled arrays outlast the draw, so each is switched off again before the next one,
            // which may use the other program and layout.
            ShaderProgram::DisableVertexAttribute(std::uint32_t(program.vertex));
            if (!draw.lines)
                ShaderProgram::DisableVertexAttribute(std::uint32_t(program.vertexColor));
            draw.buffer->Unbind();
        }
        ShaderProgram::UseNone();
        // Undone in reverse order of the pushes, with an apply after each pop so that the restored
        // matrix takes effect again for the next frame.
        context.PopMatrix(GLContext::kModelView);
        context.ApplyMatrix(GLContext::kModelView);
        context.PopMatrix(GLContext::kProjection);
        context.ApplyMatrix(GLContext::kProjection);
        context.PopViewport();
    }

    Testing::SampleWindowScene scene;
    MapView* view = nullptr;
    std::vector<Draw> draws;
};

MapViewScene& GetMapViewScene()
{
    static MapViewScene* scene = new MapViewScene();
    return *scene;
}

void BM_MapViewPaintOfNm1(benchmark::State& state)
{
    MapViewScene& scene = GetMapViewScene();
    for (auto _ : state)
    {
        scene.Paint();
        Bench::FinishDrawing();
    }
    state.counters["buffers"] = static_cast<double>(scene.draws.size());
}
BENCHMARK(BM_MapViewPaintOfNm1)->Unit(benchmark::kMicrosecond);

void BM_BareDrawArraysOfTheSameBuffers(benchmark::State& state)
{
    // Building the scene paints the view once, so the buffers exist even when a filter runs this
    // benchmark alone.
    MapViewScene& scene = GetMapViewScene();
    for (auto _ : state)
    {
        scene.PaintBare();
        Bench::FinishDrawing();
    }
}
BENCHMARK(BM_BareDrawArraysOfTheSameBuffers)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
