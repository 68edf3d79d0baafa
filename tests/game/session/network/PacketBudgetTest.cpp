// A hostile server's packets full of records: the session acts on the first 256 records of a
// packet, drops the rest with one line on standard error, and the next packet has its own 256.

#include "core/GC.h"
#include "game/session/models/ItemListModel.h"
#include "game/session/stage/PacketRecordBudget.h"
#include "game/session/support/ItemSessionTest.h"
#include "gameserver/GameScript.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

constexpr std::size_t kBound = PacketRecordBudget::kRecordsPerPacket;
constexpr std::uint16_t kRecords = 300;

class ListRecorder : public virtual GCObject
{
public:
    void OnItems(ModelEventArgs& args) { items.push_back(dynamic_cast<ItemListModel*>(args.GetModel())); }
    std::vector<ItemListModel*> items;
};

class PacketBudgetTest : public ItemSessionTest
{
protected:
    void SetUp() override
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        folder.WriteFile("Data/Creatures/3.xml",
                         head + "<Strings><String Key=\"Name\" Value=\"Rat\"/></Strings></Object>\n");
        ItemSessionTest::SetUp();
        auto* tileMap = GC::New<BlankTileMap>(TileRectangle{0, 0, 512, 512});
        tileMap->SetId(3);
        space = GC::New<GridSpace>(tileMap);
        space->Initialize(session->GetSprites());
        session->GetSprites()->RegisterMap(space);
        player->PlaceAt(space, {10, 10, 0});
    }

    std::size_t Count(std::string_view type) const
    {
        const std::vector<Sprite*>& sprites = session->GetSprites()->GetSprites();
        return static_cast<std::size_t>(
            std::count_if(sprites.begin(), sprites.end(), [&](Sprite* s) { return s->GetTypeName() == type; }));
    }

    // The lines the delivery wrote that say a packet's records were cut.
    int CutLines(std::uint8_t channel, ScriptBytes payload)
    {
        testing::internal::CaptureStderr();
        Deliver(channel, std::move(payload));
        const std::string errors = testing::internal::GetCapturedStderr();
        int lines = 0;
        for (std::size_t at = errors.find("records; the rest dropped."); at != std::string::npos;
             at = errors.find("records; the rest dropped.", at + 1))
            ++lines;
        return lines;
    }

    GridSpace* space = nullptr;
};

// 300 records of each kind that makes a sprite: 256 sprites, one line; a second packet of
// 300 new ids adds 256 more.
TEST_F(PacketBudgetTest, SpriteRecordsPastTheBoundAreDroppedWithOneLine)
{
    struct Case
    {
        const char* name;
        std::uint8_t channel;
        const char* type;
        std::function<ScriptBytes(std::uint16_t first)> payload;
    };
    const std::vector<Case> cases = {
        {"creatures", 6, "Creature",
         [](std::uint16_t first)
         {
             ScriptBytes bytes = Byte(3);
             for (std::uint16_t i = 0; i < kRecords; ++i)
                 bytes = bytes + CreatureRecord({.id = static_cast<std::uint16_t>(first + i), .classCode = 3,
                                                 .x = 20, .y = 20});
             return bytes;
         }},
        {"objects on the ground", 141, "Object",
         [](std::uint16_t first)
         {
             ScriptBytes bytes;
             for (std::uint16_t i = 0; i < kRecords; ++i)
                 bytes = bytes + MapObjectRecord({.id = static_cast<std::uint16_t>(first + i),
                                                  .item = {.objectNumber = 5, .quantity = 1}, .x = 20, .y = 20});
             return bytes;
         }},
        {"plants", 104, "Plant",
         [](std::uint16_t first)
         {
             ScriptBytes bytes;
             for (std::uint16_t i = 0; i < kRecords; ++i)
                 bytes = bytes + PlantRecord(static_cast<std::uint16_t>(first + i), 2, 2, 20, 20, 0);
             return Scrambled(bytes);
         }},
        {"firewalls", 156, "Firewall",
         [](std::uint16_t first)
         {
             ScriptBytes bytes;
             for (std::uint16_t i = 0; i < kRecords; ++i)
                 bytes = bytes + FirewallRecord(static_cast<std::uint16_t>(first + i), 20, 20, 0);
             return bytes;
         }},
        {"cell effects", 21, "FreeStandingEffect",
         [](std::uint16_t)
         {
             ScriptBytes bytes;
             for (std::uint16_t i = 0; i < kRecords; ++i)
                 bytes = bytes + Byte(0) + Byte(0) + Short(20) + Short(20) + Short(100) + Byte(0) + Byte(4);
             return bytes;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t before = Count(c.type);
        EXPECT_EQ(CutLines(c.channel, c.payload(1)), 1);
        EXPECT_EQ(Count(c.type), before + kBound);
        EXPECT_EQ(CutLines(c.channel, c.payload(1 + kRecords)), 1);
        EXPECT_EQ(Count(c.type), before + 2 * kBound);
    }

    // Legacy particle systems: the map byte, then the records.
    const std::size_t before = session->GetSprites()->GetSpriteCount();
    ScriptBytes particles = Byte(3);
    for (std::uint16_t i = 0; i < kRecords; ++i)
        particles = particles + Medium(20 | 20 << 9) + Byte(0) + Byte(1) + Short(20);
    EXPECT_EQ(CutLines(194, particles), 1);
    EXPECT_EQ(session->GetSprites()->GetSpriteCount(), before + kBound);
}

// Item records of the lists and the inventory: the list keeps 256, the inventory reads no
// record past the bound (a cell named after it stays empty); a packet within the bound writes
// no line.
TEST_F(PacketBudgetTest, ItemRecordsPastTheBoundAreNotRead)
{
    auto* recorder = GC::New<ListRecorder>();
    session->SnoopingOpened().Subscribe<&ListRecorder::OnItems>(recorder);
    ScriptBytes items;
    for (std::uint16_t i = 0; i < kRecords; ++i)
        items = items + ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    EXPECT_EQ(CutLines(49, items), 1);
    ASSERT_EQ(recorder->items.size(), 1u);
    EXPECT_EQ(recorder->items[0]->GetCount(), static_cast<int>(kBound));

    // Cell 1, then records of cell 1 again (ignored, but read) up to the bound, then cell 2.
    const auto inventory = [](std::size_t repeats)
    {
        ScriptBytes bytes;
        for (std::size_t i = 0; i < repeats; ++i)
            bytes = bytes + InventoryRecord(1, {.objectNumber = 5, .quantity = 1});
        return bytes + InventoryRecord(2, {.objectNumber = 5, .quantity = 1});
    };
    EXPECT_EQ(CutLines(150, inventory(kBound - 1)), 0);
    EXPECT_NE(InventoryObject(1, 0), nullptr);
    EXPECT_EQ(CutLines(150, inventory(kBound)), 1);
    EXPECT_NE(InventoryObject(0, 0), nullptr);
    EXPECT_EQ(InventoryObject(1, 0), nullptr);
}

} // namespace
} // namespace Corvanth
