/*
 * Lays typed views over storage objects, so that reads and writes of a name or a code go straight
 * to the stored fields. A list keeps no entries of its own: each call opens the element array anew
 * and wraps the elements it needs in new CreationEntry objects.
 */
#include "CreationEntryList.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/stream/MemoryBuffer.h"
#include "gui/GuiManager.h"
#include "media/art/ArtDatabase.h"

namespace Corvanth
{

// DataView is a virtual base, so this constructor initialises it itself. Both bases must get the
// same object, or the name and the requirements would come from different records.
CreationEntry::CreationEntry(StorageObject* storageObject)
    : DataView(storageObject), Model::ItemRequirements(storageObject)
{
}

std::u16string CreationEntry::GetName() const
{
    return GetStorageObject()->GetText("Name");
}

void CreationEntry::SetName(const std::u16string& name)
{
    GetStorageObject()->SetText("Name", name);
}

RefPtr<MemoryBuffer> CreationEntry::GetCode() const
{
    return HexDecode(GetStorageObject()->GetString("Code"));
}

Image* CreationEntry::GetPreviewPicture(GuiManager* manager) const
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    // A missing field counts as picture 0.
    const std::int32_t id = GetStorageObject()->GetIntegerOr("Preview Picture", 0);
    return manager->GetImage(ArtDatabase::GetFilename(id));
}

CreationEntryList::CreationEntryList(StorageObject* storageObject) : DataView(storageObject) {}

std::uint32_t CreationEntryList::GetCount() const
{
    return EmbedArray(GetStorageObject(), kElementKey).Count();
}

CreationEntry* CreationEntryList::GetEntry(std::uint32_t index) const
{
    const EmbedArray entries(GetStorageObject(), kElementKey);
    // The last valid index is the count less one, so an empty list refuses index 0 as well.
    if (index >= entries.Count())
        ThrowArgumentOutOfRangeException("index");
    return GC::New<CreationEntry>(entries.At(index));
}

std::vector<CreationEntry*> CreationEntryList::GetEntries() const
{
    // An empty array gives an empty vector, and the order is that of ToList.
    std::vector<CreationEntry*> entries;
    for (StorageObject* element : EmbedArray(GetStorageObject(), kElementKey).ToList())
        entries.push_back(GC::New<CreationEntry>(element));
    return entries;
}

CreationEntryList* CreateCreationEntryList(StorageObject* storageObject)
{
    if (storageObject == nullptr)
        ThrowNullPointerException("storageObject");
    return GC::New<CreationEntryList>(storageObject);
}

CreationEntryList* CreateDerivedCreationEntryList(StorageObject* storageObject)
{
    if (storageObject == nullptr)
        ThrowNullPointerException("storageObject");
    // The derived object is created in the same storage as its base.
    return GC::New<CreationEntryList>(storageObject->GetStorage()->CreateObject(storageObject));
}

std::string GetCreationGui(StorageObject* skill)
{
    if (skill == nullptr)
        ThrowNullPointerException("skill");
    return std::string(skill->GetString("Creation GUI"));
}

void SetCreationGui(StorageObject* skill, const std::string& gui)
{
    if (skill == nullptr)
        ThrowNullPointerException("skill");
    skill->SetString("Creation GUI", gui);
}

} // namespace Corvanth
