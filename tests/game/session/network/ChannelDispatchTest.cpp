// The session's channel switch: handlers first, unscrambling, unknown channels, and the channels
// that no other part of the session owns.

#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class ChannelDispatchTest : public ClientSessionTest
{
protected:
    // The base set-up has to run first, because the recorder subscribes to the session it
    // prepares.
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        events = GC::New<SessionEventRecorder>();
        events->Watch(session);
    }

    SessionEventRecorder* events = nullptr;
};

// The captured output is compared as a whole, so a second line or any other wording fails as well.
TEST_F(ChannelDispatchTest, AnUnknownChannelWritesOneLineWithChannelAndLength)
{
    testing::internal::CaptureStderr();
    Deliver(2, {1, 2, 3});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unrecognized packet: channel 2, length 3.\n");
    EXPECT_TRUE(events->messages.empty());
}

TEST_F(ChannelDispatchTest, ScrambledServerMessagesEqualPlainOnesAndTakenPacketsSkipTheSwitch)
{
    // Kind 6 is what makes the colour Gold, and code 9 selects the welcome text with the player's
    // name as its value.
    const ScriptBytes message = Byte(6) + Short(9) + ChatValue(u"Bob");
    Deliver(kChannelServerMessage, message);
    Deliver(kChannelServerMessageScrambled, Scrambled(message));
    ASSERT_EQ(events->messages.size(), 2u);
    for (const SessionEventRecorder::Message& received : events->messages)
    {
        EXPECT_EQ(received.text.GetKey(), "Velmor.Game.Welcome");
        EXPECT_EQ(received.text.GetValues().at(u"Player"), u"Bob");
        EXPECT_EQ(received.colour, "Gold");
    }
    // The taker starts listening only after the plain and the scrambled message have gone through
    // the switch. The third delivery must then raise its counter to 1 and leave the two recorded
    // messages as they were.
    ChannelTaker* taker = GC::New<ChannelTaker>(session, 65);
    taker->StartListening();
    Deliver(kChannelServerMessage, message);
    EXPECT_EQ(taker->taken, 1);
    EXPECT_EQ(events->messages.size(), 2u);
}

TEST_F(ChannelDispatchTest, TagsComeAndGoWithTheirChannels)
{
    struct Step
    {
        std::uint8_t channel;
        Bytes payload;
        bool gm;
        bool citizen;
    };
    // The rows run on one session, so each starts with the tags the row before left behind. The GM
    // tag follows its payload byte, the citizen tag is set by an empty payload, and the last row
    // shows that clearing one leaves the other.
    const Step steps[] = {{kChannelGmTag, {1}, true, false},
                          {kChannelGmTag, {0}, false, false},
                          {kChannelGmTag, {1}, true, false},
                          {kChannelCitizenTag, {}, true, true},
                          {kChannelGmTag, {0}, false, true}};
    for (const Step& step : steps)
    {
        Deliver(step.channel, step.payload);
        EXPECT_EQ(session->HasTag("GM"), step.gm);
        EXPECT_EQ(session->HasTag("Citizen"), step.citizen);
    }
}

TEST_F(ChannelDispatchTest, NoticeSignalSpawnMaskAndTextLine)
{
    Deliver(kChannelNotice, Latin1("before the own player"));
    // Called for its side effect: it creates the own player, without which a notice is dropped. Of
    // the three notices only the middle one has both a player and a controller, so the list
    // checked below holds just that one.
    session->GetPlayer();
    Deliver(kChannelNotice, Latin1("Caf\xe9 closed"));
    hooks.controller = false;
    Deliver(kChannelNotice, Latin1("unseen"));
    EXPECT_EQ(hooks.notices, (std::vector<std::u16string>{u"Caf\u00e9 closed"}));

    Deliver(kChannelServerSignal, {7});
    EXPECT_EQ(events->serverSignals, 1);

    // After the leading 65 the mask comes low byte first, so 0x34, 0x12 reads as 0x1234.
    Deliver(kChannelFeatureReply, {65, 0x34, 0x12});
    EXPECT_EQ(session->GetChatNotificationMask(), 0x1234);

    // Ten numbers come first, then the padded first text, then the numbers 7 and 15, and the
    // second text takes the rest. The reader joins the numbers into one array of twelve, so 7 and
    // 15 follow directly after 6 there, and trims the spaces around both texts.
    Deliver(kChannelSpawnRecord, Byte(3) + Short(258) + Byte(9) + Byte(4) + Short(1) + Short(2) + Short(3) +
                                     Short(4) + Short(5) + Short(6) + Latin1("  Wolf          ") + Byte(7) +
                                     Byte(15) + Latin1(" caf\xc3\xa9 \xff "));
    ASSERT_EQ(events->spawns.size(), 1u);
    const SpawnInfo& spawn = events->spawns[0];
    EXPECT_EQ(spawn.values, (std::array<std::int32_t, 12>{3, 258, 9, 4, 1, 2, 3, 4, 5, 6, 7, 15}));
    EXPECT_EQ(spawn.firstText, u"Wolf");
    // Lenient decoding drops the stray byte.
    EXPECT_EQ(spawn.secondText, u"caf\u00e9");

    Deliver(kChannelTextLine, Byte(9) + Latin1("Hello"));
    // Exactly one message also proves that the notices, the signal, the feature reply and the
    // spawn record above raised none.
    ASSERT_EQ(events->messages.size(), 1u);
    EXPECT_EQ(events->messages[0].colour, "White");
    EXPECT_FALSE(events->messages[0].notice);
    EXPECT_EQ(events->messages[0].text.GetValues().at(u""), u"Hello");
}

TEST_F(ChannelDispatchTest, LocationSignalsNameThePlayersSpaceAndTheirFlag)
{
    Deliver(kChannelLocationSignal, Byte(1) + CompactShort(5) + CompactShort(6));
    EXPECT_TRUE(events->pings.empty()); // the player lies in no space yet
    auto* space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64}));
    space->Initialize(session->GetSprites());
    session->GetPlayer()->PlaceAt(space, {1, 1, 0});
    // The same kind of signal that was dropped above counts now that the player lies in a space.
    // The last field of a ping is true when the trailing byte is absent or 2, and false when it is
    // 1.
    Deliver(kChannelLocationSignal, Byte(1) + CompactShort(5) + CompactShort(300));
    Deliver(kChannelLocationSignal, Byte(2) + CompactShort(5) + CompactShort(6) + Byte(1));
    Deliver(kChannelLocationSignal, Byte(3) + CompactShort(5) + CompactShort(6) + Byte(2));
    EXPECT_EQ(events->pings, (std::vector<SessionEventRecorder::Ping>{
                                 {5, 300, 1, true}, {5, 6, 2, false}, {5, 6, 3, true}}));
}

} // namespace
} // namespace Corvanth
