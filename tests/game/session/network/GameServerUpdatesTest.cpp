// Creatures and the own inventory made by the test game server's packets over the encrypted
// loopback connection.

#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Player.h"
#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/GridSpace.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Lets server packets create creatures, another player, a map object and inventory items, then
// looks them up in the session. Data files for the object and creature numbers are written first,
// and the script from the joined Step lines starts with LogIn. The new sprites also make the
// client ask for more details, and the script ends with those requests. After ScriptDone the tests
// compare the requests byte for byte and check where each sprite was placed.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

TEST_F(GameServerSessionTest, ScriptedCreatureAndInventoryAppearAndTheLookRequestReachesTheServer)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
    // The file number matches the classCode of the creature record, just as 5.xml matches the
    // objectNumber of the item record.
    folder.WriteFile(
        "Data/Creatures/4.xml",
        head + "<Booleans><Boolean Key=\"Placeholder (Legacy)\" Value=\"True\"/></Booleans></Object>\n");
    folder.WriteFile("Data/Objects/5.xml",
                     head +
                         "<Strings><String Key=\"Name (singular)\" Value=\"Sword\"/></Strings></Object>\n");
    // The byte 2 that starts the creature packet comes back at the front of the appearance request
    // {2, 9, 0}, followed by the creature's id low byte first. The next test sends 1 there and
    // expects {1, 9, 0}.
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) +
          Step("send", 6, Byte(2) + CreatureRecord({.id = 9, .classCode = 4, .x = 30, .y = 40})) +
          Step("send", 150, Byte(2) + ItemRecordBytes({.objectNumber = 5, .quantity = 3})) +
          Step("expect", 55, {2, 9, 0}));
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelCreatureAppearanceRequest),
              (std::vector<ScriptBytes>{{2, 9, 0}}));
    auto* creature = session->GetSprites()->FindSprite("Creature", 9);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{30, 40, 0}));
    // The record is for cell 2, and cells count from 1, so the item lies in column 1 of row 0.
    EXPECT_NE(GridSpace::FindSpriteAt(session->GetPlayer()->GetInventory(), "Object", TilePosition{1, 0, 0}),
              nullptr);
    // Cell 1 was not in the packet and stays empty, which would reveal an item placed one cell too
    // early.
    EXPECT_EQ(GridSpace::FindSpriteAt(session->GetPlayer()->GetInventory(), "Object", TilePosition{0, 0, 0}),
              nullptr);
}

TEST_F(GameServerSessionTest,
       ScriptedCreaturePlayerAndObjectAppearInThePlayersMapAndTheirRequestsReachTheServer)
{
    // The directory has to exist first, because copy_file does not create it and throws when it
    // cannot write.
    std::filesystem::create_directories(folder.Path() / "Maps");
    std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
    folder.WriteFile(
        "Data/Creatures/4.xml",
        head + "<Booleans><Boolean Key=\"Placeholder (Legacy)\" Value=\"True\"/></Booleans></Object>\n");
    folder.WriteFile("Data/Objects/1.xml",
                     head +
                         "<Strings><String Key=\"Name (singular)\" Value=\"Sword\"/></Strings></Object>\n");
    // The own player's position comes first, so that there is a map for the creature, the player
    // and the object that follow. The status packet for player 12 leads to the request {12} on
    // channel 51.
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) +
          Step("send-scrambled", 75, Short(1) + Short(30) + Short(40) + Byte(0) + Byte(1)) +
          Step("send", 6, Byte(1) + CreatureRecord({.id = 9, .classCode = 4, .x = 31, .y = 40})) +
          Step("send-scrambled", 73, PlayerStatusBytes({.id = 12, .x = 32, .y = 41, .updateCode = 2})) +
          Step("send", 141, MapObjectRecord({.id = 3, .item = {.objectNumber = 1}, .x = 33, .y = 42})) +
          Step("expect", 55, {1, 9, 0}) + Step("expect", 51, {12}));
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelCreatureAppearanceRequest),
              (std::vector<ScriptBytes>{{1, 9, 0}}));
    EXPECT_EQ(server->GetReceivedOn(kChannelFullPlayerUpdateRequest), (std::vector<ScriptBytes>{{12}}));
    SpriteLocation* space = session->GetPlayer()->GetSpace();
    // Without this check, sprites that lie in no space would match a null space and the comparison
    // in the loop would prove nothing.
    ASSERT_NE(space, nullptr);
    // Ids and tiles repeat those in the script; the third coordinate is 0 for each, like the own
    // player's.
    const struct
    {
        const char* type;
        std::int32_t id;
        TilePosition tile;
    } expected[] = {{"Creature", 9, {31, 40, 0}}, {"Player", 12, {32, 41, 0}}, {"Object", 3, {33, 42, 0}}};
    for (const auto& sprite : expected)
    {
        SCOPED_TRACE(sprite.type);
        Sprite* found = session->GetSprites()->FindSprite(sprite.type, sprite.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetCurrentTile(), sprite.tile);
        // Compares addresses: the sprites must lie in the very space that holds the own player.
        EXPECT_EQ(found->GetSpace(), space);
    }
}

} // namespace
} // namespace Corvanth
