#pragma once
// The converter of "magic.dat", the older spell list, into Data/Spells templates, with the
// descriptions of the INI file "spelldb2.dat". Main thread.

namespace Corvanth
{
class ObjectStorage;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// A missing or malformed file ends the run with its error before any template is written.
void ImportMagicDat(ObjectStorage* storage, VirtualFileSystem* fileSystem);

} // namespace Corvanth::Tools
