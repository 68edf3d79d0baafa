// The NPC script load and save over a real connection: the test reads what the server host
// received, and hands the replies to the session's packet path.

#include "SessionLoopback.h"
#include "net/NpcScriptLoader.h"
#include "net/NpcScriptUpload.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

using NpcScriptTest = SessionLoopbackTest;

// The request travels to the host as a 16-byte, zero-padded name on channel 54; the reply is built
// by hand and delivered on channel 76. The record has no field tags, so the order and width of
// each appended piece decide what the loader reads.
TEST_F(NpcScriptTest, LoadSendsThePaddedNameAndReadsTheRecord)
{
    NpcScriptLoaderQuery* query = session->RequestNpcScript(u"Guard");
    outcomes->Watch(query);
    const HostRecorder::Packet request = Received();
    EXPECT_EQ(request.channel, 54);
    EXPECT_EQ(request.payload, Fixed("Guard", 16));

    // A leading 0 reports success and is followed by the record. The space before "Guard" is there
    // to show that the name is trimmed.
    Bytes reply{0};
    const Bytes name = Fixed(" Guard", 16);
    reply.insert(reply.end(), name.begin(), name.end());
    Bytes npcName = {'O', 'l', 'd', ' ', 0xC3, 0xA9};
    npcName.resize(16, 0);
    reply.insert(reply.end(), npcName.begin(), npcName.end());
    Append(reply, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}); // picture .. armor
    Append(reply, {1});                                        // sex
    // Two-byte numbers have the low byte first: 0xDF, 0x01 is 0x01DF, or 479.
    Append(reply, {8, 0, 0xDF, 0x01});                         // cape, greaves 479
    Append(reply, {9});                                        // reserved
    Append(reply, {10, 0, 0, 20, 0, 0, 30, 0, 0});             // red, green, blue
    // Hue travels as thousandths in three bytes, so 123457 is read as 123.457.
    const Bytes hue = Medium(123457);
    reply.insert(reply.end(), hue.begin(), hue.end());
    // Both travel as tenths: 0x03E8 is 1000, giving 100.0, and 0x01F5 is 501, giving 50.1.
    Append(reply, {0xE8, 0x03, 0xF5, 0x01});   // saturation 100.0, value 50.1
    Append(reply, {4, 0, 's', 'a', 'y', ' '}); // script, not trimmed
    Deliver(*session, 76, reply);

    EXPECT_EQ(outcomes->events, std::vector<std::string>{"Completed"});
    const NpcScriptInfo& script = query->GetScript();
    EXPECT_EQ(script.name, u"Guard");
    EXPECT_EQ(script.npcName, u"Old \u00E9");
    EXPECT_EQ(script.picture, 1);
    EXPECT_EQ(script.armor, 7);
    EXPECT_EQ(script.sex, 1);
    EXPECT_EQ(script.cape, 8);
    EXPECT_EQ(script.greaves, 479);
    EXPECT_EQ(script.reserved, 9);
    EXPECT_EQ(script.red, 10);
    EXPECT_EQ(script.green, 20);
    EXPECT_EQ(script.blue, 30);
    EXPECT_FLOAT_EQ(script.hue, 123.457f);
    EXPECT_FLOAT_EQ(script.saturation, 100.0f);
    EXPECT_FLOAT_EQ(script.value, 50.1f);
    EXPECT_EQ(script.script, u"say ");
    // The query must leave the packet event once it is answered, or it could take the reply meant
    // for a later request.
    EXPECT_FALSE(session->RequestPacket().HasHandlers());
}

TEST_F(NpcScriptTest, LoadFailuresCarryTheServersReason)
{
    // A failure reply is the code alone, with no record after it. Codes 1 and 2 have their own
    // texts; 7 stands for a code without one and gets the general message.
    const std::pair<std::uint8_t, std::string> cases[] = {
        {1, "Failed: No permission."}, {2, "Failed: Script not found."}, {7, "Failed: Completion failed."}};
    for (const auto& [code, event] : cases)
    {
        NpcScriptLoaderQuery* query = session->RequestNpcScript(u"x");
        outcomes->events.clear();
        outcomes->Watch(query);
        Deliver(*session, 76, {code});
        EXPECT_EQ(outcomes->events, std::vector<std::string>{event});
    }
}

TEST_F(NpcScriptTest, UploadOfExactlyTheLimitIsSentAndLongerOnesFail)
{
    NpcScriptInfo script;
    script.name = u"Guard";
    // Fifteen ASCII bytes plus the two bytes of the last character make 17, one more than the
    // field holds. The whole character is dropped and the sixteenth byte is padding.
    script.npcName = u"0123456789abcde\u00E9"; // the last character would be cut in half
    script.hue = 123.4567f;
    script.saturation = 12.34f;
    // The fields before the script take 62 bytes, and each 'a' is one byte in UTF-8, so the
    // payload is exactly at the limit.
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
    // 123.4567 in thousandths is 123456.7, which rounds to 123457; saturation 12.34 in tenths is
    // 123.4, which becomes 123. The slice ends at byte 64 and so takes in the first two script
    // bytes, from offset 62.
    const Bytes hue = Medium(123457);
    tail.insert(tail.end(), hue.begin(), hue.end());
    Append(tail, {123, 0, 0xE8, 0x03, 'a', 'a'});
    EXPECT_EQ(Bytes(request.payload.begin() + 52, request.payload.begin() + 64), tail);
    // Sending alone settles nothing; the outcome waits for the server's reply.
    EXPECT_TRUE(outcomes->events.empty());

    for (std::size_t extra : {1u, 10u})
    {
        NpcScriptInfo longer = script;
        longer.script += std::u16string(extra, u'b');
        NpcScriptUploadQuery* failing = session->NewNpcScriptUpload();
        // Inside this loop the name hides the fixture's packet recorder, which is the one counted
        // after the loop. A recorder of its own also keeps each failure apart from the pending
        // upload's events.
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
        // Both ends are serviced repeatedly so that a packet sent by mistake has a chance to
        // arrive before the count is taken. The one packet expected is the first upload.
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
        // Each upload is settled by one reply, so every case needs a new one.
        NpcScriptUploadQuery* upload = session->NewNpcScriptUpload();
        outcomes->events.clear();
        outcomes->Watch(upload);
        upload->Send(script);
        Deliver(*session, 89, c.reply);
        EXPECT_EQ(outcomes->events, std::vector<std::string>{c.event});
        EXPECT_EQ(upload->GetOutput(), c.output);
        EXPECT_FALSE(session->RequestPacket().HasHandlers());
    }
}

} // namespace
} // namespace Corvanth
