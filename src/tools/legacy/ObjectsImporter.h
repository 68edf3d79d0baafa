#pragma once
// The converter of "objects.dat", the older item table, into Data/Objects/<n>.xml: each item
// inherits from its kind's template under Data/Objects/Templates/ (or a named one) and gets its
// names, pictures, weapon, armor and potion values, durability, bonuses, art, light, colouring
// and requirements. Main thread.

namespace Corvanth
{
class ObjectStorage;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// A missing file, a failed read or a missing parent template ends the run with its error; a
// parent name that would leave Data/Objects/ ends it with "objects.dat record <n>: bad template
// name.".
void ImportObjectsDat(ObjectStorage* storage, VirtualFileSystem* fileSystem);

} // namespace Corvanth::Tools
