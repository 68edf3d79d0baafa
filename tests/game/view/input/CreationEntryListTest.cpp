// The creation-entry views: the list over "Entries", each entry's name, code and requirements,
// the derived list that leaves its original alone, and the "Creation GUI" text.

#include "game/view/input/CreationEntryList.h"

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/stream/MemoryBuffer.h"
#include "data/support/StorageTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

// Builds a storage object with two embedded entries and reads it back through the creation-entry
// views. The lists hold no copy of the count: they look at the storage object behind them, so the
// tests change that object and ask the list again. The derived list is compared with its original
// to show that a change to one stays out of the other.
class CreationEntryListTest : public StorageTest
{
protected:
    // Two entries: "Ink" (code 0A1B, needs Scribing 5) and "Quill" (code FF).
    StorageObject* TwoEntries()
    {
        StorageObject* data = m_storage->CreateObject(nullptr);
        // The length has its own key beside the element keys Entries[0] and Entries[1], so it has
        // to agree with the embeds set below.
        data->SetInteger("embed-array:Entries.Length", 2);
        StorageObject* ink = m_storage->CreateObject(nullptr);
        ink->SetText("Name", u"Ink");
        ink->SetString("Code", "0A1B");
        ink->SetInteger("Requires[Scribing]", 5);
        StorageObject* quill = m_storage->CreateObject(nullptr);
        quill->SetText("Name", u"Quill");
        quill->SetString("Code", "FF");
        data->SetEmbed("Entries[0]", ink);
        data->SetEmbed("Entries[1]", quill);
        return data;
    }
};

TEST_F(CreationEntryListTest, EntriesAreReadFromTheArray)
{
    CreationEntryList* list = CreateCreationEntryList(TwoEntries());
    ASSERT_EQ(list->GetCount(), 2u);
    CreationEntry* ink = list->GetEntry(0);
    EXPECT_EQ(ink->GetName(), u"Ink");
    const RefPtr<MemoryBuffer> code = ink->GetCode();
    // The code text is read as pairs of hex digits: 0A1B gives two bytes, 0A and then 1B.
    ASSERT_EQ(code->GetLength(), 2u);
    EXPECT_EQ(code->GetData()[0], 0x0A);
    EXPECT_EQ(code->GetData()[1], 0x1B);
    EXPECT_EQ(ink->GetIntegerRequirement("Scribing"), 5);
    EXPECT_EQ(list->GetEntries().at(1)->GetName(), u"Quill");
    // Index 2 equals the count and is the first one past the end.
    EXPECT_THROW(list->GetEntry(2), ArgumentOutOfRangeException);
}

TEST_F(CreationEntryListTest, TheDerivedListLeavesTheOriginalAlone)
{
    StorageObject* data = TwoEntries();
    CreationEntryList* derived = CreateDerivedCreationEntryList(data);
    EXPECT_NE(derived->GetStorageObject(), data);
    EXPECT_EQ(derived->GetCount(), 2u);
    // Shortening the derived object's array shows in the existing derived list at once. A list
    // made afterwards over the original still counts 2, so the two objects do not share the
    // length.
    derived->GetStorageObject()->SetInteger("embed-array:Entries.Length", 1);
    EXPECT_EQ(derived->GetCount(), 1u);
    EXPECT_EQ(CreateCreationEntryList(data)->GetCount(), 2u);
}

TEST_F(CreationEntryListTest, NullObjectsAreRefusedAndTheCreationGuiIsAText)
{
    ExpectThrowText<NullPointerException>([] { CreateCreationEntryList(nullptr); },
                                          "storageObject: Must not be null.");
    ExpectThrowText<NullPointerException>([] { CreateDerivedCreationEntryList(nullptr); },
                                          "storageObject: Must not be null.");
    StorageObject* skill = m_storage->CreateObject(nullptr);
    // Reading before anything was set must not throw.
    EXPECT_EQ(GetCreationGui(skill), "");
    SetCreationGui(skill, "Standard");
    EXPECT_EQ(GetCreationGui(skill), "Standard");
}

} // namespace
} // namespace Corvanth::Testing
