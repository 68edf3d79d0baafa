#pragma once
// The sample game art that goes with the sample map "Maps/nm1.map": the art database
// "Data/Art.frc" and a flat-colour picture per art id under "Art/Tiles/" (ground 64 x 32 and
// walls 64 x 64 per variant, the eight variants side by side; the door a ".pc3" archive with the
// states "open" and "shut"), and ".pc3" archives under "Art/Sprites/" for the creatures (a
// humanoid body with a "shadow" point and its armour layer, a monster that plays "destroy"), the
// sword on the map and the two blood effects; flat item pictures (inventory and portrait) under
// "Art/Items/" and the particle images under "Art/Particles/". Ground code 1 has no art. The tile
// art carries tags for the map editor's palettes (SampleArtTagIds). Made at build time, never
// committed.

#include "support/map/SampleArtColors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// The opaque part of a picture; empty for the whole picture.
struct SampleArtBox
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct SampleArtEntry
{
    std::int32_t artId = 0;
    std::string fileName;
    std::int32_t width = 0;
    std::int32_t height = 0;
    SampleArtColor color;
    // A special behaviour ("wall-stair", ...) and its properties as JSON; empty for none.
    std::string behavior;
    std::string properties;
    SampleArtBox opaque = {};
    // Empty: the file name.
    std::string description;
    std::vector<std::int32_t> tagIds;
};

// The tags of the sample art: "Ground" and "In-game" mark the art of the map editor's two
// palettes, the others describe it; "All ground" and "All walls" hold "all", "Deprecated"
// "deprecated".
struct SampleArtTagIds
{
    static constexpr std::int32_t kGround = 1;
    static constexpr std::int32_t kInGame = 2;
    static constexpr std::int32_t kGrass = 3;
    static constexpr std::int32_t kFloor = 4;
    static constexpr std::int32_t kRoad = 5;
    static constexpr std::int32_t kWater = 6;
    static constexpr std::int32_t kAllGround = 7;
    static constexpr std::int32_t kBrick = 8;
    static constexpr std::int32_t kStairs = 9;
    static constexpr std::int32_t kDoors = 10;
    static constexpr std::int32_t kLights = 11;
    static constexpr std::int32_t kAllWalls = 12;
    static constexpr std::int32_t kBanners = 13;
    static constexpr std::int32_t kDeprecated = 14;
};

struct SampleArtPlaces
{
    static constexpr std::int32_t kGroundWidth = 64;
    static constexpr std::int32_t kGroundHeight = 32;
    static constexpr std::int32_t kWallWidth = 64;
    static constexpr std::int32_t kWallHeight = 64;
    static constexpr std::int32_t kVariants = 8;
    static constexpr std::int32_t kLampWallCode = 4;
    // A ground piece tagged "deprecated", and a wall piece of four variants (a ".pc3" archive of
    // four directions), neither on the sample map.
    static constexpr std::int32_t kDeprecatedGroundArt = 1006;
    static constexpr std::int32_t kBannerArt = 3010;
    static constexpr std::int32_t kBannerVariants = 4;
    // Creature frames: the humanoid stands in its frame's bottom centre.
    static constexpr std::int32_t kHumanoidWidth = 48;
    static constexpr std::int32_t kHumanoidHeight = 96;
    static constexpr std::int32_t kMonsterWidth = 64;
    static constexpr std::int32_t kMonsterHeight = 48;
    static constexpr std::int32_t kSwordSize = 32;
    static constexpr std::int32_t kBloodSize = 16;
    // The armour covers the humanoid's rows from here to kArmorBottom.
    static constexpr std::int32_t kArmorTop = 36;
    static constexpr std::int32_t kArmorBottom = 70;
    static constexpr std::int32_t kMonsterArt = 2001;
    static constexpr std::int32_t kHumanoidArt = 2002;
    static constexpr std::int32_t kArmorArt = 2100;
    static constexpr std::int32_t kSwordArt = 4001;
    // Item pictures (inventory and portrait), apart from the tile art's ids.
    static constexpr std::int32_t kSwordPicture = 5001;
    static constexpr std::int32_t kBowPicture = 5002;
    static constexpr std::int32_t kShieldPicture = 5003;
    static constexpr std::int32_t kCoinsPicture = 5004;
    static constexpr std::int32_t kScrollPicture = 5005;
    static constexpr std::int32_t kBreastplatePicture = 5007;
    static constexpr std::int32_t kArrowsPicture = 5008;
    static constexpr std::int32_t kHairPortrait = 5106;
    static constexpr std::int32_t kHairPortraitFemale = 5107;
    static constexpr std::int32_t kBreastplatePortrait = 5108;
    static constexpr std::int32_t kSwordPortrait = 5101;
    // One inventory cell of a picture, in its pixels.
    static constexpr std::int32_t kItemCell = 32;
    // Portrait pictures are seen from the portrait layers' offset (-135, -116): the hair over the
    // paperdoll's head, the breastplate over its chest.
    static constexpr std::int32_t kPortraitWidth = 304;
    static constexpr std::int32_t kPortraitHeight = 348;
    static constexpr SampleArtBox kHairBox{194, 116, 244, 140};
    static constexpr SampleArtBox kChestBox{194, 161, 244, 241};
    // The sword upright in the paperdoll's weapon hand.
    static constexpr SampleArtBox kSwordHandBox{155, 166, 169, 296};
    // The particle images of the particle systems.
    static constexpr std::int32_t kParticleSize = 32;
    // The player bodies the server names: 100001 + body code (0 to 15).
    static constexpr std::int32_t kFirstPlayerBody = 100001;
    static constexpr std::int32_t kPlayerBodies = 16;
    // Status bar art, in logical pixels (the files are four times as large): the narrow bars of
    // small frames and the wide ones.
    static constexpr std::int32_t kSmallBarWidth = 6;
    static constexpr std::int32_t kSmallBarHeight = 32;
    static constexpr std::int32_t kBarWidth = 9;
    static constexpr std::int32_t kBarHeight = 48;
    static constexpr std::int32_t kBarArtScale = 4;
    // Minimap art: the sample map's side in tiles (its picture is twice as wide as high), the
    // white marker's and the ping spot's sides.
    static constexpr std::int32_t kMinimapMapSize = 512;
    static constexpr std::int32_t kMarkerSize = 5;
    static constexpr std::int32_t kPingSize = 9;
};

// The sample minimap picture's pixel at minimap pixel (x, y) (x counted from the picture's
// centre column, y from its top row): inside the map's diamond red = tile x / 2, green = tile y / 2,
// blue 96, opaque; outside transparent black.
constexpr std::uint32_t MinimapPicturePixel(std::int32_t x, std::int32_t y)
{
    const std::int32_t tileX = (x + 2 * y) / 2;
    const std::int32_t tileY = (2 * y - x) / 2;
    constexpr std::int32_t size = SampleArtPlaces::kMinimapMapSize;
    if (x + 2 * y < 0 || 2 * y - x < 0 || tileX >= size || tileY >= size)
        return 0;
    return SampleArtColor{static_cast<std::uint8_t>(tileX / 2), static_cast<std::uint8_t>(tileY / 2), 96}.Rgba();
}

const std::vector<SampleArtEntry>& SampleArtEntries();
// The single pictures: the item pictures (solid) and the particle images (a dot).
const std::vector<SampleArtEntry>& SamplePictureEntries();
// A ".pc3" archive of 64 x 64 frames, eight directions: the states "shut" and "open", each
// looping a one-frame animation of one colour, with an interruptible transition each way; it
// starts shut.
std::string MakeDoorArchive(SampleArtColor shut, SampleArtColor open);
// A creature archive of frames of the size, eight directions, one still frame per state:
// "standing" (where it starts), "walking" and "dead", and "destroy" when asked for; the pixels of
// every frame are the frame's.
std::string MakeCreatureArchive(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels,
                                bool destroy, bool shadowPoint);
// An effect archive that plays "create" once, then "destroy", and is finished.
std::string MakeEffectArchive(SampleArtColor color);
// The SQL rows of the art database's tables for the entries.
std::string SampleArtRows();
// A ".pc3" archive of 64 x 64 frames with one chain and one direction per colour.
std::string MakeVariantArchive(const std::vector<SampleArtColor>& variants);
// Writes the pictures, the door archive and then the art database into the data folder; every
// file is replaced whole. Throws on a failure.
void WriteSampleArt(const std::filesystem::path& dataFolder);

} // namespace Corvanth::Testing
