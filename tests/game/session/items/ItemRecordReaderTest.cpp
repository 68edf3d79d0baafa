// The compact item record: its bit packing, the name cache and records of unknown objects.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/items/ItemData.h"
#include "game/session/items/ItemRecordReader.h"
#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Several records may be joined in the bytes, as each read continues where the previous one
// stopped.
ipacket PacketOf(const ScriptBytes& bytes)
{
    return ipacket(150, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

TEST(ItemRecordTest, FieldsComeFromTheirBitsAndTheReadEndsAfterTheRecord)
{
    struct Case
    {
        const char* name;
        ScriptBytes bytes;
        ItemRecord expected;
    };
    // A set bit among the low four of the first byte means that a field group is absent, so 0x0F
    // leaves only the object number. Bits 13 and 14 of a two-byte object number carry the top
    // bits, worth 128 each, of the modifier and the current durability, whose other seven bits lie
    // in C and D. The widest quantity has 23 bits: 15 from 0x7FFF and 8 from 0x7F80, whose low
    // seven bits are the uses left. After a name key, 3 announces three characters, while 0x20
    // means that no text follows.
    const Case cases[] = {
        {"all absent, one-byte A", {0x0F, 0x85}, {.objectNumber = 5}},
        {"A bits 13 and 14", {0x0F, 0x60, 0x05}, {.objectNumber = 5, .modifier = 128, .currentDurability = 128}},
        {"widest quantity", {0x05, 0x85, 0x7F, 0xFF, 0x7F, 0x80}, {.objectNumber = 5, .quantity = 8388607}},
        {"uses in B2", {0x0D, 0x85, 0x80 | 9}, {.objectNumber = 5, .usesLeft = 9}},
        {"C and D",
         Byte(0x0A) + CompactShort(0x85 & 0x7F) + CompactShort(0x55 << 8 | 0x2A << 1) + CompactShort(200 << 7 | 0x33),
         {.objectNumber = 5, .modifier = 0x55, .secondNumber = 0x2A, .currentDurability = 0x33,
          .maximumDurability = 200}},
        {"name sent",
         Byte(0x0E) + CompactShort(5) + CompactShort(1) + CompactShort(7) + Byte(3) + Latin1("Ash"),
         {.objectNumber = 5, .hasName = true, .nameKey = 7, .nameSent = true, .sentName = "Ash"}},
        {"name by key only", Byte(0x0E) + CompactShort(5) + CompactShort(1) + CompactShort(300) + Byte(0x20),
         {.objectNumber = 5, .hasName = true, .nameKey = 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The extra byte 0x99 is a marker behind the record. Reading it back at the end shows that
        // the record took exactly its own bytes, neither too few nor too many.
        ipacket packet = PacketOf(c.bytes + Byte(0x99));
        const ItemRecord record = ItemRecord::Read(packet);
        EXPECT_EQ(record.objectNumber, c.expected.objectNumber);
        EXPECT_EQ(record.modifier, c.expected.modifier);
        EXPECT_EQ(record.secondNumber, c.expected.secondNumber);
        EXPECT_EQ(record.quantity, c.expected.quantity);
        EXPECT_EQ(record.usesLeft, c.expected.usesLeft);
        EXPECT_EQ(record.currentDurability, c.expected.currentDurability);
        EXPECT_EQ(record.maximumDurability, c.expected.maximumDurability);
        EXPECT_EQ(record.hasName, c.expected.hasName);
        EXPECT_EQ(record.nameKey, c.expected.nameKey);
        EXPECT_EQ(record.nameSent, c.expected.nameSent);
        EXPECT_EQ(record.sentName, c.expected.sentName);
        EXPECT_EQ(packet.ReadByte(), 0x99);
    }
}

TEST(ItemRecordTest, TheTestServersBuilderWritesWhatTheReaderReads)
{
    // The values are large enough to need the split fields: 200 and 250 exceed seven bits, so
    // their top bits travel with the object number, and 5000000 exceeds the 15 bits of the first
    // quantity part.
    const ItemFields fields{.objectNumber = 4321, .modifier = 200, .secondNumber = 99, .quantity = 5000000,
                            .usesLeft = 100, .currentDurability = 250, .maximumDurability = 251, .named = true,
                            .nameKey = 12345, .name = "Ash"};
    ipacket packet = PacketOf(ItemRecordBytes(fields));
    const ItemRecord record = ItemRecord::Read(packet);
    EXPECT_EQ(record.objectNumber, 4321);
    EXPECT_EQ(record.modifier, 200);
    EXPECT_EQ(record.secondNumber, 99);
    EXPECT_EQ(record.quantity, 5000000);
    EXPECT_EQ(record.usesLeft, 100);
    EXPECT_EQ(record.currentDurability, 250);
    EXPECT_EQ(record.maximumDurability, 251);
    EXPECT_EQ(record.nameKey, 12345);
    EXPECT_EQ(record.sentName, "Ash");
    // Nothing may be left over, so builder and reader agree on the length as well as on the
    // values.
    EXPECT_FALSE(packet.HasMore());
}

class ItemRecordReaderTest : public CollectingTest
{
protected:
    ItemRecordReaderTest()
    {
        // The file name is the object number. This is the only object document in the folder, so
        // number 5 resolves and 999 does not.
        folder.WriteFile("Data/Objects/5.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>"
                         "<String Key=\"Name (singular)\" Value=\"Sword\"/>"
                         "<String Key=\"Name (plural)\" Value=\"Swords\"/>"
                         "<String Key=\"Type\" Value=\"Weapon\"/></Strings></Object>\n");
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
    }

    // Declared before the file system, so the folder is removed only after this fixture has let go
    // of the file system that reads from it.
    TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
};

// One reader must serve the whole packet, since the names it has been sent live in that reader.
TEST_F(ItemRecordReaderTest, ASentNameIsCachedUnderItsKeyAndLaterRecordsNameTheKeyOnly)
{
    ItemRecordReader reader(storage);
    // The first record sends the name under key 7, the second gives key 7 alone, and the third
    // gives key 8, for which no name was ever sent.
    ipacket packet = PacketOf(ItemRecordBytes({.objectNumber = 5, .named = true, .nameKey = 7, .name = "Blade of Ash"}) +
                              ItemRecordBytes({.objectNumber = 5, .named = true, .nameKey = 7}) +
                              ItemRecordBytes({.objectNumber = 5, .named = true, .nameKey = 8}));
    for (int record = 0; record < 2; ++record)
    {
        Model::ItemData* item = reader.ReadItemRecord(packet);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetName(false), u"Blade of Ash");
        // A sent name replaces both the singular and the plural form.
        EXPECT_EQ(item->GetName(true), u"Blade of Ash");
    }
    // A key without a cached name is no error: the item is still made and keeps the names from its
    // document.
    Model::ItemData* unnamed = reader.ReadItemRecord(packet);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetName(false), u"Sword");
    EXPECT_EQ(unnamed->GetName(true), u"Swords");
    EXPECT_EQ(reader.GetCachedName(7), u"Blade of Ash");
    EXPECT_EQ(reader.GetCachedName(8), u"");
}

TEST_F(ItemRecordReaderTest, NoItemAndUnknownObjectsGiveNullWithoutLosingTheRecordsAfterThem)
{
    ItemRecordReader reader(storage);
    // The unknown object also carries a quantity. That has to be consumed before null is returned,
    // or the third record would be read from the wrong position.
    ipacket packet = PacketOf(ItemRecordBytes({}) + ItemRecordBytes({.objectNumber = 999, .quantity = 3}) +
                              ItemRecordBytes({.objectNumber = 5, .quantity = 4, .usesLeft = 2}));
    EXPECT_EQ(reader.ReadItemRecord(packet), nullptr);
    // Capturing starts after the empty record, so the 999 found in the output comes from the
    // unknown object's read.
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.ReadItemRecord(packet), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("999"), std::string::npos);
    Model::ItemData* item = reader.ReadItemRecord(packet);
    ASSERT_NE(item, nullptr);
    // Correct values here show that both null results left the packet at the start of the next
    // record.
    EXPECT_EQ(item->GetQuantity(), 4);
    EXPECT_EQ(item->GetUsesLeft(), 2);
    EXPECT_FALSE(packet.HasMore());
}

} // namespace
} // namespace Corvanth
