// GameControlBase::Refresh with 64 sounds playing at still points and a still listener, beside 64
// bare alGetSourcei(AL_SOURCE_STATE) calls on sources of the same device, in the same run. Goal:
// at most 1.5x; nothing but the state queries reaches OpenAL while nothing moves. OpenAL Soft's
// null back end; the window comes from the X server (run under Xvfb).

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/frame/GameAudio.h"
#include "game/view/frame/GameControlElement.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundSystem.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"
#include "support/TempDir.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kSources = 64;

std::string SilentWave(std::uint32_t samples)
{
    std::string file = "RIFF";
    auto put32 = [&file](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(36 + samples * 2);
    file += "WAVEfmt ";
    put32(16);
    file += std::string("\x01\x00\x01\x00", 4);
    put32(22050);
    put32(44100);
    file += std::string("\x02\x00\x10\x00", 4);
    file += "data";
    put32(samples * 2);
    file += std::string(samples * 2, '\0');
    return file;
}

struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        SdlDriver::Initialize();
        VideoWindow* window = VideoWindow::Instance();
        // One window per process: after the other benchmarks of the program, theirs.
        if (!window->IsInitialized())
            window->Initialize(320, 240, 32);
        for (const char* folder : {"Gui", "Sounds"})
            std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / folder, data.Path() / folder,
                                  std::filesystem::copy_options::recursive);
        data.WriteFile("Sounds/Bench/Hum.wav", SilentWave(22050));
        auto files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
        files->SetAlias("icons:", "Gui/Art/Icons/Small/");
        files->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        gui = GC::New<GuiManager>(files, window, 1.0f, nullptr, nullptr, nullptr, false);
        // After the manager, whose sound manager then makes no music stream (no SoundFont here).
        SoundSystem::Initialize();
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64}));
        space->Initialize(sprites);
        view = CreateGameControl(gui->GetDesktop(), sprites, true, "Isometric");
        view->SetSpace(space, Vector3f{32, 32, 0});
        for (int i = 0; i < kSources; ++i)
            view->PlaySoundAt("Sounds/Bench/Hum.wav", Vector3f{float(i % 8) * 4, float(i / 8) * 4, 0}, false);
        // Looping, so that they play for the whole run.
        for (AudioSource* source : GameAudio::Get(gui)->GetSources())
            source->GetSound()->SetLooping(true);
        bare.resize(kSources);
        alGenSources(kSources, bare.data());
        for (ALuint source : bare)
        {
            alSourcei(source, AL_LOOPING, AL_TRUE);
            alSourcePlay(source);
        }
        view->Refresh(0.0f);
    }

    Testing::TempDir data;
    GuiManager* gui;
    SpriteManager* sprites;
    GridSpace* space;
    GameControlBase* view;
    std::vector<ALuint> bare;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_RefreshWith64Sounds(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.view->Refresh(0.0f);
    if (GameAudio::Get(scene.gui)->GetSources().size() != kSources)
        state.SkipWithError("the sounds stopped");
}

// Each query alone, or followed by alGetError as the sound layer makes it (it clears the error
// state after every OpenAL call): the refresh cannot go below the second.
template <bool ClearError>
void QueryStates(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        ALint playing = 0;
        for (ALuint source : scene.bare)
        {
            ALint value = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &value);
            if constexpr (ClearError)
                alGetError();
            playing += value == AL_PLAYING;
        }
        benchmark::DoNotOptimize(playing);
    }
}

void BM_Bare64StateQueries(benchmark::State& state)
{
    QueryStates<false>(state);
}

void BM_Bare64StateQueriesWithErrorClear(benchmark::State& state)
{
    QueryStates<true>(state);
}

BENCHMARK(BM_RefreshWith64Sounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare64StateQueries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare64StateQueriesWithErrorClear)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
