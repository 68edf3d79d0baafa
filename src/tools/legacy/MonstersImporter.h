#pragma once
// The converter of "monsters.dat", the older creature table, with its art resources in
// "resource.msl", into Data/Creatures/<n>.xml (counted from 1) below the common creature template.
// Main thread.

#include <cstdint>
#include <string_view>

namespace Corvanth
{
class ObjectStorage;
class StorageObject;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// Embeds an instance of Data/Objects/<number>.xml as Equipment[<slot>] of the creature, or gives
// the creature's own equipment there that template; nothing for 0. A missing object template
// throws the file-not-found error.
void AddLegacyEquipment(ObjectStorage* storage, StorageObject* creature, std::string_view slot,
                        std::int32_t number);

// A missing file, a failed read, or a missing creature or equipment template ends the run with
// its error.
void ImportMonstersDat(ObjectStorage* storage, VirtualFileSystem* fileSystem);

} // namespace Corvanth::Tools
