// A game master's upload from the client in the world: the packets the test game server
// receives, and how its replies on channel 97 finish the upload.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "core/EventArgs.h"
#include "core/GC.h"
#include "net/session/GameSession.h"
#include "net/session/GmUploadQuery.h"
#include "net/session/PacketHandler.h"
#include "net/stages/NetService.h"
#include "net/wire/NetworkClient.h"
#include "support/gameserver/SampleWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// Plays a game master's upload from the client and answers it by hand. The fixture enters the
// world, silences the server's own upload replies and stores an UploadOutcome under this name in
// the manager's named objects. StartUpload has that object start an upload and listen for its end,
// Reply sends a packet from the server, and Offered waits until the session has seen it. Tests
// must call Offered before they read Events; otherwise an empty list could just mean that the
// packet is still on its way.
constexpr const char* kOutcomeName = "Test GM Upload";

// The newest upload started through the session and how it ended ("Completed", "Failed: <text>"),
// and the channels of every packet the session offered its handlers. Kept among the manager's
// named objects, so that it and its upload live while the test looks.
class UploadOutcome final : public virtual GCObject
{
public:
    // Subscribes once to the session, so the offered channels add up over all uploads of a test.
    explicit UploadOutcome(GameSession* session)
    {
        session->RequestPacket().Subscribe<&UploadOutcome::OnPacket>(this);
    }
    void Start(GameSession* session, std::uint8_t kind, std::uint16_t id, const Bytes& bytes)
    {
        // Only the events start afresh. The offered channels keep counting, so a test with several
        // uploads has to wait for a running total.
        events.clear();
        upload = session->StartGmUpload(kind, id, bytes);
        upload->Completed().Subscribe<&UploadOutcome::OnCompleted>(this);
        upload->Failed().Subscribe<&UploadOutcome::OnFailed>(this);
    }
    void OnPacket(GameSession*, RequestPacketEventArgs& args)
    {
        // Notes the channel and leaves the arguments untouched, so listening here does not change
        // who handles the packet.
        offeredChannels.push_back(args.GetPacketArgs().GetPacket()->GetChannel());
    }
    void OnCompleted(GmUploadQuery*, EventArgs&) { events.push_back("Completed"); }
    void OnFailed(GmUploadQuery*, TextEventArgs& args) { events.push_back("Failed: " + args.GetText()); }
    std::size_t CountOffered(int channel) const
    {
        return static_cast<std::size_t>(std::count(offeredChannels.begin(), offeredChannels.end(), channel));
    }

    std::string_view GetTypeName() const override { return "UploadOutcome"; }
    std::size_t GetSize() const override { return sizeof(UploadOutcome); }
    // The upload is held by a plain pointer, so it has to be reported here or the collector could
    // free it while a test still reads it.
    void Trace() override { GC::AddRoot(upload); }

    GmUploadQuery* upload = nullptr;
    std::vector<std::string> events;
    std::vector<int> offeredChannels;
};

class GmUploadDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The session looked up below is the one the client has after entering the world, so this
        // step comes first.
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // The replies are the test's own.
        harness.CallServer([](TestGameServer& server)
                           { static_cast<SampleWorld*>(server.GetWorld())->SetGmUploadsSilent(true); });
        harness.Call(
            [](GuiManager* manager)
            {
                auto* session = dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
                // A failed assertion leaves only this lambda; the outcome object is then not
                // stored.
                ASSERT_NE(session, nullptr);
                (*manager)[kOutcomeName] = GC::New<UploadOutcome>(session);
            });
    }
    void TearDown() override { EXPECT_EQ(harness.Stop(), 0); }

    void StartUpload(std::uint8_t kind, std::uint16_t id, const Bytes& bytes)
    {
        harness.Call(
            [&](GuiManager* manager)
            {
                auto* session = dynamic_cast<GameSession*>(GetNetService(manager)->FindGameSession());
                Outcome(manager)->Start(session, kind, id, bytes);
            });
    }
    static UploadOutcome* Outcome(GuiManager* manager)
    {
        return dynamic_cast<UploadOutcome*>((*manager)[kOutcomeName]);
    }
    std::vector<std::string> Events()
    {
        // The lambda returns a copy of the list, so the test compares its own copy and not one the
        // client may still add to.
        return harness.Call([](GuiManager* manager) { return Outcome(manager)->events; });
    }
    // Waits until the session has offered its handlers that many packets of the channel.
    bool Offered(int channel, std::size_t count)
    {
        // Compares with "at least", so further packets that arrive between two looks do not make
        // the wait fail.
        return harness.RunUntil([=](GuiManager* manager)
                                { return Outcome(manager)->CountOffered(channel) >= count; });
    }
    // The packets of the upload channels (93 to 95) the server has received, in order.
    std::vector<TestReceivedPacket> UploadPackets()
    {
        std::vector<TestReceivedPacket> packets;
        harness.CallServer(
            [&](TestGameServer& server)
            {
                for (const TestReceivedPacket& packet : server.GetReceived())
                    if (packet.channel >= 93 && packet.channel <= 95)
                        packets.push_back(packet);
            });
        return packets;
    }
    void Reply(int channel, const Bytes& payload)
    {
        harness.CallServer([&](TestGameServer& server) { server.SendToGame(channel, payload); });
    }

    ClientHarness harness;
};

TEST_F(GmUploadDisplayTest, TheDataGoesOutInChunksBetweenTheOpeningAndTheClosingPacket)
{
    Bytes file(2500);
    // Gives 5, 18, 31 and so on modulo 256. As 13 is odd, all 256 byte values occur before the
    // pattern repeats, so data shifted by one place no longer matches.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 13 + 5);
    StartUpload(4, 0x1234, file);
    // The closing packet goes out last; once it is in, the list read below holds the whole upload.
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, 94, {}); }));

    const std::vector<TestReceivedPacket> packets = UploadPackets();
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_EQ(packets[0].channel, 95);
    // The kind byte, then the id with its low byte first: 0x1234 becomes 0x34, 0x12.
    EXPECT_EQ(packets[0].payload, (Bytes{4, 0x34, 0x12}));
    Bytes joined;
    // 1024 + 1024 + 452 = 2500: the last chunk is sent short and not padded.
    const std::size_t sizes[] = {1024, 1024, 452};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(packets[i + 1].channel, 93);
        EXPECT_EQ(packets[i + 1].payload.size(), sizes[i]);
        joined.insert(joined.end(), packets[i + 1].payload.begin(), packets[i + 1].payload.end());
    }
    EXPECT_EQ(joined, file);
    EXPECT_EQ(packets[4].channel, 94);
    EXPECT_TRUE(packets[4].payload.empty());
    EXPECT_TRUE(Events().empty()) << "no reply yet";
}

TEST_F(GmUploadDisplayTest, TheFirstReplyOnChannel97FinishesTheUpload)
{
    struct Case
    {
        std::uint8_t code;
        const char* event;
    };
    // The success comes last, so each case also shows that an earlier upload's end does not spoil
    // the next one.
    const Case cases[] = {{1, "Failed: No permission."}, {7, "Failed: Completion failed."}, {0, "Completed"}};
    std::size_t replies = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.code));
        StartUpload(2, 9, Bytes{1, 2, 3});
        // Packets on the neighbouring channels, even with a reply's byte, are not the reply.
        Reply(96, {0});
        Reply(98, {c.code});
        Reply(97, {c.code});
        // If the ended upload still listened, this reply would add a second event, "Completed".
        Reply(97, {0});
        // Two packets on channel 97 per case, so the totals to wait for are 2, 4 and 6.
        replies += 2;
        ASSERT_TRUE(Offered(97, replies));
        EXPECT_EQ(Events(), std::vector<std::string>{c.event}) << "only the first channel-97 reply is taken";
    }
}

TEST_F(GmUploadDisplayTest, PacketsOnOtherChannelsLeaveTheUploadWaiting)
{
    StartUpload(1, 1, Bytes(10, 0xAB));
    Reply(96, {0});
    Reply(98, {0});
    // The packet on 98 was sent after the one on 96, so waiting for it covers both.
    ASSERT_TRUE(Offered(98, 1));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return Outcome(manager)->upload->IsCompleted(); }));

    // Ending the upload now proves that it was still listening and had not silently stopped.
    Reply(97, {1});
    ASSERT_TRUE(Offered(97, 1));
    EXPECT_EQ(Events(), std::vector<std::string>{"Failed: No permission."});
}

} // namespace
} // namespace Corvanth
