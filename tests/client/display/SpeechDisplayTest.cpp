// The whole client in the harness against the test game server: what a creature says shows over
// its head in the game view. The trader greets the newcomer over its own head (channel 28, and
// 199 alike), a line the server says for the player shows over the player (channel 23; it goes
// when the server clears it, and a fizzle shows its mark), and a spell the player has too little
// mana for says "Not enough mana!" over the player.

#include "LoginTestSupport.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/CreatureDrawable.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/frame/IndexPaletteColor.h"
#include "game/view/support/ViewDrawables.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleWorld.h"
#include "gui/GuiManager.h"
#include "net/wire/GameChannels.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr const char* kFireball = "Data/Spells/2.xml";

GameControl2D* GameView(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    return toolbar != nullptr ? dynamic_cast<GameControl2D*>(toolbar->GetGameControl()) : nullptr;
}

Model::Creature* Player(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetPlayerCreature();
}

Model::Creature* Trader(GuiManager* manager)
{
    return dynamic_cast<Model::Creature*>(
        Player(manager)->GetManager()->FindSprite("Creature", SampleWorld::kNpcId));
}

// The drawable the view made for the creature, or null.
CreatureDrawable* DrawableOf(GuiManager* manager, Model::Creature* creature)
{
    GameControl2D* view = GameView(manager);
    return view != nullptr ? FindDrawable<CreatureDrawable>(view, creature) : nullptr;
}

// The current text of the creature's overlay once it has fully faded in; empty before.
std::u16string ShownSpeech(GuiManager* manager, Model::Creature* creature)
{
    CreatureDrawable* drawable = DrawableOf(manager, creature);
    if (drawable == nullptr || !drawable->HasMessages())
        return {};
    const auto& entries = drawable->GetMessages()->GetEntries();
    if (entries.size() != 1 || entries.back().fade < 1.0f)
        return {};
    return entries.back().message->GetText();
}

// The creature's ground point on the screen (GUI units): the view's client coordinates are
// those of its projection.
PointF GroundOnScreen(GameControl2D* view, Model::Creature* creature)
{
    const TilePosition& tile = creature->GetCurrentTile();
    const Vector3f offset = creature->GetGroundOffset();
    return view->ClientToScreen(
        view->WorldToScreen(float(tile.x) + offset.x, float(tile.y) + offset.y, float(tile.z) + offset.z));
}

// Where the speech over a creature may lie in the saved frame (window pixels): the width of a
// message block each side of its ground point, from well above its frame down to the top of the
// frame; and the colour its number gives it.
struct SpeechPlace
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    ColorF colour;
};

std::ostream& operator<<(std::ostream& out, const SpeechPlace& place)
{
    return out << "[" << place.left << ", " << place.right << ") x [" << place.top << ", " << place.bottom
               << ") in " << place.colour.red << " " << place.colour.green << " " << place.colour.blue;
}

SpeechPlace PlaceOf(ClientHarness& harness, Model::Creature* const& creature)
{
    return harness.Call(
        [&creature](GuiManager* manager)
        {
            GameControl2D* view = GameView(manager);
            CreatureDrawable* drawable = DrawableOf(manager, creature);
            EXPECT_NE(drawable, nullptr);
            const PointF onScreen = GroundOnScreen(view, creature);
            const float scale = float(manager->GetWindowRectangle().Width()) / manager->GetScreenRectangleF().Width();
            const float frameTop = float(drawable->GetFrameBounds().top);
            SpeechPlace place;
            place.left = int((onScreen.x - 80.0f) * scale);
            place.right = int((onScreen.x + 80.0f) * scale);
            place.top = int((onScreen.y + frameTop - 120.0f) * scale);
            place.bottom = int((onScreen.y + frameTop) * scale);
            place.colour = IndexPaletteColor(creature->GetId());
            return place;
        });
}

// The pixels of the place in the speaker's colour (the glyphs' insides).
int SpeakerPixels(ClientHarness& harness, const std::vector<std::uint32_t>& frame, const SpeechPlace& place)
{
    const float wanted[3] = {place.colour.red * 255.0f, place.colour.green * 255.0f, place.colour.blue * 255.0f};
    int count = 0;
    for (int y = std::max(place.top, 0); y < std::min(place.bottom, harness.GetFrameHeight()); ++y)
        for (int x = std::max(place.left, 0); x < std::min(place.right, harness.GetFrameWidth()); ++x)
        {
            const std::uint32_t pixel = frame.at(std::size_t(y) * std::size_t(harness.GetFrameWidth()) + x);
            bool close = true;
            for (int channel = 0; channel < 3; ++channel)
                close = close && std::abs(float((pixel >> (8 * channel)) & 0xFF) - wanted[channel]) < 40.0f;
            count += close ? 1 : 0;
        }
    return count;
}

class SpeechDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError(); }

    // Once the text shows fully over the creature, the frame has it above the creature's head;
    // once the server has cleared it (an empty line) and it has faded out, the overlay lets go
    // and the frame has nothing of it there.
    void ExpectShownThenCleared(Model::Creature* creature, const std::u16string& text,
                                const std::function<void()>& clear, const std::string& frameName)
    {
        ASSERT_TRUE(harness.RunUntil([&creature, &text](GuiManager* manager)
                                     { return ShownSpeech(manager, creature) == text; }))
            << harness.GetStandardError();
        const SpeechPlace place = PlaceOf(harness, creature);
        const std::vector<std::uint32_t> spoken = harness.SaveFrame(frameName);
        harness.Call([&creature](GuiManager* manager)
                     { EXPECT_TRUE(GameView(manager)->IsOverlayRegistered(DrawableOf(manager, creature))); });
        clear();
        ASSERT_TRUE(harness.RunUntil(
            [&creature](GuiManager* manager)
            {
                CreatureDrawable* drawable = DrawableOf(manager, creature);
                return drawable != nullptr && !drawable->HasMessages() &&
                       !GameView(manager)->IsOverlayRegistered(drawable);
            }));
        const std::vector<std::uint32_t> quiet = harness.SaveFrame(frameName + "-cleared");
        const int withSpeech = SpeakerPixels(harness, spoken, place);
        EXPECT_GT(withSpeech, 100) << "the text above the head " << place;
        EXPECT_LT(SpeakerPixels(harness, quiet, place), 10 + withSpeech / 20) << "nothing of it once cleared";
    }

    ClientHarness harness;
};

TEST_F(SpeechDisplayTest, TheTraderGreetsTheNewcomerOverItsHead)
{
    // The sample world's trader says its greeting on channel 28 a moment after the arrival.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return DrawableOf(manager, Trader(manager)) != nullptr; }));
    Model::Creature* trader = harness.Call([](GuiManager* manager) { return Trader(manager); });
    ExpectShownThenCleared(
        trader, FromLatin1(SampleWorld::kGreeting),
        [this]
        {
            harness.CallServer(
                [](TestGameServer& server)
                { server.SendToGame(kChannelCreatureSpeech, CompactShort(SampleWorld::kNpcId)); });
        },
        "speech-trader-greets");
    // Channel 199 carries creature speech as 28 does, scrambled.
    harness.CallServer(
        [](TestGameServer& server)
        {
            server.SendToGame(kChannelCreatureSpeechScrambled,
                              Scrambled(CompactShort(SampleWorld::kNpcId) + Latin1("Fine wares!")));
        });
    EXPECT_TRUE(harness.RunUntil([&trader](GuiManager* manager) { return ShownSpeech(manager, trader) == u"Fine wares!"; }));
}

TEST_F(SpeechDisplayTest, ALineTheServerSaysForThePlayerShowsOverThePlayerUntilItIsCleared)
{
    Model::Creature* player = harness.Call([](GuiManager* manager) { return Player(manager); });
    const auto id = static_cast<std::uint8_t>(harness.Call([&player](GuiManager*) { return player->GetId(); }));
    const auto say = [this, id](const std::string& text)
    {
        harness.CallServer([id, text](TestGameServer& server)
                           { server.SendToGame(kChannelPlayerSpeech, Byte(id) + Latin1(text)); });
    };
    say("Newcomer: Where is the market?");
    ExpectShownThenCleared(player, u"Newcomer: Where is the market?", [&say] { say(""); }, "speech-over-player");
    // A fizzled spell's mark.
    say("\xF5");
    EXPECT_TRUE(harness.RunUntil([&player](GuiManager* manager) { return ShownSpeech(manager, player) == u"*fizzle*"; }));
}

TEST_F(SpeechDisplayTest, ASpellWithTooLittleManaSaysSoOverThePlayer)
{
    Model::Creature* player = harness.Call([](GuiManager* manager) { return Player(manager); });
    const SpeechPlace place = PlaceOf(harness, player);
    const std::vector<std::uint32_t> before = harness.SaveFrame("speech-before-action-message");
    // The fireball costs more than the player's 50 mana; space casts the selected action on the
    // player itself, with the pointer over the view.
    harness.Call(
        [](GuiManager* manager)
        {
            Player(manager)->GetTemplate()->GetStorage()->Get(kFireball)->SetInteger("Mana Usage", 99);
            Player(manager)->SetStringProperty("Selected Action", FromUtf8(kFireball));
            GameControl2D* view = GameView(manager);
            Element::FocusChild(view->GetParentElement(), view);
        });
    // The pointer on the player's body.
    const PointF body = harness.Call(
        [](GuiManager* manager)
        {
            GameControl2D* view = GameView(manager);
            Model::Creature* own = Player(manager);
            const PointF ground = GroundOnScreen(view, own);
            return PointF{ground.x, ground.y + float(DrawableOf(manager, own)->GetFrameBounds().top) / 2.0f};
        });
    harness.MoveMouse(body.x, body.y);
    harness.RunPasses(3);
    harness.Press(SDLK_SPACE);
    ASSERT_TRUE(harness.RunUntil([&player](GuiManager* manager)
                                 { return ShownSpeech(manager, player) == u"Not enough mana!"; }))
        << harness.GetStandardError();
    const std::vector<std::uint32_t> after = harness.SaveFrame("speech-action-message");
    harness.CallServer([](TestGameServer& server)
                       { EXPECT_TRUE(server.GetReceivedOn(kChannelCastSpell).empty()) << "nothing cast"; });
    const int withMessage = SpeakerPixels(harness, after, place);
    EXPECT_GT(withMessage, 60) << "the message above the player " << place;
    EXPECT_LT(SpeakerPixels(harness, before, place), 10 + withMessage / 20);
}

} // namespace
} // namespace Corvanth
