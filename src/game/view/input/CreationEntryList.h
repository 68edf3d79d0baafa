#pragma once
// The data views of a skill's creation entries, as the skill creation and scribery windows and
// the creation road of the selected action read them: a list over the "Entries" array of a
// storage object, each element a CreationEntry with its name, the code it sends, its preview
// picture and its requirements. Collectable; main thread only.

#include "core/RefCounted.h"
#include "game/model/items/ItemRequirements.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class GuiManager;
class Image;
class MemoryBuffer;
class StorageObject;

class CreationEntry : public Model::ItemRequirements
{
public:
    // A null object throws the argument-null error.
    explicit CreationEntry(StorageObject* storageObject);

    std::u16string GetName() const;
    void SetName(const std::u16string& name);
    // The bytes of the hexadecimal "Code".
    RefPtr<MemoryBuffer> GetCode() const;
    // The art of "Preview Picture" through the art database and the manager's image cache; an id
    // of 0 or one the database does not hold loads the empty file name.
    Image* GetPreviewPicture(GuiManager* manager) const;

    std::string_view GetTypeName() const override { return "Corvanth.CreationEntry"; }
    std::size_t GetSize() const override { return sizeof(CreationEntry); }

protected:
    ~CreationEntry() override = default;
};

class CreationEntryList : public virtual DataView
{
public:
    static constexpr const char* kElementKey = "Entries";

    // A null object throws the argument-null error.
    explicit CreationEntryList(StorageObject* storageObject);

    std::uint32_t GetCount() const;
    // A new entry over the element; an index past the end throws the argument-out-of-range error.
    CreationEntry* GetEntry(std::uint32_t index) const;
    std::vector<CreationEntry*> GetEntries() const;

    std::string_view GetTypeName() const override { return "Corvanth.CreationEntryList"; }
    std::size_t GetSize() const override { return sizeof(CreationEntryList); }

protected:
    ~CreationEntryList() override = default;
};

// Over the object itself.
CreationEntryList* CreateCreationEntryList(StorageObject* storageObject);
// Over a new object derived from it, so changes leave the original alone.
CreationEntryList* CreateDerivedCreationEntryList(StorageObject* storageObject);

// A skill template's "Creation GUI".
std::string GetCreationGui(StorageObject* skill);
void SetCreationGui(StorageObject* skill, const std::string& gui);

} // namespace Corvanth
