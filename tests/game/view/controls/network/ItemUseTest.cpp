// The item-use request: on a session connected to a recording server host on 127.0.0.1 an item
// in the own inventory is asked for by its cell and anything else sends nothing; against the test
// game server on a free loopback port, using an icon's item reaches it through the net service's
// current session.

#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/session/support/GameServerSession.h"
#include "game/session/support/SessionTestSupport.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/GuiManager.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/GridSpace.h"
#include "game/view/controls/OwnPlayerText.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

// Checks the item-use request at two levels. The first test calls SendItemUse directly on a
// connected session and compares the exact bytes recorded. The second lets a scripted server put
// an item into the inventory, then uses it through an icon that is given only the gui manager, so
// the session has to be found through the gui's "Net" entry. In both, the item must lie in the
// player's inventory before it is used, because the request names a cell and not the item.
class ItemUseTest : public Testing::ClientSessionTest
{
protected:
    void SetUp() override
    {
        // The width of 5 decides the cell numbers expected below, and 5 x 8 makes 40 the last
        // cell. Both files are written before the base set-up runs, so whatever it reads from the
        // folder is already there.
        folder.WriteFile(GameSessionResources::kDefaultPlayerTemplate,
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>"
                         "<Integers><Integer Key=\"Inventory Height\" Value=\"8\"/>"
                         "<Integer Key=\"Inventory Width\" Value=\"5\"/></Integers>"
                         "<Strings><String Key=\"Name\" Value=\"Ann\"/><String Key=\"Sex\" Value=\"Female\"/>"
                         "</Strings></Object>\n");
        folder.WriteFile("Data/Objects/1.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                                               "<Object><Strings><String Key=\"Name (singular)\" Value=\"Ring\"/>"
                                               "</Strings></Object>\n");
        ClientSessionTest::SetUp();
    }

    // The ring is object number 1, the file written in SetUp. It lies in no inventory until a test
    // moves it there, which the refused case relies on.
    Object* NewRing()
    {
        Object* object =
            Model::CreateObjectSprite(session->GetSprites(), Model::ItemData::CreateFromLegacy(storage, 1));
        object->UpdateFromItemData();
        return object;
    }
};

TEST_F(ItemUseTest, AnInventoryItemIsAskedForByItsCell)
{
    Start();
    Model::Player* player = session->GetPlayer();
    ASSERT_NE(player->GetInventory(), nullptr);
    Object* ring = NewRing();
    ring->MoveTo(TilePosition{2, 3, 0}, player->GetInventory(), MoveMode::Place, true);
    ASSERT_EQ(ring->GetCurrentTile().x, 2);
    // Drops what the start and the first placement may have sent, so the list compared at the end
    // begins with the first use.
    ClearSent();
    EXPECT_TRUE(SendItemUse(session, ring));
    ring->MoveTo(TilePosition{4, 7, 0}, player->GetInventory(), MoveMode::Place, true);
    EXPECT_TRUE(SendItemUse(session, ring));
    // Not in an inventory, no item, no session: nothing.
    EXPECT_FALSE(SendItemUse(session, NewRing()));
    EXPECT_FALSE(SendItemUse(session, nullptr));
    EXPECT_FALSE(SendItemUse(nullptr, ring));
    // The second byte is y x width + x + 1: 3 x 5 + 2 + 1 = 18 (0x12) and 7 x 5 + 4 + 1 = 40
    // (0x28). The list is exact, so the three refused calls added nothing.
    EXPECT_EQ(SentOn(kChannelItemCommand), (std::vector<Testing::Bytes>{{0x43, 0x12}, {0x43, 0x28}}));
    // No manager, no session: the own player's texts are empty.
    EXPECT_EQ(GetOwnPlayerText(nullptr, "Sex"), "");
}

using GameServerItemUseTest = Testing::GameServerSessionTest;

std::string Step(const char* command, int channel, const Testing::ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Testing::Hex(payload) + "\n";
}

TEST_F(GameServerItemUseTest, UsingAnIconsItemReachesTheServerThroughTheCurrentSession)
{
    folder.WriteFile("Data/Objects/5.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                                           "<Object><Strings><String Key=\"Name (singular)\" Value=\"Sword\"/>"
                                           "</Strings></Object>\n");
    // The leading 2 is the cell counted from 1, so the sword turns up at tile (1, 0).
    Testing::ScriptBytes record{2};
    const Testing::ScriptBytes item = Testing::ItemRecordBytes({.objectNumber = 5, .quantity = 1});
    record.insert(record.end(), item.begin(), item.end());
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) + Step("send", 150, record) + Step("expect", 11));
    Object* sword = nullptr;
    // The record arrives while messages are pumped. Until then the cast yields null and the wait
    // goes on.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            sword = dynamic_cast<Object*>(
                GridSpace::FindSpriteAt(session->GetPlayer()->GetInventory(), "Object", TilePosition{1, 0, 0}));
            return sword != nullptr;
        }));
    // The icon knows only the gui, so the service has to be entered here before Use is called.
    auto* gui = GC::New<GuiManager>(RectI{0, 100, 0, 100}, 1.0f);
    (*gui)["Net"] = service;
    EXPECT_EQ(GetClientGameSession(gui), session);
    GC::New<ObjectQuickAccessItem>(gui, sword)->Use();
    ASSERT_TRUE(ScriptDone());
    // Tile (1, 0) is cell 0 + 1 + 1 = 2, the same number the server sent.
    EXPECT_EQ(server->GetReceivedOn(kChannelItemCommand), (std::vector<Testing::ScriptBytes>{{0x43, 0x02}}));
}

} // namespace
} // namespace Corvanth
