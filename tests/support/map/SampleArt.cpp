#include "support/map/SampleArt.h"

#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/ArtDatabaseFile.h"
#include "support/art/PC3Writer.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Corvanth::Testing
{

namespace
{

using C = SampleArtColors;
using P = SampleArtPlaces;

SampleArtEntry Ground(std::int32_t code, SampleArtColor color)
{
    const std::int32_t id = 1000 + code;
    return {id, "Art/Tiles/" + std::to_string(id) + ".png", P::kGroundWidth, P::kGroundHeight, color, {}, {}};
}

SampleArtEntry Wall(std::int32_t code, SampleArtColor color, std::string behavior = {},
                    std::string properties = {}, const char* extension = ".png")
{
    const std::int32_t id = 3000 + code;
    return {id,
            "Art/Tiles/" + std::to_string(id) + extension,
            P::kWallWidth,
            P::kWallHeight,
            color,
            std::move(behavior),
            std::move(properties)};
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string LampProperties()
{
    // Printed by hand: the values are exact in binary, and the text never follows a locale.
    return "{\"dir\": " + std::to_string(C::kLampDirection) +
           ", \"radius\": 3, \"r\": 1, \"g\": 0.8, \"b\": 0.4}";
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& path)
{
    return path.parent_path() / (".~" + std::to_string(::getpid()) + path.filename().string());
}

void Replace(const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    const std::filesystem::path temporary = TemporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    Replace(temporary, path);
}

// The eight variants side by side, all of the colour.
void WritePicture(const RefPtr<VirtualFileSystem>& fileSystem, const std::filesystem::path& dataFolder,
                  const SampleArtEntry& entry)
{
    const auto width = static_cast<std::uint32_t>(entry.width * P::kVariants);
    const auto height = static_cast<std::uint32_t>(entry.height);
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
    {
        const std::vector<std::uint32_t> row(width, entry.color.Rgba());
        ImageLock lock(*image, "sample art", 2);
        for (std::uint32_t y = 0; y < height; ++y)
            image->WritePixels(0, y, row.data(), width);
    }
    const std::filesystem::path path = dataFolder / entry.fileName;
    const std::filesystem::path temporary = TemporaryBeside(path);
    const std::string relative = std::filesystem::relative(temporary, dataFolder).generic_string();
    ImageCodec::ForExtension(entry.fileName)->SaveFile(MakeRef<Path>(fileSystem, relative), image);
    Replace(temporary, path);
}

std::string SolidChain(SampleArtColor color)
{
    const std::vector<std::uint32_t> pixels(std::size_t{P::kWallWidth} * P::kWallHeight, color.Rgba());
    return WriteFrame(EncodeFrame(0, 0, P::kWallWidth, P::kWallHeight, 1, pixels));
}

} // namespace

std::string MakeDoorArchive(SampleArtColor shut, SampleArtColor open)
{
    PC3Index index;
    index.frameWidth = P::kWallWidth;
    index.frameHeight = P::kWallHeight;
    index.directions = P::kVariants;
    index.chains = {{"Shut", 1}, {"Open", 1}};
    PC3Animations animations;
    animations.animations = {{"shut", "Shut", 0.5f, 0, {PC3AnimationFrame{}}},
                             {"open", "Open", 0.5f, 0, {PC3AnimationFrame{}}}};
    animations.states = {"shut", "open"};
    animations.transitions = {
        {{"shut"}, 1, 0, 0}, {{"open"}, 1, 1, 1}, {{"open"}, 1, 0, 1}, {{"shut"}, 1, 1, 0}};
    animations.automatic = {1, 2};
    animations.entryState = 1;
    std::vector<std::pair<std::string, std::string>> members = {{"index.pc3i", WriteIndex(index)},
                                                                {"anims.pc3a", WriteAnimations(animations)}};
    for (std::int32_t direction = 0; direction < P::kVariants; ++direction)
    {
        members.emplace_back("Shut.d" + std::to_string(direction) + ".pc3", SolidChain(shut));
        members.emplace_back("Open.d" + std::to_string(direction) + ".pc3", SolidChain(open));
    }
    return BuildContainer(members);
}

const std::vector<SampleArtEntry>& SampleArtEntries()
{
    static const std::vector<SampleArtEntry> entries = {
        Ground(2, C::kGrass),
        Ground(3, C::kDarkGrass),
        Ground(20, C::kUpperFloor),
        Ground(40, C::kHouseFloor),
        Ground(500, C::kRoad),
        Ground(999, C::kPond),
        Wall(1, C::kWall),
        Wall(2, C::kStair, "wall-stair", "{\"b\": 0, \"t\": 96}"),
        Wall(3, C::kDoorShut, "wall-2state-door", {}, ".pc3"),
        Wall(P::kLampWallCode, C::kLampWall, "wall-light", LampProperties()),
    };
    return entries;
}

std::string SampleArtRows()
{
    std::string rows;
    std::int32_t row = 0;
    for (const SampleArtEntry& entry : SampleArtEntries())
    {
        const std::string id = std::to_string(++row);
        rows += "INSERT INTO entries VALUES (" + id + ", " + std::to_string(entry.artId) + ", " +
                Quoted(entry.fileName) + ");";
        rows += "INSERT INTO entry_files VALUES (" + id + ", " + Quoted(entry.fileName) + ", " +
                std::to_string(entry.width) + ", " + std::to_string(entry.height) + ");";
        if (!entry.behavior.empty())
            rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", " + Quoted(entry.behavior) +
                    ", " + Quoted(entry.properties) + ", '');";
    }
    return rows;
}

void WriteSampleArt(const std::filesystem::path& dataFolder)
{
    std::filesystem::create_directories(dataFolder / "Art/Tiles");
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>(dataFolder.string()));
    for (const SampleArtEntry& entry : SampleArtEntries())
    {
        if (entry.fileName.ends_with(".pc3"))
            WriteBytes(dataFolder / entry.fileName, MakeDoorArchive(C::kDoorShut, C::kDoorOpen));
        else
            WritePicture(fileSystem, dataFolder, entry);
    }
    // Last, so that a database on disk always names pictures that are there.
    const std::filesystem::path database = dataFolder / "Data/Art.frc";
    const std::filesystem::path temporary = TemporaryBeside(database);
    WriteArtDatabase(temporary, SampleArtRows());
    Replace(temporary, database);
}

} // namespace Corvanth::Testing
