#pragma once
// The old numbering of creature parts, bodies and art files, resolved through the art
// database's id map, and the magic suffixes of old item names. Main thread (the art database is
// read-only after start-up).

#include <cstdint>
#include <string>

namespace Corvanth::Model
{

// 0 for 0; n + 10000 when the art database has a file for it, else 0.
std::int32_t LegacyCreaturePartArt(std::int32_t number);
// The same for a number read as 64 bits; one outside 32 bits has no art (0).
std::int32_t LegacyCreaturePartArt(std::int64_t number);
// 0 for 0; n + 1000 x (100 + the part code's offset). A part code above 12 throws
// RuntimeException "Bad part code!".
std::int32_t LegacyPartArt(std::int32_t number, std::int32_t partCode);
// -1 gives 0, anything else n + 100001.
std::int32_t LegacyBodyArt(std::int32_t number);
// The art file of id + group x 1000 + 100000, else "ArtDir/<group>.pc2/<id>.pc2".
std::string LegacyPc2ArtPath(std::int32_t group, std::int32_t id);
// The art file of id + group x 1000, else "ArtDir/<group>/<id>.pc1".
std::string LegacyPc1ArtPath(std::int32_t group, std::int32_t id);
// The two fixed forms: group 3 and group 1, both with ID = id + 1.
std::string LegacyPc1ArtPathGroup3(std::int32_t id);
std::string LegacyPc1ArtPathGroup1(std::int32_t id);
// " of grass blades (magic)" for 128 up to " of ricocheting (magic)" for 139; else empty.
std::u16string LegacyMagicSuffix(std::int32_t code);

} // namespace Corvanth::Model
