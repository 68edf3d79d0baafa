/*
 * Supplies do-nothing defaults for the five conversion steps and a runner that calls them as
 * virtual methods, so an implementer can override just the steps it supports.
 */
#include "LegacyImporters.h"

namespace Corvanth::Model
{

bool LegacyImporters::ImportPrefixSuffixDat(ObjectStorage*, VirtualFileSystem*)
{
    return false;
}

bool LegacyImporters::ImportObjectsDat(ObjectStorage*, VirtualFileSystem*)
{
    return false;
}

bool LegacyImporters::ImportSkillActions(ObjectStorage*, VirtualFileSystem*)
{
    return false;
}

bool LegacyImporters::ImportMagicDat(ObjectStorage*, VirtualFileSystem*)
{
    return false;
}

bool LegacyImporters::ImportMonstersDat(ObjectStorage*, VirtualFileSystem*)
{
    return false;
}

bool RunLegacyImporters(LegacyImporters& importers, ObjectStorage* storage, VirtualFileSystem* source)
{
    importers.ImportPrefixSuffixDat(storage, source);
    importers.ImportObjectsDat(storage, source);
    importers.ImportSkillActions(storage, source);
    importers.ImportMagicDat(storage, source);
    // With this step left at its default the result is false, even if the earlier ones converted
    // something.
    return importers.ImportMonstersDat(storage, source);
}

} // namespace Corvanth::Model
