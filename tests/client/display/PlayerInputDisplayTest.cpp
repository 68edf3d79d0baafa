// The whole client in the harness against the test game server: after the step into the game
// the game window's view steers the own character, and an arrow key walks it a tile, which the
// server learns from the position report.

#include "LoginTestSupport.h"
#include "client/ClientConstants.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "game/view/input/PlayerInputController.h"
#include "gui/GuiManager.h"
#include "net/wire/GameChannels.h"
#include "net/wire/ipacket.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

GameControlBase* FindGameView(Element* element)
{
    if (auto* view = dynamic_cast<GameControlBase*>(element))
        return view;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (GameControlBase* view = FindGameView(element->GetChild(index)))
            return view;
    return nullptr;
}

PlayerInputController* FindPlayerController(GuiManager* manager)
{
    GameControlBase* view = FindGameView(manager->GetDesktop());
    return view != nullptr ? dynamic_cast<PlayerInputController*>(view->GetActiveController()) : nullptr;
}

// The tiles of the position reports (channel 4: facing and level byte, x and y in the compact
// short form) the server received.
std::vector<TilePosition> ReportedTiles(ClientHarness& harness)
{
    std::vector<TilePosition> tiles;
    harness.CallServer(
        [&tiles](TestGameServer& server)
        {
            for (std::vector<std::uint8_t> payload : server.GetReceivedOn(kChannelPositionReport))
            {
                payload.reserve(1);
                ipacket packet(4, payload.data(), static_cast<std::uint32_t>(payload.size()));
                const std::int32_t level = packet.ReadByte() % 8;
                const std::int32_t x = packet.ReadShort(PacketForm::Compact);
                const std::int32_t y = packet.ReadShort(PacketForm::Compact);
                tiles.push_back({x, y, level});
            }
        });
    return tiles;
}

TEST(PlayerInputDisplayTest, AnArrowKeyWalksTheOwnCharacterAndTheServerHearsOfIt)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    harness.Click("Name");
    harness.Type("guest");
    harness.Click("Password");
    harness.Type("guest");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(1)));
    harness.ClickListItem("Character List", 0);
    harness.Click("Login");
    // The view makes its player controller once the own character is listed.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            PlayerInputController* controller = FindPlayerController(manager);
            return controller != nullptr && controller->GetControlledCreature() != nullptr &&
                   controller->GetControlledCreature()->GetSpace() != nullptr && !manager->IsWaiting();
        }))
        << harness.GetStandardError();
    harness.RunPasses(5);
    const TilePosition start = harness.Call(
        [](GuiManager* manager)
        {
            // The game window hands the view its keys; the chat line keeps the focus.
            EXPECT_NE(manager->GetFocusedElement(), FindGameView(manager->GetDesktop()));
            return FindPlayerController(manager)->GetControlledCreature()->GetCurrentTile();
        });

    // Down on the isometric view is a step toward +x and +y; the sample world is open there.
    harness.Press(SDLK_DOWN);
    ASSERT_TRUE(harness.RunUntil(
        [&start](GuiManager* manager)
        {
            Model::Creature* creature = FindPlayerController(manager)->GetControlledCreature();
            return creature->GetCurrentTile() != start && creature->IsStanding();
        }))
        << harness.GetStandardError();
    const TilePosition walked =
        harness.Call([](GuiManager* manager)
                     { return FindPlayerController(manager)->GetControlledCreature()->GetCurrentTile(); });
    EXPECT_EQ(std::abs(walked.x - start.x) + std::abs(walked.y - start.y) > 0, true);
    EXPECT_LE(std::abs(walked.x - start.x), 1) << "one tile";
    EXPECT_LE(std::abs(walked.y - start.y), 1) << "one tile";

    bool reported = false;
    for (int attempt = 0; attempt < 200 && !reported; ++attempt)
    {
        for (const TilePosition& tile : ReportedTiles(harness))
            reported = reported || (tile.x == walked.x && tile.y == walked.y);
        if (!reported)
            harness.RunPasses(1);
    }
    EXPECT_TRUE(reported) << "a position report of the new tile reached the server";
    harness.SaveFrame("walked");
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth
