// Notices, target prompts, spell outcomes and cell changes in the whole client, through the
// harness against the test game server's sample world: the notice that follows the login and a
// target prompt become status lines drawn over the game view; a spell cast with the right
// button reaches the server and its outcome line tells the waiting use; a door state the map
// lacks is asked for on channel 59, stands closed at once and is asked again until answered.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/controls/StatusMessageArea.h"
#include "game/view/input/PendingSkillUse.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/gameserver/SampleWorld.h"
#include "world/map/TileMap.h"
#include "world/spaces/SpriteSpace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

ClientGameSession* SessionOf(GuiManager* manager)
{
    return dynamic_cast<ClientGameSession*>(GetNetService(manager)->FindGameSession());
}

std::u16string NewestStatusLine(GuiManager* manager)
{
    StatusMessageArea* area = LowerGameToolbar::Find(manager)->GetStatusArea();
    return area->GetLineCount() == 0 ? std::u16string() : area->GetLine(0)->GetText();
}

std::size_t CountOf(const std::vector<std::u16string>& texts, const std::u16string& text)
{
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::size_t PlayersPendingUses(GuiManager* manager)
{
    std::size_t count = 0;
    for (SkillUseListener* listener : SessionOf(manager)->GetPendingSkillUses())
        count += dynamic_cast<PendingSkillUse*>(listener) != nullptr ? 1 : 0;
    return count;
}

// The rectangle in frame pixels where the newest status line is drawn: centred over the area,
// its bottom at the area's top.
struct PixelBand
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

PixelBand NewestLineBand(ClientHarness& harness)
{
    return harness.Call(
        [&harness](GuiManager* manager)
        {
            StatusMessageArea* area = LowerGameToolbar::Find(manager)->GetStatusArea();
            Painter::TextArea* line = area->GetLine(0);
            const float scale =
                static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const PointF origin = area->ClientToScreen(PointF{0.0f, 0.0f});
            const float offset = (area->GetClientWidth() - line->GetWidth()) / 2.0f;
            PixelBand band;
            band.left = static_cast<int>((origin.x + offset) * scale) - 2;
            band.right = static_cast<int>((origin.x + offset + line->GetWidth()) * scale) + 2;
            band.top = static_cast<int>((origin.y - line->GetHeight()) * scale) - 2;
            band.bottom = static_cast<int>(origin.y * scale) + 4;
            return band;
        });
}

// Pixels of white glyphs inside the band.
int WhitePixels(const std::vector<std::uint32_t>& frame, int width, const PixelBand& band)
{
    int count = 0;
    const int height = static_cast<int>(frame.size()) / width;
    for (int y = std::max(0, band.top); y < std::min(height, band.bottom); ++y)
        for (int x = std::max(0, band.left); x < std::min(width, band.right); ++x)
        {
            const std::uint32_t pixel = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(x)];
            if ((pixel & 0xFF) > 220 && ((pixel >> 8) & 0xFF) > 220 && ((pixel >> 16) & 0xFF) > 220)
                ++count;
        }
    return count;
}

class NoticesDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError(); }

    // Saves the frame with the newest status line, checks that line's glyphs are drawn, and
    // that the band is bare once the lines have timed out.
    void ExpectNewestLineDrawn(const std::string& frameName)
    {
        harness.RunPasses(3);
        const std::vector<std::uint32_t> shown = harness.SaveFrame(frameName);
        const PixelBand band = NewestLineBand(harness);
        const int glyphs = WhitePixels(shown, harness.GetFrameWidth(), band);
        EXPECT_GT(glyphs, 40) << frameName << " in " << band.left << "," << band.top << " - " << band.right
                              << "," << band.bottom;
        ASSERT_TRUE(harness.RunUntil(
            [](GuiManager* manager)
            { return LowerGameToolbar::Find(manager)->GetStatusArea()->GetLineCount() == 0; }));
        const std::vector<std::uint32_t> bare = harness.SaveFrame(frameName + "-gone");
        EXPECT_LT(WhitePixels(bare, harness.GetFrameWidth(), band), glyphs / 4) << frameName;
    }

    ClientHarness harness;
};

TEST_F(NoticesDisplayTest, TheNoticeAfterLoginAndATargetPromptAreStatusLines)
{
    const std::u16string notice = FromUtf8(SampleWorld::kNotice);
    harness.CallServer([](TestGameServer& server)
                       { static_cast<SampleWorld*>(server.GetWorld())->SetSendsNotice(true); });
    ASSERT_TRUE(
        harness.RunUntil([&notice](GuiManager* manager) { return NewestStatusLine(manager) == notice; }))
        << harness.GetStandardError();
    EXPECT_EQ(CountOf(harness.GetGameMessages(), notice), 1u);
    EXPECT_EQ(harness.GetStandardError().find(SampleWorld::kNotice), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(ExpectNewestLineDrawn("notice-status-line"));

    // A targeting request for monsters (channel 183): its prompt is shown once, not every frame.
    const std::u16string prompt = u"Please right click a monster.";
    harness.CallServer([](TestGameServer& server) { server.SendToGame(kChannelTargetPrompt, {0, 7, 0, 4}); });
    ASSERT_TRUE(
        harness.RunUntil([&prompt](GuiManager* manager) { return NewestStatusLine(manager) == prompt; }));
    harness.RunPasses(20);
    EXPECT_EQ(CountOf(harness.GetGameMessages(), prompt), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectNewestLineDrawn("prompt-status-line"));
}

TEST_F(NoticesDisplayTest, ASpellCastWithTheRightButtonReportsItsOutcome)
{
    const std::u16string outcome = u"You successfully cast Frost Nova.";
    harness.Call(
        [](GuiManager* manager)
        {
            Model::Creature* player = LowerGameToolbar::Find(manager)->GetPlayerCreature();
            ASSERT_GE(player->GetIntProperty("Current Mana"), 5);
            player->SetStringProperty("Selected Action", u"Data/Spells/3.xml");
        });
    // The right button on the ground beside the player.
    const PointF point = harness.Call(
        [](GuiManager* manager)
        {
            const RectF screen = manager->GetScreenRectangleF();
            return PointF{(screen.left + screen.right) / 2.0f + 70.0f,
                          (screen.top + screen.bottom) / 2.0f - 60.0f};
        });
    harness.ClickAt(point.x, point.y, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(harness.RunUntil(
        [&](GuiManager*) {
            return ServerReceived(harness, 15, {3, 0});
        }))
        << harness.GetStandardError();
    ASSERT_TRUE(
        harness.RunUntil([&outcome](GuiManager* manager) { return NewestStatusLine(manager) == outcome; }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(PlayersPendingUses(manager), 0u); });
    ASSERT_NO_FATAL_FAILURE(ExpectNewestLineDrawn("spell-outcome-status-line"));
}

// The session's map 1 as a cell tile map.
CellTileMap* MapOne(GuiManager* manager)
{
    auto* space =
        dynamic_cast<SpriteSpace*>(SessionOf(manager)->GetSprites()->FindSpaceById(SampleWorld::kMap));
    return space != nullptr ? dynamic_cast<CellTileMap*>(space->GetTileMap()) : nullptr;
}

std::size_t ReceivedCount(ClientHarness& harness, int channel, const std::vector<std::uint8_t>& payload)
{
    std::size_t count = 0;
    harness.CallServer(
        [&](TestGameServer& server)
        {
            const auto packets = server.GetReceivedOn(channel);
            count = static_cast<std::size_t>(std::count(packets.begin(), packets.end(), payload));
        });
    return count;
}

TEST_F(NoticesDisplayTest, ADoorStateTheMapLacksIsAskedOfTheServerAndClosedAtOnce)
{
    // A door two tiles east of the spawn, as the view asks when it draws one: closed the moment
    // it is asked, and the server hears of it; the server's answer confirms it.
    constexpr int kX = SampleWorld::kSpawnX + 2;
    constexpr int kY = SampleWorld::kSpawnY - 1;
    const std::vector<std::uint8_t> request{SampleWorld::kMap, kX & 0xFF, kX >> 8, kY & 0xFF, kY >> 8, 1};
    harness.Call(
        [](GuiManager* manager)
        {
            CellTileMap* tiles = MapOne(manager);
            ASSERT_NE(tiles, nullptr);
            ASSERT_EQ(tiles->GetDoorStates().count({kX, kY, 1}), 0u);
            EXPECT_EQ(tiles->GetDoorState({kX, kY, 1}).mode, DoorMode::Closing);
            EXPECT_EQ(tiles->GetDoorStates().count({kX, kY, 1}), 1u);
        });
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 59, request); }));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            for (const ClientGameSession::CellChange& change : SessionOf(manager)->GetPendingCellChanges())
                if (change.x == kX && change.y == kY && change.layer == 1)
                    return change.confirmed;
            return false;
        }));

    // Unanswered, a door is asked again after 5 s, and forgotten once the player is far away.
    harness.CallServer([](TestGameServer& server)
                       { static_cast<SampleWorld*>(server.GetWorld())->SetCellChangesSilent(true); });
    constexpr int kOtherY = SampleWorld::kSpawnY + 3;
    const std::vector<std::uint8_t> other{SampleWorld::kMap, kX & 0xFF,    kX >> 8,
                                          kOtherY & 0xFF,    kOtherY >> 8, 0};
    const auto asked = std::chrono::steady_clock::now();
    harness.Call([](GuiManager* manager) { MapOne(manager)->GetDoorState({kX, kOtherY, 0}); });
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ReceivedCount(harness, 59, other) == 2; }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(4900));
    harness.Call(
        [](GuiManager* manager)
        {
            Model::Creature* player = LowerGameToolbar::Find(manager)->GetPlayerCreature();
            player->PlaceAt(player->GetSpace(), {kX + 60, kOtherY, 0});
        });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return SessionOf(manager)->GetPendingCellChanges().empty(); }));
}

} // namespace
} // namespace Corvanth
