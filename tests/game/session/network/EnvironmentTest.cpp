// Light, weather, clock, shake, sway, music and speech as the session keeps them.

#include "game/session/stage/CrashRecord.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using EnvironmentTest = ClientSessionTest;

// Sends light, clock, weather, music and speech packets and reads the resulting state back from
// the session. Some values take effect when the packet arrives, while others change only as frames
// pass, so the tests mix deliveries with frames of a chosen length in milliseconds. Brightness
// shows both: the first light packet sets it directly, and later ones only set a target that it
// approaches by 0.1 per second. Speech ends at the sprites instead, where one recorder for each
// speaker shows whose bubble appeared.
TEST_F(EnvironmentTest, BrightnessJumpsToTheFirstLevelThenMovesAtATenthPerSecond)
{
    Start();
    Frame(5000);
    EXPECT_FLOAT_EQ(session->GetBrightness(), 1.0f);
    Deliver(kChannelLight, {200});
    EXPECT_FLOAT_EQ(session->GetBrightness(), 0.024f); // the first packet jumped there
    struct Case
    {
        std::uint8_t byte;
        float target;
    };
    // Up to 128 the light is full. From 130 to 133 the target drops by 0.2 a step, and 134 gives
    // the floor of 0.024 where another step would reach 0.
    for (const Case test : {Case{0, 1.0f}, Case{128, 1.0f}, Case{130, 0.8f}, Case{133, 0.2f},
                            Case{134, 0.024f}, Case{255, 0.024f}})
    {
        Deliver(kChannelLight, {test.byte});
        EXPECT_FLOAT_EQ(session->GetBrightnessTarget(), test.target) << int(test.byte);
    }
    Deliver(kChannelLight, {130});
    Frame(1000);
    EXPECT_NEAR(session->GetBrightness(), 0.124f, 1e-5f);
    // The way from 0.124 to 0.8 takes under seven seconds, so ten would overshoot if the target
    // did not stop it.
    for (int second = 0; second < 10; ++second)
        Frame(1000);
    EXPECT_FLOAT_EQ(session->GetBrightness(), 0.8f); // no overshoot
    EXPECT_FLOAT_EQ(session->GetSkyLevel(), 0.8f);
}

TEST_F(EnvironmentTest, ClockWeatherCountdownsAndMusic)
{
    Start();
    // Each number is sent low byte first: the year is 1 + 2 * 256 = 513, the day 3 + 4 * 256 + 5 *
    // 65536 = 328707, and the minutes 6 + 7 * 256 = 1798.
    Deliver(kChannelClock, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(session->GetYear(), 513);
    EXPECT_EQ(session->GetCalendarDay(), 328'707);
    EXPECT_FLOAT_EQ(session->GetTimeOfDayMinutes(), 1798.0f);
    // A day has 1440 minutes. The 1798 is kept as received until a frame runs, which holds it just
    // below the day's end.
    Frame(16);
    EXPECT_FLOAT_EQ(session->GetTimeOfDayMinutes(), 1439.9f);

    Deliver(kChannelWeather, Byte(4) + Short(16384));
    std::uint8_t kind = 0;
    float intensity = 0.0f;
    session->GetWeather(kind, intensity);
    EXPECT_EQ(kind, 4);
    EXPECT_NEAR(intensity, 0.5f, 1e-4f);
    EXPECT_EQ(CrashRecord::GetLastWeather(), 4);

    float sway = 0.0f;
    float shake = 0.0f;
    // These values start nothing. They come first, while both countdowns are 0, so a wrong start
    // could not hide behind a running one.
    Deliver(kChannelShake, {57, 200});
    Deliver(kChannelSway, {2});
    session->GetCountdowns(sway, shake);
    EXPECT_EQ(sway, 0.0f);
    EXPECT_EQ(shake, 0.0f);
    Deliver(kChannelShake, {58, 100});
    Deliver(kChannelSway, {1});
    session->GetCountdowns(sway, shake);
    EXPECT_FLOAT_EQ(sway, 0.9f);
    EXPECT_FLOAT_EQ(shake, 100 / 22.222f);
    Frame(500);
    session->GetCountdowns(sway, shake);
    EXPECT_NEAR(sway, 0.4f, 1e-5f);
    // Only 0.4 seconds were left, so half a second more must stop at 0 and not go below it.
    Frame(500);
    session->GetCountdowns(sway, shake);
    EXPECT_EQ(sway, 0.0f);

    Deliver(kChannelMusic, Short(12) + Short(0) + Short(0));
    EXPECT_EQ(session->GetMusicPath(), "MusDir/m12.mid");
    std::string sound;
    EXPECT_FALSE(session->PickAmbientSound(sound)); // both ambient numbers are 0
}

TEST_F(EnvironmentTest, AmbientSoundsArePickedFromTheTwoNumbers)
{
    Start();
    Deliver(kChannelMusic, Short(1) + Short(7) + Short(9));
    // A frame of two seconds makes every draw pick (0.8 x 2 >= any draw below 1).
    Frame(2000);
    std::set<std::string> picked;
    // The picks are random, so a set is filled from many draws: both names must turn up, and no
    // third.
    for (int draw = 0; draw < 64; ++draw)
    {
        std::string sound;
        ASSERT_TRUE(session->PickAmbientSound(sound));
        picked.insert(sound);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"SfxDir/snd7.wav", "SfxDir/snd9.wav"}));
}

TEST_F(EnvironmentTest, SpeechShowsBubblesOverPlayersAndCreatures)
{
    Model::Player* ann = Model::Player::CreatePlayer(session->GetPlayerTemplate());
    ann->Initialize(session->GetSprites());
    ann->SetId(3);
    Model::Creature* rat = Model::Creature::CreateCreature(session->GetPlayerTemplate());
    rat->Initialize(session->GetSprites());
    // 258 is too large for the one-byte form of an id. It is sent below as 0x01 0x02, while id 5
    // fits in one byte as 0x85, with the top bit set.
    rat->SetId(258);
    Model::Creature* wolf = Model::Creature::CreateCreature(session->GetPlayerTemplate());
    wolf->Initialize(session->GetSprites());
    wolf->SetId(5);
    SpeechRecorder* annSays = GC::New<SpeechRecorder>();
    SpeechRecorder* ratSays = GC::New<SpeechRecorder>();
    SpeechRecorder* wolfSays = GC::New<SpeechRecorder>();
    ann->SpeechShown().Subscribe<&SpeechRecorder::OnSpeech>(annSays);
    rat->SpeechShown().Subscribe<&SpeechRecorder::OnSpeech>(ratSays);
    wolf->SpeechShown().Subscribe<&SpeechRecorder::OnSpeech>(wolfSays);

    Deliver(kChannelPlayerSpeech, Byte(9) + Latin1("nobody"));
    Deliver(kChannelPlayerSpeech, Byte(3) + Latin1("Ann: hi"));
    Deliver(kChannelPlayerSpeech, Byte(3) + Byte(0xF6) + Latin1("only a bubble"));
    // After 0xF5 the text of the packet is dropped and "*fizzle*" is shown in its place; 0xF6
    // above keeps the text but changes the line's number from 1 to 0.
    Deliver(kChannelPlayerSpeech, Byte(3) + Byte(0xF5) + Latin1("lost"));
    Deliver(kChannelCreatureSpeech, Byte(0x85) + Latin1("Grr"));
    // The marker works for creatures too, here with no text after it.
    Deliver(kChannelCreatureSpeech, Byte(0x01) + Byte(0x02) + Byte(0xF5));
    Deliver(kChannelCreatureSpeechScrambled, Scrambled(Byte(0x85) + Latin1("Howl")));
    EXPECT_EQ(annSays->lines,
              (std::vector<SpeechRecorder::Line>{{u"Ann: hi", 1}, {u"only a bubble", 0}, {u"*fizzle*", 0}}));
    EXPECT_EQ(wolfSays->lines, (std::vector<SpeechRecorder::Line>{{u"Grr", 0}, {u"Howl", 0}}));
    EXPECT_EQ(ratSays->lines, (std::vector<SpeechRecorder::Line>{{u"*fizzle*", 0}}));
}

} // namespace
} // namespace Corvanth
