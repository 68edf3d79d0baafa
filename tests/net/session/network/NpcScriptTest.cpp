// The NPC script load and save over a real connection: a save and a load through the test game
// server, and the replies of each outcome handed to the session's packet path.

#include "net/support/SessionLoopback.h"
#include "net/session/NpcScriptLoader.h"
#include "net/session/NpcScriptUpload.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

using NpcScriptTest = SessionLoopbackTest;

// A game session logged in to the test game server, which keeps the scripts saved to it.
class NpcScriptRoundTripTest : public CollectingTest, protected GameServerLoopback
{
protected:
    void SetUp() override
    {
        neighbours.factory.realGameSession = true;
        service = neighbours.MakeService();
        ASSERT_TRUE(StartGameServer(*service));
        server->AddAccount({"Gm", "secret", "gm@example.org", {{"Ann", "pw", true, 0, {}}}});
        ASSERT_TRUE(LogIn(u"Gm", u"secret", u"Ann", u"pw"));
        session = static_cast<FakeGameSession*>(service->StartGameSession());
        ASSERT_TRUE(PumpUntil([&] { return session->IsRunning(); }));
        outcomes = GC::New<OutcomeRecorder>();
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    FakeGameSession* session = nullptr;
    OutcomeRecorder* outcomes = nullptr;
};

TEST_F(NpcScriptRoundTripTest, SavedScriptLoadsBackWithEveryField)
{
    NpcScriptInfo saved;
    saved.name = u"Guard";
    saved.npcName = u"Old \u00E9mile";
    saved.picture = 101;
    saved.weapon = 102;
    saved.shield = 103;
    saved.helmet = 104;
    saved.gauntlets = 105;
    saved.boots = 106;
    saved.armor = 107;
    saved.cape = 108;
    saved.greaves = 109;
    saved.sex = 1;
    saved.reserved = 7;
    saved.hue = 123.4567f;
    saved.saturation = 250.25f;
    saved.value = 480.0f;
    saved.red = 10;
    saved.green = 200;
    saved.blue = 30;
    saved.script = u"say \"Halt!\"\n  ";

    NpcScriptUploadQuery* upload = session->NewNpcScriptUpload();
    outcomes->Watch(upload);
    upload->Send(saved);
    ASSERT_TRUE(PumpUntil([&] { return upload->IsCompleted(); }));
    EXPECT_EQ(outcomes->events, std::vector<std::string>{"Completed"});
    EXPECT_EQ(upload->GetOutput(), u"Saved Guard.");
    ASSERT_NE(server->FindNpcScript("Guard"), nullptr);

    outcomes->events.clear();
    NpcScriptLoaderQuery* loader = session->RequestNpcScript(u"Guard");
    outcomes->Watch(loader);
    ASSERT_TRUE(PumpUntil([&] { return loader->IsCompleted(); }));
    EXPECT_EQ(outcomes->events, std::vector<std::string>{"Completed"});
    EXPECT_EQ(server->GetReceivedOn(kChannelNpcScriptLoad).back(), Fixed("Guard", 16));

    const NpcScriptInfo& loaded = loader->GetScript();
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.npcName, saved.npcName);
    EXPECT_EQ(loaded.picture, saved.picture);
    EXPECT_EQ(loaded.weapon, saved.weapon);
    EXPECT_EQ(loaded.shield, saved.shield);
    EXPECT_EQ(loaded.helmet, saved.helmet);
    EXPECT_EQ(loaded.gauntlets, saved.gauntlets);
    EXPECT_EQ(loaded.boots, saved.boots);
    EXPECT_EQ(loaded.armor, saved.armor);
    EXPECT_EQ(loaded.cape, saved.cape);
    EXPECT_EQ(loaded.greaves, saved.greaves);
    EXPECT_EQ(loaded.sex, saved.sex);
    EXPECT_EQ(loaded.reserved, saved.reserved);
    // Hue travels in thousandths, saturation and value in tenths.
    EXPECT_FLOAT_EQ(loaded.hue, 123.457f);
    EXPECT_FLOAT_EQ(loaded.saturation, 250.3f);
    EXPECT_FLOAT_EQ(loaded.value, 480.0f);
    EXPECT_EQ(loaded.red, saved.red);
    EXPECT_EQ(loaded.green, saved.green);
    EXPECT_EQ(loaded.blue, saved.blue);
    EXPECT_EQ(loaded.script, saved.script);
    EXPECT_FALSE(session->RequestPacket().HasHandlers());
}

TEST_F(NpcScriptRoundTripTest, LoadOfAnUnsavedNameFailsWithScriptNotFound)
{
    NpcScriptLoaderQuery* loader = session->RequestNpcScript(u"Nobody");
    outcomes->Watch(loader);
    ASSERT_TRUE(PumpUntil([&] { return loader->IsCompleted(); }));
    EXPECT_EQ(outcomes->events, std::vector<std::string>{"Failed: Script not found."});
}

TEST_F(NpcScriptTest, LoadFailuresCarryTheServersReason)
{
    const std::pair<std::uint8_t, std::string> cases[] = {
        {1, "Failed: No permission."}, {2, "Failed: Script not found."}, {7, "Failed: Completion failed."}};
    for (const auto& [code, event] : cases)
    {
        NpcScriptLoaderQuery* query = session->RequestNpcScript(u"x");
        outcomes->events.clear();
        outcomes->Watch(query);
        Deliver(*session, kChannelNpcScriptLoadReply, {code});
        EXPECT_EQ(outcomes->events, std::vector<std::string>{event});
    }
}

TEST_F(NpcScriptTest, UploadOfExactlyTheLimitIsSentAndLongerOnesFail)
{
    NpcScriptInfo script;
    script.name = u"Guard";
    script.npcName = u"0123456789abcde\u00E9"; // the last character would be cut in half
    script.hue = 123.4567f;
    script.saturation = 12.34f;
    script.script = std::u16string(NpcScriptUpload::kMaxPayload - 62, u'a');

    NpcScriptUploadQuery* upload = session->NewNpcScriptUpload();
    outcomes->Watch(upload);
    upload->Send(script);
    const HostRecorder::Packet request = Received();
    EXPECT_EQ(request.channel, 53);
    ASSERT_EQ(request.payload.size(), NpcScriptUpload::kMaxPayload);
    EXPECT_EQ(Bytes(request.payload.begin(), request.payload.begin() + 16), Fixed("Guard", 16));
    EXPECT_EQ(Bytes(request.payload.begin() + 16, request.payload.begin() + 32),
              Fixed("0123456789abcde", 16));
    // Colours, hue 123457, saturation 123, value 1000, then the script.
    Bytes tail{128, 128, 128};
    const Bytes hue = Medium(123457);
    tail.insert(tail.end(), hue.begin(), hue.end());
    Append(tail, {123, 0, 0xE8, 0x03, 'a', 'a'});
    EXPECT_EQ(Bytes(request.payload.begin() + 52, request.payload.begin() + 64), tail);
    EXPECT_TRUE(outcomes->events.empty());

    for (std::size_t extra : {1u, 10u})
    {
        NpcScriptInfo longer = script;
        longer.script += std::u16string(extra, u'b');
        NpcScriptUploadQuery* failing = session->NewNpcScriptUpload();
        OutcomeRecorder* recorder = GC::New<OutcomeRecorder>();
        recorder->Watch(failing);
        failing->Send(longer);
        EXPECT_EQ(recorder->events,
                  std::vector<std::string>{"Failed: This script is " + std::to_string(extra) +
                                           " byte(s) too long and cannot be saved."});
    }
    // The failed uploads sent nothing.
    for (int round = 0; round < 20; ++round)
    {
        client->Poll();
        NetHost::Pump(server, 0, 0);
    }
    EXPECT_EQ(recorder.packets.size(), 1u);
}

TEST_F(NpcScriptTest, UploadReplyGivesOutcomeAndServerLines)
{
    struct Case
    {
        Bytes reply;
        std::string event;
        std::u16string output;
    };
    const Case cases[] = {
        {{0}, "Completed", u""},
        {{0, 0x82, 'o', 'k'}, "Completed", u"ok"},
        {{3, 0x86, 'l', 'i', 'n', 'e', ' ', '1', 0x83, 0xC3, 0xBC, '!'},
         "Failed: Compilation failed.",
         u"line 1\n\u00FC!"},
        {{1}, "Failed: No permission.", u""},
        {{2}, "Failed: Bad script name.", u""},
        {{4}, "Failed: Script may not be empty.", u""},
        {{9}, "Failed: Completion failed.", u""},
    };
    NpcScriptInfo script;
    script.script = u"x";
    for (const Case& c : cases)
    {
        NpcScriptUploadQuery* upload = session->NewNpcScriptUpload();
        outcomes->events.clear();
        outcomes->Watch(upload);
        upload->Send(script);
        Deliver(*session, kChannelNpcScriptSaveReply, c.reply);
        EXPECT_EQ(outcomes->events, std::vector<std::string>{c.event});
        EXPECT_EQ(upload->GetOutput(), c.output);
        EXPECT_FALSE(session->RequestPacket().HasHandlers());
    }
}

} // namespace
} // namespace Corvanth
