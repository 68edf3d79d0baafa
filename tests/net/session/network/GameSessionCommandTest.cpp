// The game session's own commands as the server receives them.

#include "net/support/SessionLoopback.h"
#include "core/Exceptions.h"
#include "net/session/GmUploadQuery.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using GameSessionCommandTest = SessionLoopbackTest;

// Runs each command against one shared session state and compares the channel and bytes the server
// receives. Most commands depend on that state, so a change to the setup can alter several
// expected payloads.
TEST_F(GameSessionCommandTest, CommandsWriteTheirPackets)
{
    auto* ann = GC::New<FakeWorldObject>(0x1234, true);
    // The invitation looks the name up here and sends the number beside it, 7 for Ann Lee. Bob is
    // there so that the lookup has a choice.
    session->onlinePlayers = {{u"Ann Lee", 7}, {u"Bob", 9}};
    session->ownCharacter = ann;
    session->currentMap = 3;
    SpawnInfo spawn;
    // The first value equals currentMap, which SendSpawn requires. 300, -5 and 99 lie outside
    // their ranges on purpose, to show the clamping.
    spawn.values = {3, 258, 9, 300, -5, 20, 21, 22, 23, 24, 6, 99};
    spawn.firstText = u"Wolf";
    // Numbers go low byte first: 258 is 0x0102 and becomes 02 01. 300 is cut to 255 and written as
    // FF 00, and -5 is raised to 0.
    Bytes spawnRecord{3, 0x02, 0x01, 9, 0xFF, 0, 0, 0, 20, 0, 21, 0, 22, 0, 23, 0, 24, 0};
    const Bytes spawnName = Fixed("Wolf", 16);
    spawnRecord.insert(spawnRecord.end(), spawnName.begin(), spawnName.end());
    // The last two values follow the name as single bytes: 6 stays as it is and 99 is cut to 15.
    Append(spawnRecord, {6, 15});

    struct Case
    {
        const char* name;
        std::function<void(GameSession&)> command;
        int channel;
        Bytes payload;
    };
    // Two-byte values are little-endian here too: 32767 is 0x7FFF and goes out as FF 7F. The trade
    // keeps just the low byte of 0x1234, which is 0x34. Lambdas that capture by reference use ann
    // and spawn, so both must outlive the loop.
    const Case cases[] = {
        {"position at the limits",
         [](GameSession& s) { EXPECT_TRUE(s.SendPositionCommand(32767, 0, 255)); },
         21,
         {0x50, 0xFF, 0x7F, 0x00, 0x00, 0xFF}},
        {"code 76", [](GameSession& s) { EXPECT_TRUE(s.SendChannel21Code76()); }, 21, {76}},
        {"toggle on", [](GameSession& s) { EXPECT_TRUE(s.SendChannel21Toggle(true)); }, 21, {70}},
        {"toggle off", [](GameSession& s) { EXPECT_TRUE(s.SendChannel21Toggle(false)); }, 21, {69}},
        {"spawn search", [](GameSession& s) { s.SendSpawnSearch(3, 0x1234); }, 28, {3, 0x34, 0x12}},
        {"guild list", [](GameSession& s) { s.RequestGuildList(); }, 69, {0}},
        {"mailbox", [](GameSession& s) { s.OpenMailbox(); }, 100, {0}},
        {"stat", [](GameSession& s) { s.RaiseStat("Intelligence"); }, 12, {65, 68}},
        {"party invitation by trimmed name in any case",
         [&](GameSession& s) { EXPECT_TRUE(s.SendNamedPlayerCommand(ann, u"  ann LEE ")); },
         21,
         {74, 7}},
        {"trade with the low byte of the sprite id",
         [&](GameSession& s) { s.RequestTrade(ann); },
         16,
         {43, 251, 0x34}},
        {"own equipment", [&](GameSession& s) { s.SendChannel71ForOwnPlayer(ann); }, 71, {0}},
        {"spawn of the current map, clamped", [&](GameSession& s) { s.SendSpawn(spawn); }, 29, spawnRecord},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.command(*session);
        // Takes one packet per command. An extra packet would be read by the next case and fail
        // there.
        const HostRecorder::Packet packet = Received();
        EXPECT_EQ(packet.channel, c.channel);
        EXPECT_EQ(packet.payload, c.payload);
    }
}

TEST_F(GameSessionCommandTest, OutOfRangeCommandsSendNothing)
{
    // Each of the three calls breaks one limit by one: 32768 is above 32767, 256 is above a byte,
    // and -1 is below zero.
    EXPECT_FALSE(session->SendPositionCommand(32768, 0, 0));
    EXPECT_FALSE(session->SendPositionCommand(0, 0, 256));
    EXPECT_FALSE(session->SendPositionCommand(0, -1, 0));
    auto* ann = GC::New<FakeWorldObject>(5, true);
    auto* chest = GC::New<FakeWorldObject>(6, false);
    session->onlinePlayers = {{u"Ann", 5}};
    session->ownCharacter = ann;
    session->currentMap = 3;
    // "Ann" is online, so the refusal has to come from the object passed in, not from the name.
    EXPECT_FALSE(session->SendNamedPlayerCommand(chest, u"Ann"));
    // "Annabel" begins with an online name, so a match on the prefix would wrongly succeed.
    EXPECT_FALSE(session->SendNamedPlayerCommand(ann, u"Annabel"));
    // Anything but the own character is ignored without an error, null included, whereas
    // RequestTrade below throws on null.
    session->SendChannel71ForOwnPlayer(chest);
    session->SendChannel71ForOwnPlayer(nullptr);
    SpawnInfo otherMap;
    // The session is on map 3, so a spawn for map 4 is dropped.
    otherMap.values[0] = 4;
    session->SendSpawn(otherMap);
    EXPECT_THROW(session->RequestTrade(nullptr), NullPointerException);
    try
    {
        session->RaiseStat("Luck");
        ADD_FAILURE() << "unknown stat accepted";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "stat: Unrecognized stat.");
    }
    // The next packet the server sees is the one sent after them.
    session->SendChannel21Code76();
    const HostRecorder::Packet packet = Received();
    EXPECT_EQ(packet.payload, Bytes{76});
    // Refused commands give no sign of their own, so this packet serves as a marker. Had one of
    // them sent something, the payload would differ or the count would be above one.
    EXPECT_EQ(recorder.packets.size(), 1u);
    // The request ends up as the chat line "who", which the fake session collects.
    session->RequestWhoList();
    EXPECT_EQ(session->chatLines, std::vector<std::u16string>{u"who"});
}

TEST_F(GameSessionCommandTest, SpriteManagerSendsOnTheServicesNetworkClient)
{
    auto* manager = dynamic_cast<FakeSpriteManager*>(session->GetSpriteManager());
    // Stops the test here when the cast fails, since the next line dereferences the pointer.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->networkClient, client);
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using GmUploadTest = SessionLoopbackTest;

// Follows one upload from its start to its reply, then checks the reply codes for failure. The
// order of reads matters, because Received hands over the packets in the order they came.
TEST_F(GmUploadTest, UploadSendsStartChunksAndEndAndTheReplyFinishesIt)
{
    // 2500 bytes make two full chunks of 1024 and a rest of 452, so a short last chunk is covered.
    Bytes file(2500);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 7);
    GmUploadQuery* upload = session->StartGmUpload(3, 0x0102, file);
    // Watching after the start is early enough, because the outcome comes with the reply that the
    // test delivers by hand further down.
    outcomes->Watch(upload);
    const HostRecorder::Packet start = Received();
    EXPECT_EQ(start.channel, 95);
    // Holds the first argument, then 0x0102 with its low byte first.
    EXPECT_EQ(start.payload, (Bytes{3, 0x02, 0x01}));
    Bytes joined;
    for (std::size_t size : {1024u, 1024u, 452u})
    {
        const HostRecorder::Packet chunk = Received();
        EXPECT_EQ(chunk.channel, 93);
        EXPECT_EQ(chunk.payload.size(), size);
        joined.insert(joined.end(), chunk.payload.begin(), chunk.payload.end());
    }
    EXPECT_EQ(joined, file);
    const HostRecorder::Packet end = Received();
    EXPECT_EQ(end.channel, 94);
    // The channel alone marks the end.
    EXPECT_TRUE(end.payload.empty());

    Deliver(*session, kChannelGmUploadReply, {0});
    EXPECT_EQ(outcomes->events, std::vector<std::string>{"Completed"});
    // A finished upload has to give up its packet handler, or the reply to a later upload would
    // reach it as well.
    EXPECT_FALSE(session->RequestPacket().HasHandlers());

    // Code 1 has its own text, while 2 gives the default one.
    const std::pair<std::uint8_t, std::string> failures[] = {{1, "Failed: No permission."},
                                                             {2, "Failed: Completion failed."}};
    for (const auto& [code, event] : failures)
    {
        outcomes->events.clear();
        // Uploads an empty file. Its packets are not read here, as the reply goes straight to the
        // session.
        GmUploadQuery* failing = session->StartGmUpload(0, 0, {});
        outcomes->Watch(failing);
        Deliver(*session, kChannelGmUploadReply, {code});
        EXPECT_EQ(outcomes->events, std::vector<std::string>{event});
    }
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using GameSessionConnectionTest = SessionLoopbackTest;

// Counts instead of setting a flag, so that a connection reported lost twice is noticed.
class DisconnectCounter : public virtual GCObject
{
public:
    void OnDisconnected(GameSession* sender)
    {
        ++count;
        last = sender;
    }
    int count = 0;
    GameSession* last = nullptr;
};

TEST_F(GameSessionConnectionTest, ExecuteTakesThePacketsOfTheClient)
{
    session->Execute();
    const std::uint8_t payload[] = {4, 2};
    ASSERT_EQ(NetHost::Send(server, 0, kChannelExperience, payload, 2, 0), 0);
    EXPECT_TRUE(Pump([&] { return !session->dispatched.empty(); }));
    EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{33, 4}}));

    // Once it failed, the session lets go of the client's packets.
    TextEventArgs failure("gone");
    session->OnFailed(failure);
    ASSERT_EQ(NetHost::Send(server, 0, kChannelShake, payload, 2, 0), 0);
    // Nothing is expected to happen, so there is no condition to wait for. Fifty rounds on both
    // ends give the packet time to arrive, and the count must still be one.
    for (int round = 0; round < 50; ++round)
    {
        client->Poll();
        NetHost::Pump(server, 0, 0);
    }
    EXPECT_EQ(session->dispatched.size(), 1u);
}

TEST_F(GameSessionConnectionTest, AfterItsFirstSuccessTheSessionReportsTheLostConnection)
{
    DisconnectCounter* counter = GC::New<DisconnectCounter>();
    session->Disconnected().Subscribe<&DisconnectCounter::OnDisconnected>(counter);
    SuccessEventArgs success;
    session->OnSucceeded(success);
    // The second success must not start a second watch on the connection, which would raise the
    // event twice.
    session->OnSucceeded(success);
    NetHost::CloseConnection(server, 0);
    EXPECT_TRUE(Pump([&] { return counter->count > 0; }));
    // Keeps polling after the first report, so that a repeated one would still be counted.
    for (int round = 0; round < 20; ++round)
        client->Poll();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(counter->last, session);
}

TEST_F(GameSessionConnectionTest, RunningSessionRefusesCancel)
{
    ConnectionStage* root = service->GetInitializationStage();
    session->Try();
    // The session starts to run through updates of the stage tree, not inside Try, so the root is
    // updated up to three times.
    for (int round = 0; round < 3 && !session->IsRunning(); ++round)
        root->UpdateAll();
    ASSERT_TRUE(session->IsRunning());
    try
    {
        session->Cancel();
        ADD_FAILURE() << "running session cancelled";
    }
    catch (const NotSupportedException& error)
    {
        EXPECT_STREQ(error.what(), "Not supported.");
    }
    // The refused cancel must leave the session running and still attached to the stage it came
    // from.
    EXPECT_TRUE(session->IsRunning());
    EXPECT_EQ(session->GetPrevious(), root);
}

} // namespace
} // namespace Corvanth
