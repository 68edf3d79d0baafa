#pragma once
// The process-wide table of fixed art (tiles, walls, objects) that maps and game data name by a
// numeric fixed art id: its art file, size, description, tags and special tile behaviours,
// loaded once at start-up from the SQLite file "Data/Art.frc". Main thread: filled by Load before
// any other thread reads it, read-only until Clear at exit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Corvanth
{

// A light of one variant of a wall tile.
struct ArtLight
{
    // Low nibble: direction code 1-4; bit 0x10: the light is directed.
    std::uint8_t direction = 0;
    float radius = 0;
    float red = 0;
    float green = 0;
    float blue = 0;

    static bool IsDirected(std::uint8_t direction);
    // The step of a direction code: 1 (-1, 0), 2 (+1, 0), 3 (0, -1), 4 (0, +1), others (0, 0).
    static void DecodeDirection(std::uint8_t direction, std::int32_t& first, std::int32_t& second);
    // Degrees: 1 gives 45, 2 gives -135, 3 gives -45, 4 gives 135, others 0.
    static float DirectionAngle(std::uint8_t direction);
};

// A stair of one variant of a wall tile.
struct ArtStair
{
    std::uint8_t b = 0;
    std::uint8_t t = 0;
};

struct ArtEntry
{
    static constexpr std::size_t kVariants = 8;

    // Ground behaviour bits.
    static constexpr std::uint8_t kGroundWater = 0x01;
    static constexpr std::uint8_t kGroundLava = 0x02;
    static constexpr std::uint8_t kGroundMining = 0x04;
    static constexpr std::uint8_t kGroundBridge = 0x08;
    static constexpr std::uint8_t kGroundDecal = 0x10;
    // Wall behaviour bits; a door (0x10) is always also two-state visual (0x08).
    static constexpr std::uint8_t kWallChoppableTree = 0x01;
    static constexpr std::uint8_t kWallWalkThrough = 0x02;
    static constexpr std::uint8_t kWallSeeThrough = 0x04;
    static constexpr std::uint8_t kWallTwoStateVisual = 0x08;
    static constexpr std::uint8_t kWallTwoStateDoor = 0x18;
    static constexpr std::uint8_t kWallStair = 0x20;
    static constexpr std::uint8_t kWallLight = 0x40;

    std::u16string description;
    // Trimmed, never empty for a stored entry.
    std::string filename;
    // -1 when the database has no size.
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::uint8_t groundFlags = 0;
    std::uint8_t wallFlags = 0;
    // -96 to 96.
    std::int8_t sinkDepth = 0;
    // 0 to 4.
    float speed = 1.0f;
    ArtLight lights[kVariants];
    ArtStair stairs[kVariants];
    // The entry's tag ids, contiguous in the database's shared array; null and 0 without tags.
    const std::int32_t* tags = nullptr;
    std::int32_t tagCount = 0;

    bool HasSize() const { return width > 0 && height > 0; }
    std::span<const std::int32_t> GetTags() const { return {tags, static_cast<std::size_t>(tagCount)}; }
};

struct ArtTag
{
    std::u16string name;
    std::u16string category;
    // The hint text split at every comma, pieces kept as they are.
    std::vector<std::string> hints;

    // Whether the word is one of the hints (exact and whole); a null word throws the argument-null
    // error.
    bool Contains(const char* word) const;
    // "category » name", or the name alone without a category.
    std::u16string GetText() const;
    bool HasCategory() const { return !category.empty(); }
};

class ArtDatabase
{
public:
    static constexpr const char* kPath = "Data/Art.frc";

    ArtDatabase() = delete;

    // Reads kPath, relative to the working directory, after a Clear. Failures propagate and keep
    // what was read before them: the Database and Statement errors, the strict UTF-8 decoder's,
    // std::invalid_argument for a variant that is not a number, and BadImageFormatException
    // "Something went wrong. There is a duplicate fixed art ID.", "... We ran out of tag
    // entries." or "... We didn't record all the tag entries.".
    static void Load();
    static void Clear();

    // The stored entry, tag or file name, or a shared empty one for id 0 and unknown ids.
    static const ArtEntry& GetEntry(std::int32_t fixedId);
    static const std::string& GetFilename(std::int32_t fixedId);
    static const ArtTag& GetTag(std::int32_t tagId);

    // Every stored fixed id and every stored tag id (a repeated tag id twice), in load order.
    static std::span<const std::int32_t> GetFixedIds();
    static std::span<const std::int32_t> GetTagIds();

    // Whether the entry passes a tag filter: a tag whose hints hold "all" passes every entry with
    // a tag of the same category, any other tag the entries that carry it.
    static bool MatchesTag(const ArtEntry& entry, std::int32_t tagId);
    // Whether one of the entry's tags has the word among its hints; a null word throws the
    // argument-null error.
    static bool HasTagWithHint(const char* word, const ArtEntry& entry);
    // The art filter's name for the same test: whether some tag of the entry holds the keyword.
    static bool HasAnyTag(const char* keyword, const ArtEntry& entry);
};

} // namespace Corvanth
