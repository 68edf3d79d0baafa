/*
 * Each method passes its storage and source to the free converter of the same name and answers
 * true when that returns, so failure leaves as an exception and not as false.
 */
#include "LegacyDataImporters.h"

#include "MagicImporter.h"
#include "MonstersImporter.h"
#include "ObjectsImporter.h"
#include "PrefixSuffixImporter.h"
#include "SkillsImporter.h"

#include <system_error>

namespace Corvanth::Tools
{

bool LegacyDataImporters::ImportPrefixSuffixDat(ObjectStorage* storage, VirtualFileSystem* source)
{
    // The Tools:: qualifier picks the free function; the bare name would find this method first
    // and call itself without end.
    Tools::ImportPrefixSuffixDat(storage, source);
    return true;
}

bool LegacyDataImporters::ImportObjectsDat(ObjectStorage* storage, VirtualFileSystem* source)
{
    Tools::ImportObjectsDat(storage, source);
    return true;
}

bool LegacyDataImporters::ImportSkillActions(ObjectStorage* storage, VirtualFileSystem* source)
{
    Tools::ImportSkillActions(storage, source);
    return true;
}

bool LegacyDataImporters::ImportMagicDat(ObjectStorage* storage, VirtualFileSystem* source)
{
    Tools::ImportMagicDat(storage, source);
    return true;
}

bool LegacyDataImporters::ImportMonstersDat(ObjectStorage* storage, VirtualFileSystem* source)
{
    Tools::ImportMonstersDat(storage, source);
    return true;
}

void CreateLegacyOutputFolders(const std::filesystem::path& dataFolder)
{
    for (const char* folder : {"Data/Objects/Modifiers", "Data/Skills/Creation", "Data/Spells", "Data/Creatures"})
    {
        // With an error_code the call reports a failed folder instead of throwing, so the loop
        // goes on to the remaining folders.
        std::error_code error;
        std::filesystem::create_directories(dataFolder / folder, error);
    }
}

} // namespace Corvanth::Tools
