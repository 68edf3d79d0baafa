// The selected-action road of the own player in a real session on a client connected to a
// recording server host on 127.0.0.1: the mana check and the action packets of channels 15 and
// 16, the trade request, the targeting answer of channel 141 and the self-targeted press.

#include "game/view/input/ActionTargeting.h"

#include "game/model/actions/SelectedActionEventArgs.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/Player.h"
#include "game/session/models/ClientScriberyModel.h"
#include "game/session/models/ClientSkillCreationModel.h"
#include "game/session/support/SessionTestSupport.h"
#include "game/view/input/PendingSkillUse.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Object.h"
#include "world/sprites/Plant.h"
#include "world/sprites/SpellEventArgs.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth::Testing
{
namespace
{

// The texts shown over a creature.
class SpeechLog : public virtual GCObject
{
public:
    void OnSpeech(SpeechEventArgs& args) { texts.push_back(args.GetText()); }
    std::vector<std::u16string> texts;
};

// Puts the player on tile (10, 10) of an empty map in a running session and gives the tests short
// ways to act. Action writes a template and returns its path, which then names the action
// everywhere. Perform sends an action and Resolve prepares one, while Request plays the server
// asking for a target. Results are read from the packets sent, from the texts over the player and
// from the session's prompt, so tests clear packets and texts between cases.
class ActionTargetingTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the files below go into its folder. Map 1 has to be
        // written before LoadMap(1) asks for it, and the player can be placed only once the space
        // exists.
        ClientSessionTest::SetUp();
        ASSERT_TRUE(WriteEmptyMap(1));
        folder.WriteFile("Data/Creatures/Monster.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object/>\n");
        Start();
        space = session->LoadMap(1);
        ASSERT_NE(space, nullptr);
        player = session->GetPlayer();
        player->PlaceAt(space, {10, 10, 0});
        speech = GC::New<SpeechLog>();
        player->SpeechShown().Subscribe<&SpeechLog::OnSpeech>(speech);
        // Drops what starting the session and placing the player may have sent, so that a test
        // counts its own packets only.
        ClearSent();
    }

    // A spell or skill template at Data/Actions/<name>.xml.
    std::string Action(const std::string& name, const std::map<std::string, std::string>& strings,
                       const std::map<std::string, int>& integers = {})
    {
        // Keys and values are put into the XML as they are, so they must not contain quotes, angle
        // brackets or ampersands. The two maps are written as separate sections, integers first.
        std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n<Integers>\n";
        for (const auto& [key, value] : integers)
            body += "<Integer Key=\"" + key + "\" Value=\"" + std::to_string(value) + "\" />\n";
        body += "</Integers>\n<Strings>\n";
        for (const auto& [key, value] : strings)
            body += "<String Key=\"" + key + "\" Value=\"" + value + "\" />\n";
        body += "</Strings>\n</Object>\n";
        const std::string path = "Data/Actions/" + name + ".xml";
        folder.WriteFile(path, body);
        return path;
    }
    Model::Creature* Monster(std::int32_t id, const TilePosition& tile)
    {
        Model::Creature* monster =
            Model::Creature::CreateCreature(storage->Get("Data/Creatures/Monster.xml"));
        // The monster joins the session's sprites and gets its number before it is placed, so it
        // is complete by the time it appears in the space.
        monster->Initialize(session->GetSprites());
        monster->SetId(id);
        monster->PlaceAt(space, tile);
        return monster;
    }
    Model::Player* OtherPlayer(std::int32_t id, const TilePosition& tile)
    {
        // Uses the session's default player template, so this is a real Player and not just a
        // creature; several targeting rules depend on that difference.
        Model::Player* other =
            Model::Player::CreatePlayer(storage->Get(GameSessionResources::kDefaultPlayerTemplate));
        other->Initialize(session->GetSprites());
        other->SetId(id);
        other->PlaceAt(space, tile);
        return other;
    }
    // Performs the action at the target; whether the cast went on (not refused).
    bool Perform(const std::string& action, GCObject* target, Model::Creature* caster = nullptr)
    {
        Model::Creature* actor = caster != nullptr ? caster : player;
        SpellEventArgs args(actor, target, action);
        PerformAction(actor, args, session);
        // A refusal count of 0 means that no handler stopped the cast. That alone does not prove
        // that a packet went out, as the test with a monster as caster shows.
        return args.GetRefused() == 0;
    }
    // Prepares the selected action at the target; whether a handler cancelled it, and its target.
    bool Resolve(ActionTarget*& target, bool self = false, bool repeated = false,
                 const std::string& action = "")
    {
        Model::SelectedActionEventArgs args(player, action, target, repeated, self);
        ResolveActionTarget(session, args, player);
        // The handler may put another target into the arguments, so it is written back to the
        // caller's pointer. A test that resolves twice from the same start has to set its pointer
        // again.
        target = args.GetTarget();
        return args.IsFailed();
    }
    // The targeting request of channel 183: request number, flag byte and, with bit 0, the map.
    void Request(std::uint16_t number, std::uint8_t flags, int map = -1)
    {
        // The number goes low byte first: Request(7, 0x04) delivers 0, 7, 0, 4. The map byte is
        // added when map is not negative, and the caller has to set bit 0 of the flags to match.
        Bytes payload{0, static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8),
                      flags};
        if (map >= 0)
            payload.push_back(static_cast<std::uint8_t>(map));
        Deliver(kChannelTargetPrompt, payload);
        // A failed ASSERT returns from this helper only; the test that called it runs on and is
        // marked as failed.
        ASSERT_TRUE(session->GetPrompt().active);
    }

    GridSpace* space = nullptr;
    Model::Player* player = nullptr;
    SpeechLog* speech = nullptr;
};

TEST_F(ActionTargetingTest, AMonsterSpellSendsItsCodeAndTheMonstersNumber)
{
    const std::string spell = Action("Bolt", {{"Class", "Spell"},
                                              {"Action", "Target"},
                                              {"Code", "0A1B"},
                                              {"Targeting", "Creature"},
                                              {"Targeting (legacy)", "Monster"}});
    Model::Creature* monster = Monster(300, {12, 10, 0});
    EXPECT_TRUE(Perform(spell, GC::New<ActionTarget>(monster)));
    // The two code bytes come first, then the monster's number with the low byte first: 300 is
    // 0x012C, sent as 2C 01.
    EXPECT_EQ(SentOn(kChannelCastSpell), (std::vector<Bytes>{{0x0A, 0x1B, 0x2C, 0x01}}));
    EXPECT_TRUE(speech->texts.empty());
}

TEST_F(ActionTargetingTest, TheManaOfTheSpellsLevelIsNeeded)
{
    const std::string spell =
        Action("Heal", {{"Class", "Spell"}, {"Action", "Target"}, {"Code", "05"}, {"Targeting", "Automatic"}},
               {{"Mana Usage", 10}, {"Mana Usage Increment", 4}});
    struct Case
    {
        const char* what;
        int level;
        int mana;
        bool sent;
    };
    // A spell missing from the table counts as level 0: "Mana Usage" - "Mana Usage Increment".
    const Case cases[] = {{"level 1, equal", 1, 10, true},  {"level 1, one less", 1, 9, false},
                          {"level 3", 3, 18, true},         {"level 3, one less", 3, 17, false},
                          {"not in the table", 0, 6, true}, {"not in the table, one less", 0, 5, false}};
    for (const Case& c : cases)
    {
        // The table keeps its entry from one case to the next, so the last two cases write zeros
        // over the level 3 entry.
        if (c.level > 0)
            player->SetSpellEntry(spell, 1, c.level);
        else
            player->SetSpellEntry(spell, 0, 0);
        player->SetIntProperty("Current Mana", c.mana);
        speech->texts.clear();
        EXPECT_EQ(Perform(spell, GC::New<ActionTarget>(player)), c.sent) << c.what;
        EXPECT_EQ(SentOn(kChannelCastSpell).size(), c.sent ? 1u : 0u) << c.what;
        EXPECT_EQ(speech->texts,
                  c.sent ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"Not enough mana!"})
            << c.what;
        ClearSent();
    }
}

TEST_F(ActionTargetingTest, TargetDataFollowsTheTargeting)
{
    // The numbers are chosen for their bytes. 300 and 700 need two, sent as 2C 01 and BC 02; 5
    // fits into one; 256 is the first number that does not, so that player cannot be named where a
    // single byte is sent.
    Model::Creature* monster = Monster(300, {12, 10, 0});
    Model::Player* other = OtherPlayer(5, {11, 11, 0});
    Model::Player* farPlayer = OtherPlayer(256, {9, 9, 0});
    auto* plant = GC::New<Plant>();
    plant->Initialize(session->GetSprites());
    plant->SetId(9);
    plant->MoveTo({13, 13, 0}, space);
    auto* object = GC::New<Object>();
    object->Initialize(session->GetSprites());
    object->SetId(700);
    object->MoveTo({8, 8, 0}, space);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return GC::New<ActionTarget>(TilePosition{x, y, 0}, space);
    };
    // A null message means that the packet is expected to go out with these data bytes; a message
    // means that nothing is sent and the text is shown over the player.
    struct Case
    {
        const char* targeting;
        const char* legacy;
        ActionTarget* target;
        Bytes data;
        const char16_t* message;
    };
    // "Player" sends one number byte and no kind. "Creature" without a legacy value sends a kind
    // byte, 1 for a player and 0 for a monster, and a two-byte number. "Object|Plant" does the
    // same with 1 for a plant, while "Object|Portal" sends the number alone. Coordinates are x and
    // y in two bytes each and z in one; "Firewall" adds 1, 0 for vertical and 0, 1 otherwise. A
    // target of the wrong sort is invalid, but a targeting word that is not understood makes the
    // action unusable.
    const Case cases[] = {
        {"Creature", "Player", GC::New<ActionTarget>(other), {0x05}, nullptr},
        {"Creature", "Player", GC::New<ActionTarget>(monster), {}, u"Invalid target."},
        {"Creature", "Player", GC::New<ActionTarget>(farPlayer), {}, u"Invalid target."},
        {"Creature", "Monster", GC::New<ActionTarget>(other), {}, u"Invalid target."},
        {"Creature", "", GC::New<ActionTarget>(other), {0x01, 0x05, 0x00}, nullptr},
        {"Creature", "", GC::New<ActionTarget>(monster), {0x00, 0x2C, 0x01}, nullptr},
        {"Creature", "", at(12, 10), {}, u"Invalid target."},
        {"Coordinates", "", at(12, 14), {0x0C, 0x00, 0x0E, 0x00, 0x00}, nullptr},
        // The caster stands on (10, 10): along +y vertical, along +x not, at exactly 45 degrees vertical.
        {"Coordinates", "Firewall", at(10, 14), {0x0A, 0x00, 0x0E, 0x00, 0x01, 0x00}, nullptr},
        {"Coordinates", "Firewall", at(14, 10), {0x0E, 0x00, 0x0A, 0x00, 0x00, 0x01}, nullptr},
        {"Coordinates", "Firewall", at(14, 14), {0x0E, 0x00, 0x0E, 0x00, 0x01, 0x00}, nullptr},
        {"Object|Plant", "", GC::New<ActionTarget>(plant), {0x01, 0x09, 0x00}, nullptr},
        {"Object|Plant", "", GC::New<ActionTarget>(object), {0x00, 0xBC, 0x02}, nullptr},
        {"Object|Portal", "", GC::New<ActionTarget>(object), {0xBC, 0x02}, nullptr},
        {"Object|Portal", "", GC::New<ActionTarget>(plant), {}, u"Invalid target."},
        {"Sideways", "", GC::New<ActionTarget>(monster), {}, u"Unusable."},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Each case gets a file name of its own, Skill1, Skill2 and so on, so that no case can be
        // served a template read for an earlier one.
        const std::string action =
            Action("Skill" + std::to_string(++index), {{"Class", "Skill"},
                                                       {"Action", "Target"},
                                                       {"Code", "7F"},
                                                       {"Targeting", c.targeting},
                                                       {"Targeting (legacy)", c.legacy}});
        speech->texts.clear();
        const bool sent = c.message == nullptr;
        EXPECT_EQ(Perform(action, c.target), sent) << c.targeting << " " << c.legacy << " #" << index;
        // The action's code leads the packet and the target data follows: the first case gives 7F
        // 05.
        Bytes expected{0x7F};
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(SentOn(kChannelUseSkill), sent ? std::vector<Bytes>{expected} : std::vector<Bytes>{})
            << c.targeting << " " << c.legacy << " #" << index;
        EXPECT_EQ(speech->texts,
                  sent ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.message})
            << c.targeting << " #" << index;
        ClearSent();
    }
}

TEST_F(ActionTargetingTest, AMalformedCodeIsUnusableAndOtherKindsSendNothing)
{
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> strings;
        const char16_t* message;
    };
    // A code has to be whole pairs of hex digits: "0A1" has one digit left over and "0G" has a
    // digit that is not hex. Both are refused with a text, while an action of another kind is
    // refused without one.
    const Case cases[] = {
        {"odd length", {{"Action", "Target"}, {"Code", "0A1"}, {"Targeting", "Automatic"}}, u"Unusable."},
        {"not hex", {{"Action", "Target"}, {"Code", "0G"}, {"Targeting", "Automatic"}}, u"Unusable."},
        {"another kind", {{"Action", "Dance"}, {"Code", "01"}}, nullptr},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        speech->texts.clear();
        EXPECT_FALSE(
            Perform(Action("Odd" + std::to_string(++index), c.strings), GC::New<ActionTarget>(player)))
            << c.what;
        EXPECT_TRUE(SentOn(kChannelUseSkill).empty()) << c.what;
        EXPECT_EQ(speech->texts,
                  c.message ? std::vector<std::u16string>{c.message} : std::vector<std::u16string>{})
            << c.what;
    }
}

// The pending skill uses of the session that are the player's (the creation windows add others).
std::vector<PendingSkillUse*> PendingUses(ClientGameSession* session)
{
    // Keeps the session's order and drops listeners of other types, so the tests can count the
    // player's uses alone.
    std::vector<PendingSkillUse*> uses;
    for (SkillUseListener* listener : session->GetPendingSkillUses())
        if (auto* use = dynamic_cast<PendingSkillUse*>(listener))
            uses.push_back(use);
    return uses;
}

Bytes Latin1Bytes(const std::string& text)
{
    // Copies each character as one byte, which fits the plain ASCII lines used in this test.
    return {text.begin(), text.end()};
}

TEST_F(ActionTargetingTest, ASentUseWaitsForTheServersOutcomeLineOnce)
{
    const std::string spell =
        Action("Nova", {{"Class", "Spell"}, {"Action", "Target"}, {"Code", "03"}, {"Targeting", "Automatic"}},
               {{"Mana Usage", 10}});
    const std::string skill =
        Action("Hide", {{"Action", "Target"}, {"Code", "07"}, {"Targeting", "Automatic"}});
    const std::string trade = Action("Trade", {{"Action", "Trade"}});
    player->SetSpellEntry(spell, 1, 1);
    // 10 is exactly the cost at level 1. The same spell goes out again further down without the
    // mana being set anew, so sending a cast does not lower the client's own value.
    player->SetIntProperty("Current Mana", 10);

    // Sent: one use waits; a newer use of the same caster takes the untold one's place.
    ASSERT_TRUE(Perform(spell, GC::New<ActionTarget>(player)));
    const std::vector<PendingSkillUse*> first = PendingUses(session);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->GetCaster(), player);
    ASSERT_TRUE(Perform(skill, GC::New<ActionTarget>(player)));
    // There is still one waiting use, but it is a different one: the skill pushed out the spell,
    // although both packets were sent.
    const std::vector<PendingSkillUse*> second = PendingUses(session);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(SentOn(kChannelCastSpell).size(), 1u);
    EXPECT_EQ(SentOn(kChannelUseSkill).size(), 1u);

    // Lines that are no outcome tell nothing; the outcome tells the waiting use only, once.
    Deliver(kChannelStatusMessage, Latin1Bytes("You see a bird."));
    // An ordinary status line must leave the use waiting; otherwise chatter from the server would
    // end it before its outcome arrives.
    EXPECT_EQ(PendingUses(session).size(), 1u);
    Deliver(kChannelStatusMessage, Latin1Bytes("You fail to hide."));
    EXPECT_TRUE(PendingUses(session).empty());
    // The outcome goes to the use that was waiting when the line came. The replaced first use
    // stays without one, which is different from having failed.
    EXPECT_EQ(second[0]->GetOutcome(), std::optional<bool>(false));
    EXPECT_EQ(first[0]->GetOutcome(), std::nullopt);
    ASSERT_TRUE(Perform(spell, GC::New<ActionTarget>(player)));
    const std::vector<PendingSkillUse*> third = PendingUses(session);
    ASSERT_EQ(third.size(), 1u);
    Deliver(kChannelStatusMessage, Latin1Bytes("You successfully cast Nova."));
    EXPECT_EQ(third[0]->GetOutcome(), std::optional<bool>(true));
    // The success of the third use must not reach back to the second, which was told and removed
    // before.
    EXPECT_EQ(second[0]->GetOutcome(), std::optional<bool>(false));
    EXPECT_TRUE(PendingUses(session).empty());

    // Nothing sent, nothing waits: a refused spell, a trade.
    player->SetIntProperty("Current Mana", 9);
    EXPECT_FALSE(Perform(spell, GC::New<ActionTarget>(player)));
    // The trade does go out on the skill channel, yet no outcome line is awaited for it.
    EXPECT_TRUE(Perform(trade, GC::New<ActionTarget>(OtherPlayer(5, {11, 10, 0}))));
    EXPECT_TRUE(PendingUses(session).empty());
}

TEST_F(ActionTargetingTest, TradeGoesToAnotherPlayerOnly)
{
    const std::string trade = Action("Trade", {{"Action", "Trade"}});
    Model::Player* other = OtherPlayer(5, {11, 10, 0});
    Model::Player* farPlayer = OtherPlayer(300, {9, 10, 0});
    Model::Creature* monster = Monster(7, {12, 10, 0});
    EXPECT_TRUE(Perform(trade, GC::New<ActionTarget>(other)));
    // The player's number is the last byte and has a single byte to fit in: 5 fits, and the player
    // numbered 300 is refused below for that reason.
    EXPECT_EQ(SentOn(kChannelUseSkill), (std::vector<Bytes>{{43, 251, 5}}));
    ClearSent();
    // Three different reasons lead to the same text: a creature that is no player, the player's
    // own character, and a player whose number is too large.
    for (Sprite* target : std::vector<Sprite*>{monster, player, farPlayer})
    {
        speech->texts.clear();
        EXPECT_FALSE(Perform(trade, GC::New<ActionTarget>(target)));
        EXPECT_EQ(speech->texts, (std::vector<std::u16string>{u"Unable to trade."}));
    }
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
}

TEST_F(ActionTargetingTest, CreaturesThePlayerDoesNotControlAreIgnored)
{
    const std::string spell = Action(
        "Bolt", {{"Class", "Spell"}, {"Action", "Target"}, {"Code", "0A"}, {"Targeting", "Automatic"}});
    Model::Creature* monster = Monster(300, {12, 10, 0});
    // The call returns without sending and without marking the cast as refused, so whoever else
    // handles the arguments can still go on with them.
    EXPECT_TRUE(Perform(spell, GC::New<ActionTarget>(player), monster)) << "not refused either";
    Request(7, 0x04);
    ActionTarget* target = GC::New<ActionTarget>(player);
    // The arguments are built here because Resolve uses the session's own player. The request must
    // survive, as it is meant for that player and not for the monster.
    Model::SelectedActionEventArgs args(monster, "", target, false, false);
    ResolveActionTarget(session, args, monster);
    EXPECT_FALSE(args.IsFailed());
    EXPECT_TRUE(session->GetPrompt().active);
    EXPECT_TRUE(SentOn(kChannelCastSpell).empty());
    EXPECT_TRUE(SentOn(kChannelTargetAnswer).empty());
}

TEST_F(ActionTargetingTest, AMonsterRequestIsAnsweredWithTheMonsterInReach)
{
    // The flag 0x04 asks for a monster. The click on a player is used up, so the chosen action
    // does not happen, but the request stays open for another try.
    Request(7, 0x04);
    Model::Player* other = OtherPlayer(5, {11, 10, 0});
    ActionTarget* target = GC::New<ActionTarget>(other);
    EXPECT_TRUE(Resolve(target)) << "a player clicked";
    EXPECT_EQ(speech->texts, (std::vector<std::u16string>{u"Please right click a monster."}));
    EXPECT_TRUE(session->GetPrompt().active);

    ActionTarget* self = GC::New<ActionTarget>(TilePosition{3, 3, 0}, space);
    // Self-targeted and repeated presses are not clicks that choose a target, so they neither
    // answer the request nor bring up a text.
    EXPECT_FALSE(Resolve(self, true)) << "a self-targeted press goes on normally";
    EXPECT_FALSE(Resolve(self, false, true)) << "so does a repeated one";
    EXPECT_TRUE(SentOn(kChannelTargetAnswer).empty());

    Model::Creature* monster = Monster(1234, {10, 20, 1});
    target = GC::New<ActionTarget>(monster);
    EXPECT_TRUE(Resolve(target));
    // The answer is 2 for a creature, its number 1234 as D2 04, x 10 and y 20 in two bytes each, z
    // 1 in one, and last the request number 7 in two bytes.
    EXPECT_EQ(SentOn(kChannelTargetAnswer),
              (std::vector<Bytes>{{0x02, 0xD2, 0x04, 0x0A, 0x00, 0x14, 0x00, 0x01, 0x07, 0x00}}));
    EXPECT_FALSE(session->GetPrompt().active) << "the request ended";
}

TEST_F(ActionTargetingTest, AnUnreachableTargetKeepsTheRequest)
{
    Request(9, 0x00);
    // A place in another space: no route leads there.
    auto* elsewhere = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 16, 16}));
    elsewhere->Initialize(session->GetSprites());
    ActionTarget* target = GC::New<ActionTarget>(TilePosition{12, 10, 0}, elsewhere);
    // The press is used up although no answer was sent, and the open request lets the player
    // choose again.
    EXPECT_TRUE(Resolve(target));
    EXPECT_EQ(speech->texts, (std::vector<std::u16string>{u"Unreachable target."}));
    EXPECT_TRUE(session->GetPrompt().active);
    EXPECT_TRUE(SentOn(kChannelTargetAnswer).empty());
}

TEST_F(ActionTargetingTest, ALocationRequestTakesAnyReachablePointAndOtherMapsEndItSilently)
{
    Request(9, 0x00);
    ActionTarget* target = GC::New<ActionTarget>(TilePosition{14, 12, 0}, space);
    EXPECT_TRUE(Resolve(target));
    // For a place the first byte is 0xFF and the creature number is zero; x 14, y 12, z 0 and the
    // request number 9 follow.
    EXPECT_EQ(SentOn(kChannelTargetAnswer),
              (std::vector<Bytes>{{0xFF, 0x00, 0x00, 0x0E, 0x00, 0x0C, 0x00, 0x00, 0x09, 0x00}}));
    EXPECT_FALSE(session->GetPrompt().active);
    ClearSent();

    // Bit 0 says that a map byte follows, here map 2, and 0x04 asks for a monster. The player is
    // on map 1, so the request is dropped before the target is looked at: no text complains that
    // the target is a player, and the press goes on as a normal action.
    Request(3, 0x01 | 0x04, 2);
    speech->texts.clear();
    target = GC::New<ActionTarget>(player);
    EXPECT_FALSE(Resolve(target)) << "the player is on map 1";
    EXPECT_FALSE(session->GetPrompt().active);
    EXPECT_TRUE(speech->texts.empty());
    EXPECT_TRUE(SentOn(kChannelTargetAnswer).empty());
}

TEST_F(ActionTargetingTest, ASelfTargetedPressAimsAtTheCasterUnlessItAimsAtCoordinates)
{
    const std::string bolt = Action("Bolt", {{"Action", "Target"}, {"Targeting", "Creature"}});
    const std::string wall = Action("Wall", {{"Action", "Target"}, {"Targeting", "Coordinates"}});
    ActionTarget* pointer = GC::New<ActionTarget>(TilePosition{14, 12, 0}, space);
    // Resolve overwrites the pointer it is given, so each attempt starts again from the place
    // under the mouse pointer.
    ActionTarget* target = pointer;
    // This action aims at a creature, so the place is exchanged for the player. One that aims at
    // coordinates can use the place as it is and keeps it.
    EXPECT_FALSE(Resolve(target, true, false, bolt));
    EXPECT_EQ(target->GetSprite(), player);
    target = pointer;
    EXPECT_FALSE(Resolve(target, true, false, wall));
    EXPECT_EQ(target, pointer) << "the pointer's target stays";
    target = pointer;
    EXPECT_FALSE(Resolve(target, false, false, bolt));
    EXPECT_EQ(target, pointer);
}

// Keeps the models the session raised for the creation windows.
class ModelLog : public virtual GCObject
{
public:
    void OnModel(ModelEventArgs& args) { models.push_back(args.GetModel()); }
    std::vector<GCObject*> models;
    void Trace() override
    {
        // The vector holds plain pointers that the collector does not see by itself. Naming each
        // model here keeps it alive, so the test can still ask the first model about its state
        // after the second was opened.
        for (GCObject* model : models)
            GC::AddRoot(model);
    }
};

TEST_F(ActionTargetingTest, TheCreationRoadOpensOneModelAtATimeAndSendsNothing)
{
    folder.WriteFile("Data/Recipes/Ink.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object/>\n");
    const std::string standard = Action("Brew", {{"Action", "Bring Up Creation GUI"},
                                                 {"Creation GUI Type", "Standard"},
                                                 {"Data", "Data/Recipes/Ink.xml"}});
    const std::string scribery =
        Action("Scribe", {{"Action", "Bring Up Creation GUI"}, {"Creation GUI Type", "Scribery"}});
    const std::string other =
        Action("Paint", {{"Action", "Bring Up Creation GUI"}, {"Creation GUI Type", "Easel"}});
    auto* log = GC::New<ModelLog>();
    // Subscribed before the first action, since a model raised earlier would not be in the log.
    session->SkillCreationRequested().Subscribe<&ModelLog::OnModel>(log);
    EXPECT_FALSE(Perform(standard, GC::New<ActionTarget>(player))) << "cancelled in every case";
    ASSERT_EQ(log->models.size(), 1u);
    auto* first = dynamic_cast<ClientSkillCreationModel*>(log->models[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsCompleted());
    // Opening the second window asks the first to complete, which is why the first was checked as
    // not completed just before.
    EXPECT_FALSE(Perform(scribery, GC::New<ActionTarget>(player)));
    ASSERT_EQ(log->models.size(), 2u);
    EXPECT_NE(dynamic_cast<ClientScriberyModel*>(log->models[1]), nullptr);
    EXPECT_TRUE(first->IsCompleted()) << "the open one was asked to close";
    // The unknown type is cancelled like the others, so the return value alone does not tell them
    // apart; the unchanged number of models does.
    EXPECT_FALSE(Perform(other, GC::New<ActionTarget>(player)));
    EXPECT_EQ(log->models.size(), 2u) << "no model for an unknown type";
    EXPECT_TRUE(SentOn(kChannelCastSpell).empty());
    EXPECT_TRUE(SentOn(kChannelUseSkill).empty());
}

} // namespace
} // namespace Corvanth::Testing
