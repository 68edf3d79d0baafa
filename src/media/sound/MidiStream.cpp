#include "MidiStream.h"

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/Stream.h"
#include "SoundSystem.h"

#include <algorithm>
#include <fluidsynth.h>

namespace Corvanth
{
namespace
{

constexpr int kFramesPerBuffer = 4096;

} // namespace

struct MidiStream::Synthesizer
{
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int soundFont = -1;
    fluid_player_t* player = nullptr;
    // Looping is switched on once the player has read a song that lasts: a player told to loop
    // over a file it cannot read, or over a song that ends as it starts (no tracks, or tracks of
    // nothing but their ends), restarts it forever inside the synthesizer's rendering.
    bool loopWhenLoaded = false;

    ~Synthesizer()
    {
        if (player)
        {
            fluid_synth_system_reset(synth);
            delete_fluid_player(player);
        }
        if (synth && soundFont != -1)
            fluid_synth_sfunload(synth, static_cast<unsigned>(soundFont), 1);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

MidiStream::MidiStream() : DecodedStream(32, 16384), m_synthesizer(std::make_unique<Synthesizer>())
{
    m_pcm.resize(kFramesPerBuffer * 2);
    Synthesizer& s = *m_synthesizer;
    s.settings = new_fluid_settings();
    if (!s.settings)
        throw NotSupportedException("Failed to create synthesizer settings.");
    if (SoundSystem::GetDeviceFrequency() <= 0)
        throw NotSupportedException("Failed to get audio frequency.");
    fluid_settings_setint(s.settings, "player.reset-synth", 1);
    fluid_settings_setnum(s.settings, "synth.sample-rate", static_cast<double>(GetSampleRate()));
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth)
        throw NotSupportedException("Failed to load synthesizer.");
    s.soundFont = fluid_synth_sfload(s.synth, kSoundFontPath, 1);
    if (s.soundFont == FLUID_FAILED)
    {
        s.soundFont = -1;
        throw NotSupportedException("Failed to load SoundFont.");
    }
}

MidiStream::~MidiStream() = default;

std::uint32_t MidiStream::GetSampleRate() const
{
    return static_cast<std::uint32_t>(std::min(SoundSystem::GetDeviceFrequency(), 96000));
}

void MidiStream::Open(Stream* stream)
{
    Synthesizer& s = *m_synthesizer;
    if (s.player)
    {
        fluid_synth_system_reset(s.synth);
        delete_fluid_player(s.player);
        s.player = nullptr;
    }
    if (!stream || s.soundFont == -1)
        return;
    RefPtr<MemoryBuffer> file = Stream::ReadAll(*stream);
    s.player = new_fluid_player(s.synth);
    if (!s.player)
        throw FileException("Couldn't open MIDI file.");
    fluid_player_set_loop(s.player, 0);
    s.loopWhenLoaded = IsLooping();
    if (fluid_player_add_mem(s.player, file->GetData(), file->GetLength()) != FLUID_OK)
    {
        fluid_synth_system_reset(s.synth);
        delete_fluid_player(s.player);
        s.player = nullptr;
        throw FileException("Couldn't create MIDI player.");
    }
    fluid_player_play(s.player);
}

void MidiStream::ReadData(EventArgs& args)
{
    StreamedSound::ReadData(args);
    Synthesizer& s = *m_synthesizer;
    if (!s.synth || SoundSystem::GetDeviceFrequency() <= 0)
        return;
    std::int16_t* pcm = m_pcm.data();
    if (fluid_synth_write_s16(s.synth, kFramesPerBuffer, pcm, 0, 2, pcm, 1, 2) != FLUID_OK)
        return;
    if (s.loopWhenLoaded && s.player)
    {
        // A song without ticks stays "playing" without end; it is never looped.
        if (fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING)
            s.loopWhenLoaded = false;
        else if (fluid_player_get_total_ticks(s.player) > 0)
        {
            s.loopWhenLoaded = false;
            fluid_player_set_loop(s.player, -1);
        }
    }
    QueueData(GetSampleRate(), static_cast<std::uint32_t>(m_pcm.size() * sizeof(std::int16_t)), pcm, 3);
}

} // namespace Corvanth
