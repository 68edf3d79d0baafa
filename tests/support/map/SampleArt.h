#pragma once
// The sample game art that goes with the sample map "Maps/nm1.map": the art database
// "Data/Art.frc" and a flat-colour picture per art id under "Art/Tiles/" (ground 64 x 32 and
// walls 64 x 64 per variant, the eight variants side by side; the door a ".pc3" archive with the
// states "open" and "shut"). Ground code 1 has no art. Made at build time, never committed.

#include "support/map/SampleArtColors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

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
};

struct SampleArtPlaces
{
    static constexpr std::int32_t kGroundWidth = 64;
    static constexpr std::int32_t kGroundHeight = 32;
    static constexpr std::int32_t kWallWidth = 64;
    static constexpr std::int32_t kWallHeight = 64;
    static constexpr std::int32_t kVariants = 8;
    static constexpr std::int32_t kLampWallCode = 4;
};

const std::vector<SampleArtEntry>& SampleArtEntries();
// A ".pc3" archive of 64 x 64 frames, eight directions: the states "shut" and "open", each
// looping a one-frame animation of one colour, with an interruptible transition each way; it
// starts shut.
std::string MakeDoorArchive(SampleArtColor shut, SampleArtColor open);
// The SQL rows of the art database's tables for the entries.
std::string SampleArtRows();
// Writes the pictures, the door archive and then the art database into the data folder; every
// file is replaced whole. Throws on a failure.
void WriteSampleArt(const std::filesystem::path& dataFolder);

} // namespace Corvanth::Testing
