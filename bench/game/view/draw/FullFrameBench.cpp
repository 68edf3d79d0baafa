// A whole frame of the isometric view over the sample map "Maps/nm1.map" in a 1024 x 768 window
// of the X server (run under Xvfb), with the sample art, 300 sprites in sight (250 creatures and
// 50 free-standing lights) and an ambient level of 0.3: the view's Refresh and its paint (rows
// with depth, second pass, light map with 50 lights, ceilings), beside a bare draw of the same
// tile quads with the same depth keys through the renderer in the same run. The CPU column is
// the calling thread's time; the driver's own threads finish each frame outside the timing.
// Variants draw the same frame with 20 creatures of the game model speaking over their heads (one
// of them saying something new every half second), with rain at full intensity, and with both.
// Measured with --benchmark_min_time=2 (a few hundred frames); a smoke run passes a tiny one.

#include "../SampleWindowScene.h"
#include "DrawCounters.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/CreatureDrawable.h"
#include "game/view/draw/DrawRow.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/support/ViewDrawables.h"
#include "game/view/support/ViewTestSprites.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/gl/GLContext.h"
#include "world/particles/FreeStandingLight.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;
constexpr int kCreatures = 250;
constexpr int kLights = 50;
constexpr float kFrameStep = 1.0f / 60.0f;

// One tile quad as the rows hand it to the painter.
struct Quad
{
    Image* image;
    RenderOperation* blitter;
    RectF destination;
    RectF source;
    std::uint32_t key;
};

struct Scene : Testing::SampleWindowScene
{
    Scene() : SampleWindowScene(kWidth, kHeight)
    {
        window->SetFrameDelay(0.0f);
        // Spread over the cells in sight, a fixed pattern.
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::int32_t range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::int32_t>((seed >> 16) % static_cast<std::uint32_t>(range));
        };
        for (int n = 0; n < kCreatures + kLights; ++n)
        {
            Sprite* sprite = nullptr;
            if (n < kCreatures)
                sprite = GC::New<Testing::TestCreature>();
            else
            {
                auto* light = GC::New<FreeStandingLight>();
                light->SetColor(ColorF{0.5f + 0.1f * float(next(6)), 0.5f + 0.1f * float(next(6)), 0.8f, 1.0f});
                light->SetRadius(3.0f);
                sprite = light;
            }
            sprite->Initialize(sprites);
            sprite->MoveTo(TilePosition{90 + next(26), 90 + next(26), 0}, space);
            placed.push_back(sprite);
        }
        view = GC::New<GameControl2DIsometric>(gui->GetDesktop(), sprites,
                                               gui->GetObjectStorage()->Get("Gui/Renderers/Isometric.xml"));
        view->SetWidth(static_cast<float>(kWidth));
        view->SetHeight(static_cast<float>(kHeight));
        view->SetAmbientLight(0.3f);
        view->SetView(space, Vector3f{103.0f, 103.0f, 0.0f});
        // The art is loaded and the rows are built by the first frames; the driver's own caches
        // take some hundred frames more to settle, and the first benchmark would pay for them.
        for (int frame = 0; frame < 200; ++frame)
        {
            Frame();
            Finish();
        }
    }

    void Frame()
    {
        view->Refresh(kFrameStep);
        gui->UpdateLayout();
        gui->PushOrthoProjection(false);
        gui->GetDesktop()->PaintIfVisible(gui->GetPainter());
        gui->PopProjection();
    }

    // Waits until the driver has drawn everything asked so far.
    static void Finish() { GLContext::Require().Finish(); }

    // The quads the rows draw, as they draw them.
    std::vector<Quad> CollectQuads() const
    {
        std::vector<Quad> quads;
        const RectF client = view->GetClientRectangle();
        for (const DrawRow& row : view->GetRows().GetRows())
            for (const DrawRowLevel& level : row.GetLevels())
                for (const TileItemList* list : {&level.GetGround(), &level.GetWalls()})
                    for (const TileDrawItem& item : list->GetItems())
                    {
                        if (!item.piece.image || view->IsCellHidden(item.cell.x, item.cell.y, item.cell.z))
                            continue;
                        const RectI& source = item.piece.source;
                        const RectF destination{float(item.position.x), float(item.position.x + source.Width()),
                                                float(item.position.y), float(item.position.y + source.Height())};
                        // The rows skip what lies outside the view.
                        if (destination.left >= client.right || destination.right <= client.left ||
                            destination.top >= client.bottom || destination.bottom <= client.top)
                            continue;
                        quads.push_back(Quad{item.piece.image, item.piece.blitter, destination,
                                             RectF::FromRectI(source), static_cast<std::uint32_t>(item.key)});
                    }
        return quads;
    }

    // The same quads through the painter, placed as the view's paint places them, with depth.
    void BareFrame(const std::vector<Quad>& quads)
    {
        Painter* painter = gui->GetPainter();
        const RectF client = view->GetClientRectangle();
        gui->PushOrthoProjection(false);
        painter->PushClippedOffset(PointF{-client.left, -client.top}, client);
        GLContext& context = GLContext::Require();
        context.ResetDepthState();
        context.SetDepthState(true, true, true);
        for (const Quad& quad : quads)
            painter->DrawImageClipped(quad.image, quad.blitter, quad.destination, quad.source, quad.key);
        context.SetDepthState(false, false, false);
        painter->Pop();
        gui->PopProjection();
    }

    void Collect()
    {
        std::vector<GCObject*> kept(placed.begin(), placed.end());
        kept.push_back(view);
        SampleWindowScene::Collect(kept);
    }

    GameControl2D* view = nullptr;
    std::vector<Sprite*> placed;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Times whole frames of the scene; the driver finishes each and the garbage is collected
// outside the timing. The hook runs before each frame, inside the timing, with the frame's number.
void TimeFrames(benchmark::State& state, Scene& scene, const std::function<void(int)>& beforeFrame = {})
{
    const Bench::DrawCountersPerFrame counters;
    int frames = 0;
    for (auto _ : state)
    {
        ++frames;
        if (beforeFrame)
            beforeFrame(frames);
        scene.Frame();
        state.PauseTiming();
        Scene::Finish();
        if (frames % 64 == 0)
            scene.Collect();
        state.ResumeTiming();
    }
    counters.Report(state);
}

void BM_FullFrameRefreshAndDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    TimeFrames(state, scene);
    state.counters["quads"] = static_cast<double>(scene.CollectQuads().size());
}
BENCHMARK(BM_FullFrameRefreshAndDraw)->Unit(benchmark::kMillisecond);

// The same frame in the heaviest weather: rain at full intensity over the lit scene.
void BM_FullFrameWithWeather(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.view->SetWeather(WeatherOverlay::kRain, 1.0f);
    TimeFrames(state, scene);
    state.counters["drops"] = static_cast<double>(scene.view->GetWeather().GetParticleCount());
    scene.view->SetWeather(0, 0.0f);
}
BENCHMARK(BM_FullFrameWithWeather)->Unit(benchmark::kMillisecond);

void BM_BareQuadsThroughTheRenderer(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::vector<Quad> quads = scene.CollectQuads();
    const Bench::DrawCountersPerFrame counters;
    for (auto _ : state)
    {
        scene.BareFrame(quads);
        state.PauseTiming();
        Scene::Finish();
        state.ResumeTiming();
    }
    counters.Report(state);
    state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_BareQuadsThroughTheRenderer)->Unit(benchmark::kMillisecond);

constexpr int kSpeakers = 20;
constexpr int kFramesPerNewLine = 30;

// Creatures of the game model without art, so that only their speech adds to the frame, in
// sight around the centre; they leave the view again when the benchmark ends.
struct Speakers
{
    explicit Speakers(Scene& scene) : m_scene(scene)
    {
        for (int n = 0; n < kSpeakers; ++n)
        {
            auto* creature = Model::Creature::CreateCreature(GC::New<StorageObject>(scene.gui->GetObjectStorage()));
            creature->Initialize(scene.sprites);
            creature->MoveTo(TilePosition{96 + (n % 5) * 3, 96 + (n / 5) * 3, 0}, scene.space);
            m_creatures.push_back(creature);
            scene.placed.push_back(creature);
            Say(n, 0);
        }
        // The drawables are made and the first messages laid out.
        for (int frame = 0; frame < 3; ++frame)
            scene.Frame();
        Scene::Finish();
    }
    Speakers(const Speakers&) = delete;
    Speakers& operator=(const Speakers&) = delete;
    ~Speakers()
    {
        for (Model::Creature* creature : m_creatures)
            creature->MoveTo(TilePosition{5, 5, 0}, m_scene.space);
    }

    // How many of them the view shows speaking.
    int CountShown() const
    {
        int shown = 0;
        for (Model::Creature* creature : m_creatures)
            if (auto* drawable = Testing::FindDrawable<CreatureDrawable>(m_scene.view, creature);
                drawable != nullptr && drawable->HasMessages() && m_scene.view->IsOverlayRegistered(drawable))
                ++shown;
        return shown;
    }

    void Say(int speaker, int line)
    {
        const std::string text = "Line " + std::to_string(line) + " of speaker " + std::to_string(speaker) +
                                 ": fair winds and a full purse to you, stranger.";
        m_creatures[static_cast<std::size_t>(speaker)]->ShowSpeech(std::u16string(text.begin(), text.end()), 0);
    }

private:
    Scene& m_scene;
    std::vector<Model::Creature*> m_creatures;
};

// One of the speakers says something new every kFramesPerNewLine frames.
void TimeSpeakingFrames(benchmark::State& state, Scene& scene)
{
    Speakers speakers(scene);
    TimeFrames(state, scene,
               [&speakers](int frame)
               {
                   if (frame % kFramesPerNewLine == 0)
                       speakers.Say((frame / kFramesPerNewLine) % kSpeakers, frame);
               });
    state.counters["speaking"] = speakers.CountShown();
}

void BM_FullFrameWithTwentySpeakers(benchmark::State& state)
{
    TimeSpeakingFrames(state, TheScene());
}
BENCHMARK(BM_FullFrameWithTwentySpeakers)->Unit(benchmark::kMillisecond);

// Both at once: the 20 speakers under rain at full intensity.
void BM_FullFrameWithSpeakersAndWeather(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.view->SetWeather(WeatherOverlay::kRain, 1.0f);
    TimeSpeakingFrames(state, scene);
    scene.view->SetWeather(0, 0.0f);
}
BENCHMARK(BM_FullFrameWithSpeakersAndWeather)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
