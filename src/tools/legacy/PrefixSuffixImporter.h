#pragma once
// The converter of "prefsuff.dat", the older table of item name prefixes (even records) and
// suffixes (odd records), into Data/Objects/Modifiers/<n>.xml, and the resistance writer that the
// object converter shares. Main thread.

#include <array>
#include <cstdint>

namespace Corvanth
{
class ObjectStorage;
class StorageObject;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// Lightning, fire, magic, poison, holy magic, paralysis, in hundredths.
using LegacyResistances = std::array<std::int16_t, 6>;

// Bonus[Resistance[<name>]] as a percentage for each value that is not 0.
void WriteResistanceBonuses(StorageObject* object, const LegacyResistances& resistances);

// One template per record; a missing file or a failed read ends the run with its error.
void ImportPrefixSuffixDat(ObjectStorage* storage, VirtualFileSystem* fileSystem);

} // namespace Corvanth::Tools
