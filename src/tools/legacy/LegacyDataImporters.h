#pragma once
// The converters of the older data files behind the game model's importer interface, which the
// client's "-convert" start-up mode runs. Main thread.

#include "game/model/catalog/LegacyImporters.h"

#include <filesystem>

namespace Corvanth::Tools
{

// Each converter answers true once it has written its templates; failures propagate.
class LegacyDataImporters : public Model::LegacyImporters
{
public:
    bool ImportPrefixSuffixDat(ObjectStorage* storage, VirtualFileSystem* source) override;
    bool ImportObjectsDat(ObjectStorage* storage, VirtualFileSystem* source) override;
    bool ImportSkillActions(ObjectStorage* storage, VirtualFileSystem* source) override;
    bool ImportMagicDat(ObjectStorage* storage, VirtualFileSystem* source) override;
    bool ImportMonstersDat(ObjectStorage* storage, VirtualFileSystem* source) override;
};

// Makes the folders below the data folder that the converted documents are saved in, where they
// are missing (saving a document makes no folder). A folder that cannot be made is left to the
// save to report.
void CreateLegacyOutputFolders(const std::filesystem::path& dataFolder);

} // namespace Corvanth::Tools
