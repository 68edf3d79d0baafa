// Other players and the own player as the server reports them: status records and the requests
// for full updates they cause, full updates, emotes, deaths and players leaving.

#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Player.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Feeds scrambled status, full update and emote records, and plain leave and death records, to a
// session and checks what they do to player sprites. The own player has id 1 and stands on map 2;
// other ids come into being through their first status record. Many checks run the same record
// against both kinds of player, because the own player keeps its position, vitals and equipment
// where another player takes them from the record. The recorder collects sound names in order, so
// a test can also prove that nothing was played.
class SoundRecorder : public virtual GCObject
{
public:
    void OnSound(SoundEventArgs& args) { sounds.push_back(args.GetName()); }
    std::vector<std::string> sounds;
};

// Gives each test a small data folder, a placed own player, and helpers that build a record,
// scramble it and deliver it on its channel.
class PlayerUpdateTest : public ClientSessionTest
{
protected:
    // The data files are written before the base set-up, since the session's player is available
    // as soon as that returns. The id and the place are set last, as they need the session and a
    // written map.
    void SetUp() override
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        // A string array is stored as a length entry plus one indexed entry for each element, so
        // the length 2 has to agree with the two slots, Weapon and Hair.
        folder.WriteFile(GameSessionResources::kDefaultPlayerTemplate,
                         head + "<Integers><Integer Key=\"string-array:Equipment Slots.Length\" Value=\"2\"/>"
                                "</Integers><Strings><String Key=\"Name\" Value=\"Ann\"/>"
                                "<String Key=\"Equipment Slots[0]\" Value=\"Weapon\"/>"
                                "<String Key=\"Equipment Slots[1]\" Value=\"Hair\"/></Strings></Object>\n");
        // Object 2 has the type of the Weapon slot, which lets the equipment test find it there.
        folder.WriteFile("Data/Objects/2.xml",
                         head + "<Strings><String Key=\"Type\" Value=\"Weapon\"/></Strings></Object>\n");
        // Skill 3 gets a file and skill 4 does not; the full update test relies on that
        // difference.
        folder.WriteFile("Data/Skills/3.xml", head + "</Object>\n");
        ClientSessionTest::SetUp();
        // Map 2 has to exist on disk before LoadMap(2) is called below.
        ASSERT_TRUE(WriteEmptyMap(2));
        own = session->GetPlayer();
        own->SetId(1);
        own->PlaceAt(session->LoadMap(2), {50, 50, 0});
        ASSERT_NE(own->GetSpace(), nullptr);
    }

    // Gives null when no player has the id. Tests assert on the result before using it, or use the
    // null to prove that a player is gone.
    Model::Player* Find(std::int32_t id) const
    {
        return dynamic_cast<Model::Player*>(session->GetSprites()->FindSprite("Player", id));
    }
    void Status(const PlayerStatus& status)
    {
        Deliver(kChannelPlayerStatusScrambled, Scrambled(PlayerStatusBytes(status)));
    }
    void Looks(const PlayerLooks& looks)
    {
        Deliver(kChannelFullPlayerUpdateScrambled, Scrambled(PlayerLooksBytes(looks)));
    }

    Model::Player* own = nullptr;
};

TEST_F(PlayerUpdateTest, ChangedUpdateCodesAskForAFullUpdateAtMostOnceInFiveSeconds)
{
    // Id 7 is unknown until now, so this record creates the player, and its update code 3 causes a
    // request whose payload is just the id.
    Status({.id = 7, .x = 52, .y = 50, .updateCode = 3});
    Model::Player* player = Find(7);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(SentOn(kChannelFullPlayerUpdateRequest), (std::vector<Bytes>{{7}}));
    // The full update brings the same code 3 and resets the pending request mark to 0.
    Looks({.updateCode = 3, .id = 7});
    EXPECT_EQ(player->GetIntProperty("Internal Update Code Requested"), 0);

    struct Step
    {
        std::uint32_t advance;
        std::uint16_t code;
        bool skipCheck;
        bool asks;
    };
    // Code 3 is already known, so nothing is asked. Code 4 is passed over while the check is
    // skipped, then asks at once, since the full update ended the earlier wait. Code 5 comes 4000
    // ms after that request and has to wait; at 4000 + 1001 = 5001 ms it asks.
    const Step steps[] = {{0, 3, false, false},
                          {0, 4, true, false},
                          {0, 4, false, true},
                          {4000, 5, false, false},
                          {1001, 5, false, true}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.code);
        ClearSent();
        // Time has to move before the status arrives, because the wait is measured at delivery.
        Frame(step.advance);
        Status({.id = 7, .x = 52, .y = 50, .updateCode = step.code, .skipCodeCheck = step.skipCheck});
        EXPECT_EQ(SentOn(kChannelFullPlayerUpdateRequest).size(), step.asks ? 1u : 0u);
    }
    // A full update lets the next change ask at once.
    Looks({.updateCode = 5, .id = 7});
    ClearSent();
    // No frame has run since the last request, so the five seconds can't have passed. The request
    // shows that the full update lifted the wait.
    Status({.id = 7, .x = 52, .y = 50, .updateCode = 6});
    EXPECT_EQ(SentOn(kChannelFullPlayerUpdateRequest), (std::vector<Bytes>{{7}}));
}

TEST_F(PlayerUpdateTest, StatusSetsReputationBodyRatesAndWalksOthersButNeverTheOwnPlayer)
{
    // The first record for id 7 places the new player straight on its tile; there is no earlier
    // position to walk from.
    Status({.id = 7,
            .x = 60,
            .y = 50,
            .reputation = -10,
            .health = 40,
            .mana = 9,
            .bodyBits = 1,
            .female = true,
            .passable = true,
            .movementCode = 8,
            .attackDivisor = 2});
    Model::Player* player = Find(7);
    ASSERT_NE(player, nullptr);
    StorageObject* storage = player->GetStorageObject();
    EXPECT_EQ(player->GetCurrentTile(), (TilePosition{60, 50, 0}));
    EXPECT_EQ(player->GetIntProperty("Reputation"), -10);
    EXPECT_EQ(storage->GetInteger("Body"), 100004);
    EXPECT_EQ(storage->GetString("Sex"), "Female");
    EXPECT_TRUE(storage->GetBoolean("Passable"));
    EXPECT_EQ(player->GetIntProperty("Current Health"), 40);
    // A divisor of 2 halves 22.222 to 11.111. Movement code 8 gives 1.5 * 2.778, about 4.167.
    EXPECT_FLOAT_EQ(player->GetAttackRate(), static_cast<float>(22.222f / 2.0));
    EXPECT_FLOAT_EQ(player->GetMovementRate(), static_cast<float>(1.5 * 2.778f));

    // A divisor of 0 keeps the attack rate; code 127 is the fastest movement.
    Status({.id = 7, .x = 61, .y = 50, .movementCode = 127, .attackDivisor = 0});
    EXPECT_FLOAT_EQ(player->GetAttackRate(), static_cast<float>(22.222f / 2.0));
    EXPECT_FLOAT_EQ(player->GetMovementRate(), static_cast<float>(17 * 2.778f));
    // A known player gets the new tile as its target and a move action. No frame runs in between,
    // so its current tile is still the old one.
    EXPECT_EQ(player->GetTargetTile(), (TilePosition{61, 50, 0}));
    EXPECT_EQ(player->GetCurrentTile(), (TilePosition{60, 50, 0}));
    EXPECT_NE(dynamic_cast<Model::MoveToAction*>(player->GetActionQueue()->GetCurrent()), nullptr);
    // With the jump flag the player is put on the tile at once instead of walking there.
    Status({.id = 7, .x = 62, .y = 50, .jump = true});
    EXPECT_EQ(player->GetCurrentTile(), (TilePosition{62, 50, 0}));

    // The own player: not passable, its vitals are its own, and it is only given the target.
    own->SetIntProperty("Current Health", 77);
    // Both values are tried because the jump flag would move another player at once. The own
    // player stays on 50, 50 with an empty action queue in either case.
    for (const bool jump : {false, true})
    {
        Status({.id = 1, .x = 90, .y = 90, .health = 3, .jump = jump, .passable = true});
        EXPECT_EQ(own->GetTargetTile(), (TilePosition{90, 90, 0}));
        EXPECT_EQ(own->GetCurrentTile(), (TilePosition{50, 50, 0}));
        EXPECT_TRUE(own->GetActionQueue()->IsEmpty());
    }
    EXPECT_FALSE(own->GetStorageObject()->GetBoolean("Passable"));
    EXPECT_EQ(own->GetIntProperty("Current Health"), 77);
}

TEST_F(PlayerUpdateTest, FullUpdatesSetArtHidingSlotsAndSkill)
{
    Status({.id = 7, .x = 52, .y = 50});
    Model::Player* other = Find(7);
    ASSERT_NE(other, nullptr);
    struct Case
    {
        std::uint8_t code;
        bool humanoid;
        int art; // 0: no own "Art"
        bool hidden;
    };
    // 130 and 5 give art 4002 and 4005, which is 4000 plus the code without its high bit (130 -
    // 128 = 2). 99 and 227 differ only in that bit and both hide the player. The order matters
    // too: a hidden case follows a visible one and the reverse, so art and hiding left over from
    // the case before would be noticed.
    for (const Case& c : {Case{130, false, 4002, false}, Case{99, true, 0, true}, Case{227, true, 0, true},
                          Case{5, false, 4005, false}, Case{0, true, 0, false}})
        for (Model::Player* player : {other, static_cast<Model::Player*>(own)})
        {
            SCOPED_TRACE(testing::Message() << int(c.code) << (player == own ? " own" : " other"));
            // The same code goes to each player in turn, addressed by its id.
            Looks({.id = static_cast<std::uint8_t>(player->GetId()), .art = c.code});
            StorageObject* storage = player->GetStorageObject();
            EXPECT_EQ(storage->GetBoolean("Humanoid"), c.humanoid);
            // Asks whether the entry exists before reading it, so that a missing one compares as
            // the table's 0.
            EXPECT_EQ(storage->HasOwnInteger("Art") ? storage->GetOwnInteger("Art") : 0, c.art);
            // Hiding sets a different entry for each kind of player: Invisible for another player,
            // Stealth for the own one. The checks also require that the other entry stays false.
            EXPECT_EQ(storage->GetBoolean("Invisible"), c.hidden && player != own);
            EXPECT_EQ(storage->GetBoolean("Stealth"), c.hidden && player == own);
        }

    // Another player wears the record's objects, the own player its own packet's.
    PlayerLooks looks{
        .id = 7, .primarySkill = 3, .maxHealth = 300, .equipment = {0, 0, 0, 0, 0, 2}, .alignment = 5};
    // The record goes out twice, changed only in its id, so the differing equipment results come
    // from who the player is and not from the data. Object 2 sits in the sixth equipment entry.
    Looks(looks);
    looks.id = 1;
    Looks(looks);
    EXPECT_NE(other->GetEquippedObject("Weapon"), nullptr);
    EXPECT_EQ(own->GetEquippedObject("Weapon"), nullptr);
    EXPECT_EQ(other->GetIntProperty("Max Health"), 300);
    EXPECT_EQ(other->GetIntProperty("Internal Velmor Alignment Byte"), 5);
    EXPECT_EQ(other->GetStringProperty("Primary Skill"), u"Data/Skills/3.xml");
    // The id is still 1, so this reaches the own player. Skill 4 has no file in the data folder,
    // and the property ends up empty.
    looks.primarySkill = 4;
    Looks(looks);
    EXPECT_EQ(own->GetStringProperty("Primary Skill"), u"");
}

TEST_F(PlayerUpdateTest, EmotesPlayTheirSexsSound)
{
    // Only player 7 is female; 8 is the contrast for emotes whose sound depends on the sex.
    Status({.id = 7, .x = 52, .y = 50, .female = true});
    Status({.id = 8, .x = 53, .y = 50});
    auto* recorder = GC::New<SoundRecorder>();
    // Both players report to one recorder, which is why the sounds are cleared before each case.
    for (const int id : {7, 8})
    {
        ASSERT_NE(Find(id), nullptr);
        Find(id)->SoundRequested().Subscribe<&SoundRecorder::OnSound>(recorder);
    }
    struct Case
    {
        std::uint8_t id;
        std::uint8_t code;
        const char* sound; // empty: none
        const char* animation;
    };
    // Code 4 has a sound for each sex, 109 for player 7 and 91 for player 8, while code 22 uses
    // 106 for both. Code 0 animates without a sound, and code 24 does neither.
    const Case cases[] = {{7, 4, "SfxDir/snd109.wav", "laughing heavily"},
                          {8, 4, "SfxDir/snd91.wav", "laughing heavily"},
                          {7, 23, "SfxDir/snd124.wav", "laughing"},
                          {7, 22, "SfxDir/snd106.wav", "eat standing up"},
                          {8, 22, "SfxDir/snd106.wav", "eat standing up"},
                          {7, 0, "", "bowing"},
                          {7, 24, "", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << int(c.code));
        recorder->sounds.clear();
        // Animation requests pile up on the player, so they are cleared; otherwise a code that
        // does nothing would show the state of the previous case.
        Find(c.id)->ClearAnimationRequests();
        Deliver(kChannelEmoteScrambled, Scrambled(Byte(c.id) + Byte(c.code)));
        // Comparing the whole list, not just its last entry, proves that an emote plays its sound
        // exactly once.
        EXPECT_EQ(recorder->sounds, std::string(c.sound).empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.sound});
        const auto& requests = Find(c.id)->GetAnimationRequests();
        EXPECT_EQ(requests.empty() ? std::string() : requests.back().state, c.animation);
    }
}

TEST_F(PlayerUpdateTest, PlayersLeaveAndDieButTheOwnPlayerStaysAndRevives)
{
    for (const std::uint8_t id : {7, 8, 9})
        Status({.id = id, .x = 52, .y = 50});
    struct Case
    {
        std::uint8_t channel;
        Bytes payload;
        int removed; // 0: none
    };
    // A removal needs the whole marker: 98, 76 and the id on one channel, 68 and the id on the
    // other. The short record and those with one wrong byte remove nobody. The two records for id
    // 1 are well formed and still leave the own player in place.
    const Case cases[] = {{kChannelPlayerLeft, {98}, 0},
                          {kChannelPlayerLeft, {98, 75, 7}, 0},
                          {kChannelPlayerLeft, {97, 76, 7}, 0},
                          {kChannelPlayerLeft, {98, 76, 7}, 7},
                          {kChannelPlayerLeftDeparted, {69, 8}, 0},
                          {kChannelPlayerLeftDeparted, {68, 8}, 8},
                          {kChannelPlayerLeftDeparted, {68, 1}, 0},
                          {kChannelPlayerLeft, {98, 76, 1}, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.channel) << " " << c.payload.size());
        // The count is taken anew for each case, so a removal has to take exactly one sprite, and
        // an ignored record none.
        const std::size_t before = session->GetSprites()->GetSpriteCount();
        Deliver(c.channel, c.payload);
        EXPECT_EQ(session->GetSprites()->GetSpriteCount(), before - (c.removed != 0 ? 1 : 0));
        if (c.removed != 0)
        {
            EXPECT_EQ(Find(c.removed), nullptr);
        }
    }
    EXPECT_EQ(own->GetManager(), session->GetSprites());

    // Player 9 is not named in the leave cases, so it is still there to die.
    Model::Player* player = Find(9);
    ASSERT_NE(player, nullptr);
    Deliver(kChannelPlayerDeath, {9});
    EXPECT_TRUE(player->IsDead());
    own->Die(true);
    // A death record with id 0 concerns the own player, whose id is 1, and brings it back to life.
    Deliver(kChannelPlayerDeath, {0});
    EXPECT_FALSE(own->IsDead());
    // A dead status kills another player, a living one revives it.
    Status({.id = 9, .x = 52, .y = 50});
    EXPECT_FALSE(player->IsDead());
    Status({.id = 9, .x = 52, .y = 50, .dead = true});
    EXPECT_TRUE(player->IsDead());
}

} // namespace
} // namespace Corvanth
