// libFuzzer target of the PC1 archive: a single PC1 picture opened through the art archive manager
// and read by its chain into a texture, with the crop and anchor that the client's load-options
// hook takes from the art database. The input is a flags byte, the art entry's width and height
// (16-bit little-endian, signed) and then the picture file. Flags: bits 0-1 the archive's name
// ("ArtDir/3/5.pc1", whose entry the database holds; "ArtDir/3/6.pc1", which has none;
// "Art/x@2x.pc1" and "Art/x@4x.pc1", high-resolution art), bits 2-3 the art scale (1, 2, 1.5 or
// 0.5), bit 4 counts every name as creature art, bit 5 asks for the chain a second time (each
// request reads the picture again).
//
// The window is SDL's off-screen one, so no display is needed; the art database is written to a
// folder of its own and read from there as the client reads it. A picture that does not load leaves the chain
// empty; one that loads gives one frame, and the archive's anchor is the hook's.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/sql/Database.h"
#include "data/stream/MemoryBuffer.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "media/art/ArtHooks.h"
#include "media/art/PC1Archive.h"
#include "media/image/ImageCodec.h"
#include "media/image/programs/InputFileSystem.h"
#include "platform/image/Image.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace Corvanth;

namespace
{

constexpr const char* kNames[] = {"ArtDir/3/5.pc1", "ArtDir/3/6.pc1", "Art/x@2x.pc1", "Art/x@4x.pc1"};
constexpr float kScales[] = {1.0f, 2.0f, 1.5f, 0.5f};
// Pictures larger than this are skipped: they only cost time and memory.
constexpr std::uint64_t kMaxPixels = 1 << 18;
constexpr std::uint32_t kMaxSide = 2048;

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "PC1 archive: %s %s\n", what, detail);
    std::abort();
}

std::string g_folder;

void RemoveOwnFolder()
{
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
}

VideoWindow* Start()
{
    static VideoWindow* window = []
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string folder = (std::filesystem::temp_directory_path() / "velmor-pc1-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            Fail("cannot make a working folder");
        g_folder = folder;
        std::atexit(RemoveOwnFolder);
        std::filesystem::create_directory(g_folder + "/Data");
        SetPC1LoadOptionsHook(&PC1Archive::FillOptionsFromArtDatabase);
        try
        {
            SdlDriver::Initialize();
            VideoWindow* made = VideoWindow::Instance();
            made->Initialize(64, 64, 32);
            return made;
        }
        catch (const std::exception& error)
        {
            Fail("start-up failed:", error.what());
        }
    }();
    return window;
}

// The entry of "ArtDir/3/5.pc1" (fixed art id 3005), written and loaded again when its size
// changes.
void UseEntrySize(std::int32_t width, std::int32_t height)
{
    static bool written = false;
    static std::int32_t lastWidth = 0;
    static std::int32_t lastHeight = 0;
    if (written && width == lastWidth && height == lastHeight)
        return;
    const std::string path = g_folder + "/" + ArtDatabase::kPath;
    std::remove(path.c_str());
    {
        RefPtr<Database> database = Database::Open(path, true, true);
        database->Execute(
            "PRAGMA synchronous = OFF;"
            "CREATE TABLE entries(id INTEGER PRIMARY KEY, fixed_id INTEGER, description TEXT);"
            "CREATE TABLE entry_files(id INTEGER, filename TEXT, width INTEGER, height INTEGER);"
            "CREATE TABLE entry_special_behaviors(entry_id INTEGER, behavior_type TEXT, behavior_properties "
            "TEXT, behavior_variants TEXT);"
            "CREATE TABLE tags(id INTEGER, name TEXT, category TEXT, hint TEXT);"
            "CREATE TABLE entry_tags(entry_id INTEGER, tag_id INTEGER);"
            "INSERT INTO entries VALUES (1, 3005, 'fuzzed creature');"
            "INSERT INTO entry_files VALUES (1, 'ArtDir/3/5.pc1', " +
            std::to_string(width) + ", " + std::to_string(height) + ");");
    }
    // The database is read relative to the working folder; the fuzzer's own folder is current
    // again afterwards, for its relative corpus paths.
    const int previous = open(".", O_RDONLY | O_DIRECTORY);
    if (previous < 0 || chdir(g_folder.c_str()) != 0)
        Fail("cannot enter the working folder", g_folder.c_str());
    ArtDatabase::Load();
    if (fchdir(previous) != 0)
        Fail("cannot leave the working folder");
    close(previous);
    written = true;
    lastWidth = width;
    lastHeight = height;
}

std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

void Exercise(PC1Archive& archive, bool twice)
{
    for (int request = 0; request < (twice ? 2 : 1); ++request)
    {
        ImageChain* chain = archive.GetImageChain(kPC1BitmapName, 0, 0);
        Image* frame = chain->GetFrame(0, 0);
        if (!frame)
        {
            if (chain->GetColumns() != 0 && request == 0)
                Fail("an empty chain has columns");
            continue;
        }
        if (chain->GetColumns() != 1 || chain->GetRows() != 1)
            Fail("a loaded chain is not one frame");
        volatile std::int32_t sink = 0;
        const std::int32_t width = frame->GetWidth();
        const std::int32_t height = frame->GetHeight();
        for (const std::int32_t x : {0, width / 2, width - 1, width})
            for (const std::int32_t y : {0, height / 2, height - 1, height})
                sink = sink + frame->HitTest(x, y, 1, 1);
        (void)sink;
    }
    ImageLoadOptions options;
    FillPC1LoadOptions(archive.GetName(), options);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (archive.GetAnimationOffset("dr", x, y) &&
        (!options.anchorFlag || x != options.anchor.right || y != options.anchor.bottom))
        Fail("the anchor is not the hook's");
}

} // namespace

// The window and the working folder are made before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5 || size > 0xFFFFFFFFu)
        return 0;
    if (size >= 5 + 12 && (ReadUInt32(data + 5 + 4) > kMaxSide || ReadUInt32(data + 5 + 8) > kMaxSide ||
                           std::uint64_t(ReadUInt32(data + 5 + 4)) * ReadUInt32(data + 5 + 8) > kMaxPixels))
        return 0;
    VideoWindow* window = Start();
    const std::uint8_t flags = data[0];
    const auto width = static_cast<std::int16_t>(data[1] | (data[2] << 8));
    const auto height = static_cast<std::int16_t>(data[3] | (data[4] << 8));
    try
    {
        UseEntrySize(width, height);
    }
    catch (const std::exception& error)
    {
        Fail("the art database did not write:", error.what());
    }
    CreatureArtTest creatureTest = nullptr;
    if (flags & 16)
        creatureTest = [](const std::string&) { return true; };
    SetCreatureArtTest(creatureTest);

    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(
        MakeRef<InputFileSystem>(MakeRef<MemoryBuffer>(data + 5, static_cast<std::uint32_t>(size - 5))));
    auto* manager = GC::New<ArtArchiveManager>(fileSystem, kScales[(flags >> 2) & 3]);
    auto* archive = dynamic_cast<PC1Archive*>(manager->OpenArchive(kNames[flags & 3]));
    if (!archive)
        Fail("a .pc1 name did not open as a PC1 archive");
    try
    {
        Exercise(*archive, (flags & 32) != 0);
    }
    catch (const std::exception& error)
    {
        Fail("asking for the chain threw:", error.what());
    }

    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::AddRoot(window);
    GC::Collect();
    return 0;
}
