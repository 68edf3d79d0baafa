// The online table, the party and the target prompt.

#include "game/session/party/PartyModel.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Drives the client session with raw server payloads and checks three pieces of its state: the
// party, the table of online players and the target prompt. The recorder writes the party's events
// as short strings into one shared list, so a test can compare their order across kinds of event.
// The fixture subscribes it before a test body runs, so every change a test causes through the
// party model is seen. Tests that need only part of the history clear the list first.
class PartyRecorder : public virtual GCObject
{
public:
    // All three handlers append to the same vector; separate lists would lose the order between an
    // addition and a removal.
    void Watch(PartyModel* party)
    {
        party->AcceptingChanged().Subscribe<&PartyRecorder::OnAccepting>(this);
        party->MemberAdded().Subscribe<&PartyRecorder::OnAdded>(this);
        party->MemberRemoved().Subscribe<&PartyRecorder::OnRemoved>(this);
    }
    void OnAccepting() { events.push_back("accepting"); }
    void OnAdded(PartyMemberEventArgs& args)
    {
        events.push_back("+" + std::to_string(args.GetMember()->GetId()));
    }
    void OnRemoved(PartyMemberEventArgs& args)
    {
        events.push_back("-" + std::to_string(args.GetMember()->GetId()));
    }
    std::vector<std::string> events;
};

// Holds the session's own party model, not a copy, so changes made by delivered records show up
// directly through the pointer.
class PartyAndPromptTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses the session.
        ClientSessionTest::SetUp();
        party = session->GetParty();
        recorder = GC::New<PartyRecorder>();
        recorder->Watch(party);
    }
    PartyModel* party = nullptr;
    PartyRecorder* recorder = nullptr;
};

TEST_F(PartyAndPromptTest, PartyRecordsAddRemoveAndClearInOrder)
{
    // Player 5 is added twice and both entries stay, so ids in the party need not be unique. The
    // single removal below takes the earlier entry: the member that was at index 1 is then at
    // index 0.
    Deliver(kChannelParty, {'!', 5});
    Deliver(kChannelParty, {'!', 5});
    ASSERT_EQ(party->GetCount(), 2u);
    PartyMember* second = party->GetMember(1);
    Deliver(kChannelParty, {'@', 5});
    EXPECT_EQ(party->GetCount(), 1u);
    EXPECT_EQ(party->GetMember(0), second);
    Deliver(kChannelParty, {'!', 6});
    Deliver(kChannelParty, {'!', 7});
    // Drops the additions and the first removal, so the list holds just what the '+' record
    // causes.
    recorder->events.clear();
    Deliver(kChannelParty, {'+'});
    // At this point the party is 5, 6, 7. Clearing raises one removal for each member, from the
    // last to the first.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"-7", "-6", "-5"}));
    EXPECT_EQ(party->GetCount(), 0u);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { party->GetMember(0); }, "index: Value out of range.");
    // The direct call keeps its failure; the channel drops the record with one line.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { party->RemoveMember(9); }, "id: Value out of range.");
    testing::internal::CaptureStderr();
    Deliver(kChannelParty, {'@', 9});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "party: player 9 leaves a party it is not in; ignored.\n");
    // The three removals from the clearing are still the whole list, so the ignored record raised
    // no event.
    EXPECT_EQ(recorder->events.size(), 3u);
}

TEST_F(PartyAndPromptTest, TheOwnPlayerJoinsAndLeavesAndContradictionsAreIgnored)
{
    Model::Player* own = session->GetPlayer();
    // The 'L' record gives the own player its id. It has to arrive before the party record, which
    // is matched to the own player by that id.
    Deliver(kChannelOnlinePlayers, {'L', 4});
    EXPECT_EQ(own->GetId(), 4);
    Deliver(kChannelParty, {'!', 4});
    EXPECT_TRUE(own->IsInParty());
    EXPECT_TRUE(party->GetMember(0)->IsOwnPlayer());
    testing::internal::CaptureStderr();
    // Unlike player 5 in the test above, the own player can't be in the party twice: the repeat
    // leaves the count at 1.
    Deliver(kChannelParty, {'!', 4});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "party: the own player joins a party while in one; ignored.\n");
    EXPECT_EQ(party->GetCount(), 1u);
    Deliver(kChannelParty, {'@', 4});
    EXPECT_FALSE(own->IsInParty());
    EXPECT_EQ(party->GetCount(), 0u);
}

TEST_F(PartyAndPromptTest, AcceptingChangesOnlyWithTheOtherWord)
{
    EXPECT_TRUE(party->IsAccepting());
    // The party accepts from the start, so this word changes nothing. The first "Deny" is one
    // event, its repeat none, "Maybe" none, and the last "Accept" is the second event.
    Deliver(kChannelPartyAccepting, Latin1("Accept"));
    Deliver(kChannelPartyAccepting, Latin1("Deny"));
    Deliver(kChannelPartyAccepting, Latin1("Deny"));
    Deliver(kChannelPartyAccepting, Latin1("Maybe"));
    Deliver(kChannelPartyAccepting, Latin1("Accept"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"accepting", "accepting"}));
    EXPECT_TRUE(party->IsAccepting());
}

TEST_F(PartyAndPromptTest, OnlineTableKeepsFirstNamesAndLeavesOutTheOwnPlayer)
{
    Model::Player* own = session->GetPlayer();
    // A sprite with id 8 is placed in the world before the table hears of that id, so that the
    // later '-' record has something to remove.
    Model::Player* rex = Model::Player::CreatePlayer(session->GetPlayerTemplate());
    rex->Initialize(session->GetSprites());
    rex->SetId(8);
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(2) + Latin1(" Bob "));
    // Id 2 already has a name, so "Robert" is not stored; it takes a '-' record for that id before
    // a new name is accepted, as the end of the test shows.
    Deliver(kChannelOnlinePlayers, Byte('M') + Byte(2) + Latin1("Robert"));
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(8) + Latin1("Rex"));
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(1) + Latin1("Ann"));
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(3) + Latin1("Cid"));
    Deliver(kChannelOnlinePlayers, {'L', 3});
    EXPECT_EQ(session->GetOnlinePlayerName(2), u"Bob");
    // The lookup ignores the case and the surrounding spaces; an unknown name gives -1.
    EXPECT_EQ(session->FindPlayerId(u" bob "), 2);
    EXPECT_EQ(session->FindPlayerId(u"Zed"), -1);
    std::vector<OnlinePlayer> players;
    session->GetOnlinePlayers(players);
    std::vector<std::u16string> names;
    for (const OnlinePlayer& player : players)
        names.push_back(player.name);
    // Cid is the own id, Ann the own name.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Bob", u"Rex"}));

    Deliver(kChannelOnlinePlayers, {'-', 2});
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(2) + Latin1("Robert"));
    EXPECT_EQ(session->GetOnlinePlayerName(2), u"Robert");
    Deliver(kChannelOnlinePlayers, {'-', 8});
    EXPECT_FALSE(session->GetSprites()->Contains(rex));
    // Id 3 became the own id through the 'L' record, so this removal must leave the own sprite in
    // the world, while id 8 lost its sprite just above.
    Deliver(kChannelOnlinePlayers, {'-', 3});
    EXPECT_TRUE(session->GetSprites()->Contains(own));
}

TEST_F(PartyAndPromptTest, TargetPromptsOpenReplaceAndCloseOffTheirMap)
{
    Start();
    std::u16string text;
    EXPECT_FALSE(session->GetTargetPrompt(text));
    // 0x0E is 0x02 + 0x04 + 0x08, so players, monsters and objects are all allowed.
    Deliver(kChannelTargetPrompt, Byte(0) + Short(300) + Byte(0x0E));
    ASSERT_TRUE(session->GetTargetPrompt(text));
    EXPECT_EQ(text, u"Please right click a player, a monster, or an object.");
    const ClientGameSession::TargetPrompt& prompt = session->GetPrompt();
    EXPECT_EQ(prompt.actionCode, 300);
    EXPECT_TRUE(prompt.allowsPlayers && prompt.allowsMonsters && prompt.allowsObjects);
    EXPECT_FALSE(prompt.locationOnly);
    // With a first byte of 1 the open prompt is left as it is: the action code stays 300 and does
    // not become 5.
    Deliver(kChannelTargetPrompt, Byte(1) + Short(5) + Byte(0));
    EXPECT_EQ(session->GetPrompt().actionCode, 300);
    Frame(16);
    EXPECT_EQ(hooks.promptText, u"Please right click a player, a monster, or an object.");

    struct Case
    {
        std::uint8_t flags;
        const char16_t* text;
    };
    // No prompt is closed between the cases, so each delivery also shows that a new prompt
    // replaces the one before. 0x06 combines 0x02 for players with 0x04 for monsters.
    for (const Case test :
         {Case{0x00, u"Please right click a location."}, Case{0x02, u"Please right click a player."},
          Case{0x04, u"Please right click a monster."}, Case{0x08, u"Please right click an object."},
          Case{0x06, u"Please right click a player or a monster."},
          Case{0x0A, u"Please right click a player, a monster, or an object."}})
    {
        Deliver(kChannelTargetPrompt, Byte(0) + Short(1) + Byte(test.flags));
        EXPECT_EQ(session->GetPrompt().text, test.text) << int(test.flags);
    }

    auto* tileMap = GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64});
    tileMap->SetId(7);
    auto* space = GC::New<GridSpace>(tileMap);
    space->Initialize(session->GetSprites());
    session->GetPlayer()->PlaceAt(space, {1, 1, 0});
    // This payload has flag 0x01 and one more byte, the map id. The own player stands on map 7, so
    // the prompt survives the next frame.
    Deliver(kChannelTargetPrompt, Byte(0) + Short(9) + Byte(0x01) + Byte(7));
    EXPECT_TRUE(session->GetPrompt().locationOnly);
    EXPECT_EQ(session->GetPrompt().map, 7);
    Frame(16);
    EXPECT_TRUE(session->GetPrompt().active);
    EXPECT_EQ(hooks.promptText, u"Please right click a location.");
    // Renumbering the map puts the player off map 7 without moving it. The next frame then closes
    // the prompt and blanks the shown text.
    tileMap->SetId(8);
    Frame(16);
    EXPECT_FALSE(session->GetPrompt().active);
    EXPECT_EQ(hooks.promptText, u"");
}

} // namespace
} // namespace Corvanth
