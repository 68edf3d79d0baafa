// Storing the settings menu's changes: StoreSettings with all nine keys pending, which writes the
// user settings through a temporary file, flush and rename, beside a bare write, fsync and rename
// of the same bytes in the same folder. No display is needed.

#include "client/ClientSettings.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/GuiManager.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Corvanth
{
namespace
{

constexpr const char* kUserFile = "Gui/Settings.User.xml";

// A folder with a user settings file and a record with every key pending.
struct SettingsFixture
{
    SettingsFixture()
    {
        folder.WriteFile(kUserFile, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Object />\n");
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string() + "/"));
        storage = GC::New<ObjectStorage>(fileSystem);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        settings = ReadSettingsFrom(manager, storage->Get(kUserFile));
        settings->soundVolume.Set(40);
        settings->musicVolume.Set(60);
        settings->width.Set(1280);
        settings->height.Set(720);
        settings->maxFrameRate.Set(30);
        settings->cursiveFonts.Set(true);
        settings->objectLabels.Set(false);
        settings->benchmarkMode.Set(true);
        settings->chatBridge.Set(true);
    }

    Testing::TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
    GuiManager* manager = nullptr;
    ClientSettings* settings = nullptr;
};

SettingsFixture& Fixture()
{
    static SettingsFixture fixture;
    return fixture;
}

void BM_StoreSettingsAllPending(benchmark::State& state)
{
    SettingsFixture& fixture = Fixture();
    for (auto _ : state)
    {
        bool restart = false;
        StoreSettings(*fixture.settings, restart);
        benchmark::DoNotOptimize(restart);
    }
}
BENCHMARK(BM_StoreSettingsAllPending)->Unit(benchmark::kMicrosecond);

// The same bytes written, synced and renamed into place by hand.
void BM_BareWriteSyncRename(benchmark::State& state)
{
    SettingsFixture& fixture = Fixture();
    bool restart = false;
    StoreSettings(*fixture.settings, restart);
    const std::filesystem::path target = fixture.folder / kUserFile;
    const std::string bytes = Testing::TempDir::ReadFile(target);
    const std::filesystem::path temporary = target.string() + ".bench";
    for (auto _ : state)
    {
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(file) != 0)
            state.SkipWithError("write failed");
        ::close(file);
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            state.SkipWithError("rename failed");
    }
}
BENCHMARK(BM_BareWriteSyncRename)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
