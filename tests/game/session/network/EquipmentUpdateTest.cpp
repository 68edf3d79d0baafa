// The own player's equipment (channel 71) and inventory grid (channel 150) as the server sends
// them.

#include "data/storage/StorageObject.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// The slots of channel 71 in record order; the test template lacks the last one.
const char* const kSlots[] = {"Weapon", "Armor",   "Shield",    "Helmet",   "Gloves", "Boots",
                              "Cape",   "Greaves", "Amulet",    "Ring 1",   "Ring 2", "Quiver",
                              "Hair",   "Beard",   "Sideburns", "Moustache"};
// One less than the sixteen names in kSlots, so "Moustache" has a record in each packet but no
// slot in the template. Loops over template slots stop here, while loops over records run through
// kSlots.
constexpr int kTemplateSlots = 15;

// Name and type go into the XML as they are, without escaping, so pass only text with no quotes,
// ampersands or angle brackets.
std::string ObjectDocument(const char* name, const char* type)
{
    // The explicit std::string makes the whole chain string concatenation; two character pointers
    // could not be added.
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object><Strings>") +
           "<String Key=\"Name (singular)\" Value=\"" + name + "\"/><String Key=\"Type\" Value=\"" + type +
           "\"/></Strings></Object>\n";
}

// Fixture that replaces the game data with a small player template and three objects, then offers
// helpers that deliver packets and read back what the player holds. Cells are read by zero-based
// index, slots by name.
class EquipmentUpdateTest : public ClientSessionTest
{
protected:
    // The data files are written before the base SetUp so that they are in place when the session
    // starts; the player can be fetched only afterwards, because it comes from the session.
    void SetUp() override
    {
        // The slot list is stored as a length entry plus one indexed string each. The Strings
        // element opened here is closed where the template is written.
        std::string slots = "<Integers><Integer Key=\"string-array:Equipment Slots.Length\" Value=\"" +
                            std::to_string(kTemplateSlots) + "\"/></Integers><Strings>";
        // Index 0 gives "Equipment Slots[0]" with "Weapon", and index 14, the last, gives
        // "Equipment Slots[14]" with "Sideburns".
        for (int index = 0; index < kTemplateSlots; ++index)
            slots += "<String Key=\"Equipment Slots[" + std::to_string(index) + "]\" Value=\"" +
                     kSlots[index] + "\"/>";
        folder.WriteFile(GameSessionResources::kDefaultPlayerTemplate,
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>" + slots +
                             "</Strings></Object>\n");
        // The number in the file name is the objectNumber the item records use, so a record with 5
        // becomes a Sword.
        folder.WriteFile("Data/Objects/5.xml", ObjectDocument("Sword", "Weapon"));
        folder.WriteFile("Data/Objects/6.xml", ObjectDocument("Helm", "Helmet"));
        // The type is "Hairstyle" although the slot is called "Hair"; the equipment test relies on
        // this object not counting as a helmet.
        folder.WriteFile("Data/Objects/7.xml", ObjectDocument("Braids", "Hairstyle"));
        ClientSessionTest::SetUp();
        player = session->GetPlayer();
    }

    // Channel 71 with the body byte and one record per slot (no item where none is given).
    void DeliverEquipment(std::uint8_t body, const std::map<std::string, ItemFields>& items)
    {
        std::vector<ItemFields> slots;
        // Walks kSlots and not the map, because the map is sorted by name while the records must
        // keep their wire order. A key that is not in kSlots is dropped without notice.
        for (const char* slot : kSlots)
        {
            const auto found = items.find(slot);
            slots.push_back(found == items.end() ? ItemFields{} : found->second);
        }
        Deliver(kChannelEquipmentScrambled, Scrambled(EquipmentBytes(body, slots)));
    }

    // Five cells make a row: index 6 is column 1, row 1, and index 39 is column 4, row 7. Packets
    // count cells from 1, so index 6 is cell 7 on the wire.
    Object* Cell(int index) const
    {
        // A dynamic_cast of null is null, so an empty cell comes back as nullptr.
        return dynamic_cast<Object*>(
            GridSpace::FindSpriteAt(player->GetInventory(), "Object", TilePosition{index % 5, index / 5, 0}));
    }
    // Returns an empty text for an empty slot, so tests can compare names without checking for
    // null first.
    std::u16string SlotName(const char* slot) const
    {
        Model::ItemData* item = player->GetEquippedItemData(slot);
        return item == nullptr ? u"" : item->GetName(false);
    }

    Model::Player* player = nullptr;
};

// Sends a full grid, then a sparse list, then an empty one. A packet describes the whole grid, so
// a cell it leaves out is emptied, while a cell it names again keeps its object.
TEST_F(EquipmentUpdateTest, InventoryRecordsKeepTheirCellsObjectsAndEmptyEveryOtherCell)
{
    ScriptBytes full;
    for (int cell = 1; cell <= 40; ++cell)
        full = full + Byte(static_cast<std::uint8_t>(cell)) +
               ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    Deliver(kChannelInventory, full);
    // Stops the test on a missing object, since two of these pointers are used directly below.
    for (int index = 0; index < 40; ++index)
        ASSERT_NE(Cell(index), nullptr) << index;
    // Kept to compare addresses later: the next packet must update these objects, not replace
    // them.
    Object* third = Cell(2);
    Object* seventh = Cell(6);
    // An object aims at the cell it is placed in, so the frames' glide leaves it there.
    for (int frame = 0; frame < 20; ++frame)
        seventh->Animate(0.25f);
    EXPECT_EQ(Cell(6), seventh);
    // Index 6 is column 6 % 5 = 1 and row 6 / 5 = 1.
    EXPECT_EQ(seventh->GetTile(SpriteTile::Target), (TilePosition{1, 1, 0}));

    // Cell 7 twice and cell 41: the repeated record and the one past the grid change nothing.
    testing::internal::CaptureStderr();
    // Cells 3 and 7 are indices 2 and 6, the two objects remembered above.
    Deliver(kChannelInventory, InventoryRecord(3, {.objectNumber = 5, .quantity = 30}) +
                                   InventoryRecord(7, {.objectNumber = 5, .quantity = 70}) +
                                   InventoryRecord(7, {.objectNumber = 5, .quantity = 99}) +
                                   InventoryRecord(41, {.objectNumber = 5, .quantity = 41}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("41"), std::string::npos);
    for (int index = 0; index < 40; ++index)
    {
        SCOPED_TRACE(index);
        if (index == 2 || index == 6)
            continue;
        EXPECT_EQ(Cell(index), nullptr);
    }
    EXPECT_EQ(Cell(2), third);
    EXPECT_EQ(Cell(6), seventh);
    EXPECT_EQ(dynamic_cast<Model::ItemData*>(third->GetItemData())->GetQuantity(), 30);
    // The first record for cell 7 counts, so the quantity is 70 and not 99.
    EXPECT_EQ(dynamic_cast<Model::ItemData*>(seventh->GetItemData())->GetQuantity(), 70);

    // With no records at all, the last two objects go as well.
    Deliver(kChannelInventory, {});
    EXPECT_EQ(Cell(2), nullptr);
    EXPECT_EQ(Cell(6), nullptr);
}

TEST_F(EquipmentUpdateTest, EquipmentFillsTheSlotsKeepsShownObjectsAndSetsBodyAndSex)
{
    testing::internal::CaptureStderr();
    // The body byte 3 becomes Body 100004 and "Female"; the byte 2 further down becomes 100003 and
    // "Male".
    DeliverEquipment(3, {{"Weapon", ItemFields{.objectNumber = 5, .quantity = 1}},
                         {"Helmet", ItemFields{.objectNumber = 6}}});
    // The sixteenth record is reported by name although it holds no item, because the template has
    // no such slot.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Moustache"), std::string::npos);
    EXPECT_EQ(player->GetStorageObject()->GetInteger("Body"), 100004);
    EXPECT_EQ(player->GetStorageObject()->GetString("Sex"), "Female");
    EXPECT_EQ(SlotName("Weapon"), u"Sword");
    EXPECT_EQ(SlotName("Helmet"), u"Helm");
    EXPECT_EQ(SlotName("Armor"), u"");
    Object* weapon = player->GetEquippedObject("Weapon");

    // A hairstyle in the helmet record takes the helmet's place; the hair record follows it.
    testing::internal::CaptureStderr();
    DeliverEquipment(2, {{"Weapon", ItemFields{.objectNumber = 5, .quantity = 2}},
                         {"Helmet", ItemFields{.objectNumber = 7}},
                         {"Hair", ItemFields{.objectNumber = 7}}});
    // The text is not checked, but the capture has to be ended: GoogleTest allows only one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
    // The same address with a new quantity shows that the shown object was updated in place.
    EXPECT_EQ(player->GetEquippedObject("Weapon"), weapon);
    EXPECT_EQ(player->GetEquippedItemData("Weapon")->GetQuantity(), 2);
    EXPECT_EQ(SlotName("Helmet"), u"");
    EXPECT_EQ(SlotName("Hair"), u"Braids");
    EXPECT_EQ(player->GetStorageObject()->GetString("Sex"), "Male");
    EXPECT_EQ(player->GetStorageObject()->GetInteger("Body"), 100003);

    testing::internal::CaptureStderr();
    DeliverEquipment(2, {});
    testing::internal::GetCapturedStderr();
    // Stops at the template's slots, because the player has no "Moustache" slot to ask for.
    for (int slot = 0; slot < kTemplateSlots; ++slot)
        EXPECT_EQ(player->GetEquippedObject(kSlots[slot]), nullptr) << kSlots[slot];
}

} // namespace
} // namespace Corvanth
