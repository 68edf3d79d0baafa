// GameAudio over OpenAL Soft (its null back end): the listener as OpenAL sees it, sent only when
// it changes, and sounds at sprites: a unique sound raised again while it plays, a missing file.

#include "game/view/frame/GameAudio.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "game/view/frame/GameControlElement.h"
#include "game/view/support/ViewTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundListener.h"
#include "media/sound/SoundSystem.h"

#include <AL/al.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

// A mono 16-bit WAVE file of a 440 Hz tone.
std::string ToneWave(double seconds)
{
    const std::uint32_t rate = 22050;
    // The fraction is cut off: 3.0 seconds at 22050 Hz give 66150 samples, or 132300 bytes of
    // data.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::string file;
    auto put32 = [&file](std::uint32_t v)
    {
        // Bytes are written lowest first by shifting, as WAVE needs, whatever the byte order of
        // the machine.
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&file](std::uint16_t v)
    {
        file.push_back(static_cast<char>(v & 0xFF));
        file.push_back(static_cast<char>(v >> 8));
    };
    file += "RIFF";
    // The RIFF size counts what follows this field: 36 bytes of headers plus two per sample, so
    // 132336 for three seconds.
    put32(36 + samples * 2);
    file += "WAVEfmt ";
    put32(16);
    // Format 1 is plain PCM, followed by one channel, the rate, bytes per second (44100), bytes
    // per sample frame (2) and bits per sample (16).
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    file += "data";
    put32(samples * 2);
    // The sine goes through a signed 16-bit value first, since converting a negative double
    // straight to an unsigned type is undefined.
    for (std::uint32_t i = 0; i < samples; ++i)
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
    return file;
}

std::array<float, 3> ListenerPosition()
{
    std::array<float, 3> position{};
    alGetListenerfv(AL_POSITION, position.data());
    return position;
}

std::array<float, 6> ListenerOrientation()
{
    // OpenAL fills six floats: the forward vector, then the up vector.
    std::array<float, 6> atUp{};
    alGetListenerfv(AL_ORIENTATION, atUp.data());
    return atUp;
}

class GameAudioTest : public Testing::WindowViewTest
{
protected:
    // The sound system starts after the window and its manager and is released after they are torn
    // down, so it outlives the sources the manager's GameAudio holds. The tone lasts three seconds
    // so that it is still playing while a test checks it.
    void SetUp() override
    {
        WindowViewTest::SetUp();
        SoundSystem::Initialize();
        ASSERT_TRUE(SoundSystem::HasContext());
        data.WriteFile("Sounds/Test/Tone.wav", ToneWave(3.0));
        audio = GameAudio::Get(manager);
    }

    void TearDown() override
    {
        audio = nullptr;
        WindowViewTest::TearDown();
        SoundSystem::Release();
    }

    GameControl2D* NewView(const char* renderer)
    {
        // The cast gives null if the created control is not a GameControl2D.
        return dynamic_cast<GameControl2D*>(CreateGameControl(desktop, sprites, false, renderer));
    }

    GameAudio* audio = nullptr;
};

TEST_F(GameAudioTest, TheListenerReachesOpenAlOnlyWhenItChanges)
{
    GameControl2D* iso = NewView("Isometric");
    // Level 3 becomes a height of 9 and y moves to the third place, so {1, 2, 3} arrives as {1, 9,
    // 2}.
    iso->SetView(nullptr, Vector3f{1, 2, 3});
    audio->SetListener(iso);
    EXPECT_EQ(ListenerPosition(), (std::array<float, 3>{1, 9, 2})) << "(x, 3 * level, y)";
    float expected[6];
    OrientationOf(iso->GetOrientation(), expected);
    const std::array<float, 6> isoTurn = ListenerOrientation();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(isoTurn[i], expected[i], 1e-6f) << i;
    EXPECT_NEAR(isoTurn[0], -0.7071068f, 1e-6f) << "a turn of 45 degrees";

    // The position is changed behind GameAudio's back as a marker: had Update sent the unchanged
    // listener again, 7, 7, 7 would be overwritten.
    alListener3f(AL_POSITION, 7, 7, 7);
    audio->Update(false);
    EXPECT_EQ(ListenerPosition(), (std::array<float, 3>{7, 7, 7})) << "a still listener sends nothing";
    iso->SetView(nullptr, Vector3f{2, 2, 0});
    audio->Update(false);
    EXPECT_EQ(ListenerPosition(), (std::array<float, 3>{2, 0, 2}));

    GameControl2D* top = NewView("Top Down");
    // The position equals the last one of the isometric view, so the new listener shows in the
    // orientation: looking along -z with +y up.
    top->SetView(nullptr, Vector3f{2, 2, 0});
    audio->SetListener(top);
    EXPECT_EQ(ListenerOrientation(), (std::array<float, 6>{0, 0, -1, 0, 1, 0}));
}

TEST_F(GameAudioTest, AUniqueSoundRaisedAgainPlaysOnceMore)
{
    auto* space = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 16, 16}));
    space->Initialize(sprites);
    auto* sprite = GC::New<Testing::OffsetSprite>();
    sprite->Initialize(sprites);
    sprite->MoveTo({4, 6, 1}, space);
    GameControl2D* view = NewView("Isometric");
    view->SetSpace(space, Vector3f{4, 6, 1});

    view->PlaySoundOn("Sounds/Test/Tone.wav", GC::GetWeakReference(sprite), true);
    ASSERT_EQ(audio->GetSources().size(), 1u);
    Sound* sound = audio->GetSources()[0]->GetSound();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsRepeatOnce());
    // The same file on the same sprite finds the playing source and marks its sound to loop for
    // one more round, in place of adding a source.
    view->PlaySoundOn("Sounds/Test/Tone.wav", GC::GetWeakReference(sprite), true);
    EXPECT_EQ(audio->GetSources().size(), 1u) << "no second source";
    EXPECT_TRUE(sound->IsRepeatOnce());
    EXPECT_TRUE(sound->IsLooping());
    view->PlaySoundOn("Sounds/Test/Tone.wav", GC::GetWeakReference(sprite), false);
    EXPECT_EQ(audio->GetSources().size(), 2u) << "not unique: a sound of its own";

    testing::internal::CaptureStderr();
    // Two sources are listed by now, so the failed one makes three until Update removes it.
    view->PlaySoundAt("Sounds/Test/Missing.wav", Vector3f{1, 1, 0}, false);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Audio error: File not found"), std::string::npos) << report;
    EXPECT_EQ(audio->GetSources().size(), 3u) << "listed without a sound";
    audio->Update(false);
    EXPECT_EQ(audio->GetSources().size(), 2u) << "and dropped at the next update";

    // Both remaining sources are tied to the sprite by a weak reference, so removing it ends them
    // at the next update, even in the middle of the tone.
    sprites->Remove(sprite);
    audio->Update(false);
    EXPECT_TRUE(audio->GetSources().empty()) << "a sound whose sprite is gone leaves the list";
}

} // namespace
} // namespace Corvanth
