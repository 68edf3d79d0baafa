// The guild replies of channel 69 as the guild result handler turns them into the guild list,
// guild, hall and applicant models and result messages, and the guild requests that the
// recording server receives.

#include "core/GC.h"
#include "game/session/handlers/GuildResultHandler.h"
#include "game/session/models/ClientDecreeCandidateQuery.h"
#include "game/session/models/ClientGuildListModel.h"
#include "game/session/models/ClientGuildModel.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Feeds guild replies into the session with Deliver and follows them through the handler to the
// models and back out as requests. The first byte of a reply picks its kind: 0 is a guild list, 1
// information, 4 applicants, 9 halls, 110 decree candidates, and 8 and 15 to 18 are results.
// GuildEvents records the models and messages that the events announce, and the tests then act on
// those models and compare the bytes found by SentOn. Order matters: a list must arrive and a
// guild be viewed before information is accepted, and the guild must be open before halls or
// applicants are.
ScriptBytes GuildEntry(std::uint16_t number, std::string_view name, std::uint8_t flag)
{
    return Short(number) + LengthName(name) + Byte(flag);
}

// Records what the session and the guild models raise. The session is watched once per test, but
// each guild model has events of its own and must be passed to WatchGuild separately. The counters
// are shared by all watched guilds, so a test with several of them compares differences.
class GuildEvents : public virtual GCObject
{
public:
    void Watch(GameSession* session)
    {
        session->GuildListOpened().Subscribe<&GuildEvents::OnList>(this);
        session->GuildOpened().Subscribe<&GuildEvents::OnGuild>(this);
        session->NoticeReceived().Subscribe<&GuildEvents::OnResult>(this);
    }
    // Called once the first information reply is in, so the events of that reply are not counted
    // and a test starts with its counters at zero.
    void WatchGuild(GuildModel* guild)
    {
        guild->Closed().Subscribe<&GuildEvents::OnGuildClosed>(this);
        guild->Changed().Subscribe<&GuildEvents::OnDecrees>(this);
        guild->MembersChanged().Subscribe<&GuildEvents::OnMembers>(this);
        guild->TextsChanged().Subscribe<&GuildEvents::OnName>(this);
        guild->StatusChanged().Subscribe<&GuildEvents::OnHall>(this);
        guild->RequestListOpened().Subscribe<&GuildEvents::OnApplicants>(this);
        guild->OfferListOpened().Subscribe<&GuildEvents::OnHalls>(this);
    }
    // A model of another type is stored as null, so the size of the vector still counts the event
    // and the test fails on the pointer instead.
    void OnList(ModelEventArgs& args) { lists.push_back(dynamic_cast<ClientGuildListModel*>(args.GetModel())); }
    void OnGuild(ModelEventArgs& args) { guilds.push_back(dynamic_cast<ClientGuildModel*>(args.GetModel())); }
    // Notices of other kinds fail the test here. The assertion leaves only this handler, and the
    // notice is then absent from results.
    void OnResult(GameSession*, EventArgs& args)
    {
        auto* result = dynamic_cast<GuildResultEventArgs*>(&args);
        ASSERT_NE(result, nullptr);
        results.push_back(result->GetText());
    }
    void OnGuildClosed() { ++guildClosed; }
    void OnDecrees() { ++decrees; }
    void OnMembers() { ++members; }
    void OnName() { ++names; }
    void OnHall() { ++hallChanges; }
    void OnApplicants(GuildRequestListEventArgs& args) { applicants.push_back(args.GetList()); }
    void OnHalls(GuildOfferListEventArgs& args) { halls.push_back(args.GetList()); }

    std::vector<ClientGuildListModel*> lists;
    std::vector<ClientGuildModel*> guilds;
    std::vector<MessageText> results;
    // The counter names differ from the events: decrees counts Changed, names counts TextsChanged
    // and hallChanges counts StatusChanged.
    int guildClosed = 0, decrees = 0, members = 0, names = 0, hallChanges = 0;
    std::vector<GuildRequestListModel*> applicants;
    std::vector<GuildOfferListModel*> halls;
};

class GuildModelsTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because Watch needs the session.
        ClientSessionTest::SetUp();
        events = GC::New<GuildEvents>();
        events->Watch(session);
    }

    // A list of guilds 12 ("Alpha") and 300 ("Omega"), guild 12 viewed and its first reply in.
    ClientGuildModel* ViewAlpha(const ScriptBytes& information = Byte(0) + LengthName("Alpha"))
    {
        Deliver(kChannelGuildReply, Byte(0) + GuildEntry(12, "Alpha", 1) + GuildEntry(300, "Omega", 0));
        // An information reply holds no guild number. The model takes the number of the guild
        // viewed last, so without this call the reply below would be dropped.
        events->lists.back()->ViewGuild(0);
        Deliver(kChannelGuildReply, Byte(1) + information);
        // Drops the view request, so that a test finds only the requests it causes itself.
        ClearSent();
        // Null means that no guild was announced. Callers assert on it before they use the model.
        if (events->guilds.empty())
            return nullptr;
        events->WatchGuild(events->guilds.back());
        return events->guilds.back();
    }

    GuildEvents* events = nullptr;
};

TEST_F(GuildModelsTest, GuildListIsOrderedByNumberAndItsRequestsCarryTheNumber)
{
    // The entries arrive out of order and with number 12 twice. The later entry replaces the
    // earlier one, so "First" is gone and two guilds remain, 12 before 300.
    Deliver(kChannelGuildReply,
            Byte(0) + GuildEntry(300, "Omega", 0) + GuildEntry(12, "First", 0) + GuildEntry(12, "Alpha", 1));
    ASSERT_EQ(events->lists.size(), 1u);
    ClientGuildListModel* list = events->lists[0];
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetName(0), u"Alpha");
    EXPECT_TRUE(list->GetGuildFlag(0));
    EXPECT_EQ(list->GetName(1), u"Omega");
    EXPECT_FALSE(list->GetGuildFlag(1));
    EXPECT_EQ(list->GetViewedGuild(), -1);
    // Index 2 is the first one past the two entries. The refused call sends nothing and views
    // nothing, as the three requests and the viewed guild checked below show.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { list->ViewGuild(2); }, "index: Value out of range.");

    list->ViewGuild(1);
    list->Apply(0);
    list->FormGuild(u"Caf\u00e9 Knights");
    EXPECT_EQ(list->GetViewedGuild(), 300);
    // Numbers go out low byte first: 300 is 0x012C and becomes 2C 01. The name of a new guild runs
    // to the end of the packet without a length, one Latin-1 byte per character, so the accented
    // letter is the single byte E9.
    std::vector<Bytes> expected = {{1, 0x2C, 0x01}, {2, 12, 0}, Byte(8) + Latin1("Caf\xe9 Knights")};
    EXPECT_EQ(SentOn(kChannelGuildRequest), expected);

    // The next list closes this one and replaces it.
    Deliver(kChannelGuildReply, Byte(0));
    ASSERT_EQ(events->lists.size(), 2u);
    EXPECT_TRUE(list->IsClosed());
    // A list reply with nothing after its kind byte is valid and gives an empty list.
    EXPECT_EQ(events->lists[1]->GetCount(), 0);
    EXPECT_EQ(session->GetGuildResults()->GetGuildList(), events->lists[1]);
}

TEST_F(GuildModelsTest, InformationTagsFillTheGuildAndRaiseTheirEvents)
{
    ClientGuildModel* guild = ViewAlpha(Byte(5) + Byte(0));
    ASSERT_NE(guild, nullptr);
    EXPECT_EQ(guild->GetGuild(), 12);
    // These are the values of a model that has received no name yet. The dash is only a
    // placeholder, and HasSecondText tells it from a real text.
    EXPECT_EQ(guild->GetFirstText(), u"");
    EXPECT_EQ(guild->GetSecondText(), u"-");
    EXPECT_FALSE(guild->HasSecondText());
    EXPECT_EQ(guild->GetFirstStatus(), 1);
    EXPECT_EQ(guild->GetSecondStatus(), 0);
    EXPECT_EQ(guild->GetThirdStatus(), 0);

    // Tags follow one another without a length. Tag 2 and tag 3 start with a count, and each of
    // their records is a key byte, a second byte and a name: Omega has key 4, Beta key 1, Zed key
    // 9 with rank 12 and Ann key 3 with rank 1.
    Deliver(kChannelGuildReply, Byte(1) + Byte(0) + LengthName("Alpha") + Byte(1) + LengthName("Keep") +
                                    Byte(2) + Byte(2) + Byte(4) + Byte(2) + LengthName("Omega") + Byte(1) +
                                    Byte(7) + LengthName("Beta") + Byte(3) + Byte(2) + Byte(9) + Byte(12) +
                                    LengthName("Zed") + Byte(3) + Byte(1) + LengthName("Ann") + Byte(9) +
                                    Byte(6) + Byte(0));
    EXPECT_EQ(events->guilds.size(), 1u);
    EXPECT_EQ(guild->GetFirstText(), u"Alpha");
    EXPECT_EQ(guild->GetSecondText(), u"Keep");
    EXPECT_TRUE(guild->HasSecondText());
    // Each event comes once per reply, not once per tag: tags 0 and 1 both change a text, yet
    // names is 1.
    EXPECT_EQ((std::vector<int>{events->names, events->hallChanges, events->decrees, events->members}),
              (std::vector<int>{1, 1, 1, 1}));
    ASSERT_EQ(guild->GetEntryCount(), 2);
    EXPECT_EQ(guild->GetEntryName(0), u"Beta");
    EXPECT_EQ(guild->GetEntryKind(0), 1);
    EXPECT_EQ(guild->GetEntryName(1), u"Omega");
    EXPECT_EQ(guild->GetEntryKind(1), 0);
    ASSERT_EQ(guild->GetMemberCount(), 2);
    EXPECT_EQ(guild->GetMemberName(0), u"Ann");
    // Ranks on the wire count from 1 and indices from 0, so Ann's rank 1 is index 0. Zed's rank 12
    // lies beyond the seven ranks and falls back to the text "Unknown" and the last index, 6.
    EXPECT_EQ(guild->GetMemberRankText(0), "@lang:Guilds/Ranks/King/Male");
    EXPECT_EQ(guild->GetMemberRankIndex(0), 0);
    EXPECT_EQ(guild->GetMemberName(1), u"Zed");
    EXPECT_EQ(guild->GetMemberRankText(1), "Unknown");
    EXPECT_EQ(guild->GetMemberRankIndex(1), 6);
    EXPECT_EQ(guild->GetMemberRankIcon(1), "minicons:guild-rank-01@4x.png");
    // Tag 9 is skipped alone; tag 6 with bit 0 clear makes an outsider, still the leader.
    EXPECT_EQ(guild->GetThirdStatus(), 1);
    EXPECT_EQ(guild->GetFirstStatus(), 1);

    // Tag 4 has no value of its own, so the next byte is already tag 2, here with a count of 0. An
    // empty record list clears the entries and raises Changed once more.
    Deliver(kChannelGuildReply, Byte(1) + Byte(4) + Byte(2) + Byte(0));
    EXPECT_EQ((std::vector<int>{guild->GetFirstStatus(), guild->GetSecondStatus(), guild->GetThirdStatus()}),
              (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(guild->GetEntryCount(), 0);
    EXPECT_EQ(events->decrees, 2);
    EXPECT_EQ(guild->GetRankCount(), 7);
    EXPECT_EQ(guild->GetRankName(0), "@lang:Guilds/Ranks/King/Male");
    // A rank index equal to the count gives "Unknown", while an entry index out of range throws.
    EXPECT_EQ(guild->GetRankName(7), "Unknown");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { guild->GetEntryName(0); }, "index: Value out of range.");
}

TEST_F(GuildModelsTest, GuildRequestsCarryTheGuildNumberAndTheEntryKeys)
{
    ClientGuildModel* guild = ViewAlpha(Byte(0) + LengthName("Alpha") + Byte(2) + Byte(1) + Byte(4) + Byte(2) +
                                        LengthName("Omega") + Byte(3) + Byte(1) + Byte(9) + Byte(3) + LengthName("Ann"));
    ASSERT_NE(guild, nullptr);
    // Rank index 9 is limited to the last one, 6, and goes out as 7. Index 2 goes out as 3. The
    // byte before the rank holds the two flags: 1 for the first alone, 2 for the second alone.
    guild->SetMemberRank(0, 9, true, false);
    guild->SetMemberRank(0, 2, false, true);
    guild->RemoveMember(0);
    guild->ChooseEntry(0);
    guild->SendFirstCommand();
    guild->SendSecondCommand();
    guild->SendThirdCommand();
    guild->Leave();
    // The second and third bytes are guild 12, and members and entries are named by their keys, 9
    // and 4, not by their index. Each rank change is followed by a view request, {1, 12, 0}, which
    // asks for the information again; removing a member is not. Leaving sends no guild number.
    EXPECT_EQ(SentOn(kChannelGuildRequest), (std::vector<Bytes>{{5, 12, 0, 0, 9, 1, 7},
                                                                {1, 12, 0},
                                                                {5, 12, 0, 0, 9, 2, 3},
                                                                {1, 12, 0},
                                                                {5, 12, 0, 1, 9},
                                                                {6, 12, 0, 1, 4},
                                                                {4, 12, 0, 2},
                                                                {9, 12, 0, 2},
                                                                {9, 12, 0, 0},
                                                                {7}}));
    ClearSent();
    ExpectThrowText<ArgumentOutOfRangeException>([&] { guild->SetMemberRank(1, 0, false, false); },
                                                  "index: Value out of range.");
    EXPECT_TRUE(SentOn(kChannelGuildRequest).empty());
}

TEST_F(GuildModelsTest, InformationRepliesReuseOrReplaceTheGuildModel)
{
    ClientGuildModel* first = ViewAlpha();
    ASSERT_NE(first, nullptr);
    // A second reply for the same guild updates the model it has.
    Deliver(kChannelGuildReply, Byte(1) + Byte(0) + LengthName("Alpha II"));
    EXPECT_EQ(events->guilds.size(), 1u);
    EXPECT_EQ(first->GetFirstText(), u"Alpha II");

    // After the window closed it, the next reply makes and announces a new model.
    first->Close();
    Deliver(kChannelGuildReply, Byte(1) + Byte(0) + LengthName("Alpha III"));
    ASSERT_EQ(events->guilds.size(), 2u);
    ClientGuildModel* second = events->guilds[1];
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetGuild(), 12);
    // The closed model is no longer written to and keeps its last text. Guild 12 is still the
    // viewed one, so the new model needs no further view request to get its number.
    EXPECT_EQ(first->GetFirstText(), u"Alpha II");
    events->WatchGuild(second);

    // After viewing another guild, the shown one is closed and a model for the viewed one made.
    const int closedBefore = events->guildClosed;
    // The first list is still the open one, as information replies don't replace it. Its index 1
    // is guild 300.
    events->lists.back()->ViewGuild(1);
    Deliver(kChannelGuildReply, Byte(1) + Byte(0) + LengthName("Omega"));
    ASSERT_EQ(events->guilds.size(), 3u);
    EXPECT_TRUE(second->IsClosed());
    // The comparison is relative because the first guild was watched too, and its closing has been
    // counted already.
    EXPECT_EQ(events->guildClosed, closedBefore + 1);
    EXPECT_EQ(events->guilds[2]->GetGuild(), 300);
    EXPECT_EQ(events->guilds[2]->GetFirstText(), u"Omega");
}

TEST_F(GuildModelsTest, InformationWithoutAViewedGuildIsDroppedWithOneLine)
{
    testing::internal::CaptureStderr();
    Deliver(kChannelGuildReply, Byte(1) + Byte(0) + LengthName("Nobody"));
    const std::string written = testing::internal::GetCapturedStderr();
    // Counting line ends checks that exactly one line is written without fixing its wording.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_TRUE(events->guilds.empty());
    EXPECT_EQ(session->GetGuildResults()->GetGuildModel(), nullptr);
}

TEST_F(GuildModelsTest, ResultRepliesGiveTheirKeysAndUnknownOnesAreLeftToOthers)
{
    // The order of the rows is the order of delivery, so the message at index i belongs to row i.
    // Kind 8 needs a second byte to choose its message, while kinds 15 to 18 are complete with
    // one.
    const struct
    {
        ScriptBytes reply;
        const char* key;
    } cases[] = {{{8, 0}, "Velmor.Game.Guild.Form.Formed"},
                 {{8, 1}, "Velmor.Game.Guild.Form.TooManyGuilds"},
                 {{8, 2}, "Velmor.Game.Guild.Form.AlreadyInGuild"},
                 {{8, 3}, "Velmor.Game.Guild.Form.NotEnoughGold"},
                 {{8, 4}, "Velmor.Game.Guild.Form.CitizenOnly"},
                 {{15}, "Velmor.Game.Guild.Hall.NotEnoughGold"},
                 {{16}, "Velmor.Game.Guild.Hall.Bought"},
                 {{17}, "Velmor.Game.Guild.Hall.Sold"},
                 {{18}, "Velmor.Game.Guild.Hall.AlreadyOwn"}};
    for (const auto& c : cases)
        Deliver(kChannelGuildReply, c.reply);
    ASSERT_EQ(events->results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(events->results[i].GetKey(), cases[i].key);
    // The amount is not in the reply {8, 3}. The client adds it to the message itself.
    EXPECT_EQ(events->results[3].GetValues(), (std::map<std::u16string, std::u16string>{{u"Amount", u"100"}}));
    EXPECT_TRUE(events->results[0].GetValues().empty());

    auto* taker = GC::New<ChannelTaker>(session, 69);
    taker->StartListening();
    Deliver(kChannelGuildReply, {8, 5});
    Deliver(kChannelGuildReply, {3});
    Deliver(kChannelGuildReply, {0});
    // The taker gets what the guild handler leaves: the unknown form code 5 and the unknown kind
    // 3. The third reply is a guild list, which the handler takes, so the count is 2 and not 3.
    EXPECT_EQ(taker->taken, 2);
    EXPECT_EQ(events->results.size(), std::size(cases));
    taker->StopListening();
}

TEST_F(GuildModelsTest, HallAndApplicantListsGoToTheOpenGuildModelOnly)
{
    // Without a guild model both replies are taken and change nothing.
    auto* taker = GC::New<ChannelTaker>(session, 69);
    taker->StartListening();
    Deliver(kChannelGuildReply, Byte(9) + Byte(1) + Byte(3) + LengthName("Keep") + Medium(10));
    Deliver(kChannelGuildReply, Byte(4) + Byte(2) + LengthName("Bob"));
    EXPECT_EQ(taker->taken, 0);
    taker->StopListening();

    ClientGuildModel* guild = ViewAlpha();
    ASSERT_NE(guild, nullptr);
    testing::internal::CaptureStdout();
    // A medium is a first byte times 32768 plus a short. Tower's 244 * 32768 + 16960 is 8,012,352,
    // which is over the limit, so it is reported and cut to 8,000,000. Amounts are a hundred times
    // the medium, hence 800,000,000, and 200 for Hut's 2. Keep and Hut share key 3 and the later
    // one stays, so three records give two halls.
    Deliver(kChannelGuildReply, Byte(9) + Byte(3) + Byte(5) + LengthName("Tower") + Byte(244) + Short(16960) +
                                    Byte(3) + LengthName("Keep") + Medium(1500) + Byte(3) +
                                    LengthName("Hut") + Medium(2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ipacket error: Received a Velmor medium > 8,000,000.\n");
    ASSERT_EQ(events->halls.size(), 1u);
    GuildOfferListModel* halls = events->halls[0];
    ASSERT_EQ(halls->GetCount(), 2);
    EXPECT_EQ(halls->GetName(0), u"Hut");
    EXPECT_EQ(halls->GetAmount(0), 200);
    EXPECT_EQ(halls->GetName(1), u"Tower");
    EXPECT_EQ(halls->GetAmount(1), 800'000'000);
    // An empty hall list is still announced, as a new model with no entries.
    Deliver(kChannelGuildReply, Byte(9) + Byte(0));
    ASSERT_EQ(events->halls.size(), 2u);
    EXPECT_EQ(events->halls[1]->GetCount(), 0);

    Deliver(kChannelGuildReply, Byte(4) + Byte(6) + LengthName("Zed") + Byte(2) + LengthName("Bob"));
    ASSERT_EQ(events->applicants.size(), 1u);
    GuildRequestListModel* applicants = events->applicants[0];
    ASSERT_EQ(applicants->GetCount(), 2);
    EXPECT_EQ(applicants->GetName(0), u"Bob");
    // The first hall list still works after a second one has arrived, and it sends the key of Hut,
    // 3. Accepting and refusing send the applicant's key, 2 and 6, and each is followed by a view
    // request for the guild.
    halls->Take(0);
    applicants->Accept(0);
    applicants->Refuse(1);
    EXPECT_EQ(
        SentOn(kChannelGuildRequest),
        (std::vector<Bytes>{{9, 12, 0, 1, 3}, {4, 12, 0, 0, 2}, {1, 12, 0}, {4, 12, 0, 1, 6}, {1, 12, 0}}));
    ExpectThrowText<ArgumentOutOfRangeException>([&] { applicants->Accept(2); }, "index: Value out of range.");

    // Once the window closed the guild, its lists are dropped again.
    guild->Close();
    Deliver(kChannelGuildReply, Byte(4) + Byte(2) + LengthName("Bob"));
    EXPECT_EQ(events->applicants.size(), 1u);
}

TEST_F(GuildModelsTest, DecreeCandidateQueryTakesTheFirstReplyOnly)
{
    ClientGuildModel* guild = ViewAlpha();
    ASSERT_NE(guild, nullptr);
    GuildQuery* query = guild->CreateQuery();
    EXPECT_EQ(SentOn(kChannelGuildRequest), (std::vector<Bytes>{{6, 12, 0, 2}}));
    EXPECT_FALSE(query->IsCompleted());
    // Other guild replies are not its business.
    Deliver(kChannelGuildReply, Byte(16));
    EXPECT_FALSE(query->IsCompleted());

    // The candidates come out as Delta with number 7 and Gamma with 40, the reverse of their
    // arrival. The indices used below refer to this order.
    Deliver(kChannelGuildReply, Byte(110) + Short(40) + LengthName("Gamma") + Short(7) + LengthName("Delta"));
    EXPECT_TRUE(query->IsCompleted());
    EXPECT_TRUE(query->HasSucceeded());
    ASSERT_EQ(query->GetCount(), 2);
    EXPECT_EQ(query->GetName(0), u"Delta");
    EXPECT_EQ(query->GetName(1), u"Gamma");

    auto* taker = GC::New<ChannelTaker>(session, 69);
    taker->StartListening();
    Deliver(kChannelGuildReply, Byte(110) + Short(41) + LengthName("Late"));
    // A completed query no longer takes replies of its kind, so this one passes on to the next
    // listener.
    EXPECT_EQ(taker->taken, 1);
    EXPECT_EQ(query->GetCount(), 2);
    taker->StopListening();

    ClearSent();
    query->Choose(0, 1);
    query->Choose(1, 0);
    query->Choose(1, 2);
    // The fifth byte is the choice: 1 stays 1, while 0 and 2 both go out as 2. The candidate
    // follows as a two-byte number, 7 or 40.
    EXPECT_EQ(SentOn(kChannelGuildRequest),
              (std::vector<Bytes>{{6, 12, 0, 0, 1, 7, 0}, {6, 12, 0, 0, 2, 40, 0}, {6, 12, 0, 0, 2, 40, 0}}));
}

} // namespace
} // namespace Corvanth
