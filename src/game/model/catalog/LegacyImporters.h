#pragma once
// The converters of the old data files ("prefsuff.dat", "objects.dat", the skill and action
// definitions, "magic.dat", "monsters.dat") into storage templates. The GM tools implement them;
// the defaults convert nothing and answer false. Main thread.

namespace Corvanth
{
class ObjectStorage;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Model
{

class LegacyImporters
{
public:
    virtual ~LegacyImporters() = default;

    virtual bool ImportPrefixSuffixDat(ObjectStorage* storage, VirtualFileSystem* source);
    virtual bool ImportObjectsDat(ObjectStorage* storage, VirtualFileSystem* source);
    virtual bool ImportSkillActions(ObjectStorage* storage, VirtualFileSystem* source);
    virtual bool ImportMagicDat(ObjectStorage* storage, VirtualFileSystem* source);
    virtual bool ImportMonstersDat(ObjectStorage* storage, VirtualFileSystem* source);
};

// Runs the five in the order above, whatever each answers; the result is the monsters' answer.
bool RunLegacyImporters(LegacyImporters& importers, ObjectStorage* storage, VirtualFileSystem* source);

} // namespace Corvanth::Model
