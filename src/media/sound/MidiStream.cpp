#include "MidiStream.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/Stream.h"
#include "SoundSystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fluidsynth.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kFramesPerBuffer = 4096;

using Block = std::vector<std::int16_t>;

} // namespace

// The synthesizer is touched only by the worker once the constructor made it; the main thread
// and the worker meet at the mutex, over the song to start and the rendered blocks.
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
    std::string soundFontPath;

    mutable std::mutex mutex;
    std::condition_variable wake;
    // Under the mutex.
    std::deque<Block> rendered;
    std::vector<Block> spare;
    // Bumped by every Open: a block rendered from before it is dropped.
    std::uint64_t generation = 0;
    bool songWaiting = false;
    std::optional<std::string> song;
    bool loopSong = false;
    bool loaded = false;
    bool stopping = false;
    // The worker's failures, written once by the main thread.
    std::vector<std::string> errors;
    std::thread worker;

    ~Synthesizer()
    {
        if (worker.joinable())
        {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            wake.notify_all();
            // A SoundFont still loading finishes first: FluidSynth cannot be interrupted.
            worker.join();
        }
        DeletePlayer();
        if (synth && soundFont != -1)
            fluid_synth_sfunload(synth, static_cast<unsigned>(soundFont), 1);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }

    void DeletePlayer()
    {
        if (!player)
            return;
        fluid_synth_system_reset(synth);
        delete_fluid_player(player);
        player = nullptr;
    }

    void Run()
    {
        const int loadedFont = fluid_synth_sfload(synth, soundFontPath.c_str(), 1);
        {
            std::lock_guard lock(mutex);
            loaded = true;
            if (loadedFont == FLUID_FAILED)
                errors.emplace_back("Failed to load SoundFont.");
            else
                soundFont = loadedFont;
        }
        wake.notify_all();
        if (loadedFont == FLUID_FAILED)
            return;
        for (;;)
        {
            std::optional<std::string> next;
            bool startSong = false;
            bool loop = false;
            std::uint64_t renderedFor = 0;
            Block block;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || songWaiting || rendered.size() < kRenderedAhead; });
                if (stopping)
                    return;
                if (songWaiting)
                {
                    startSong = true;
                    next = std::move(song);
                    song.reset();
                    loop = loopSong;
                    songWaiting = false;
                }
                renderedFor = generation;
                if (!spare.empty())
                {
                    block = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (startSong)
                StartSong(next, loop);
            block.resize(kFramesPerBuffer * 2);
            Render(block);
            std::lock_guard lock(mutex);
            if (renderedFor == generation)
                rendered.push_back(std::move(block));
            else
                spare.push_back(std::move(block));
        }
    }

    void StartSong(const std::optional<std::string>& file, bool loop)
    {
        DeletePlayer();
        if (!file)
            return;
        player = new_fluid_player(synth);
        if (!player)
        {
            Report("Couldn't open MIDI file.");
            return;
        }
        fluid_player_set_loop(player, 0);
        loopWhenLoaded = loop;
        if (fluid_player_add_mem(player, file->data(), file->size()) != FLUID_OK)
        {
            DeletePlayer();
            Report("Couldn't create MIDI player.");
            return;
        }
        fluid_player_play(player);
    }

    void Render(Block& block)
    {
        std::int16_t* pcm = block.data();
        if (fluid_synth_write_s16(synth, kFramesPerBuffer, pcm, 0, 2, pcm, 1, 2) != FLUID_OK)
            std::fill(block.begin(), block.end(), std::int16_t{0});
        if (loopWhenLoaded && player)
        {
            // A song without ticks stays "playing" without end; it is never looped.
            if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
                loopWhenLoaded = false;
            else if (fluid_player_get_total_ticks(player) > 0)
            {
                loopWhenLoaded = false;
                fluid_player_set_loop(player, -1);
            }
        }
    }

    void Report(std::string error)
    {
        std::lock_guard lock(mutex);
        errors.push_back(std::move(error));
    }
};

MidiStream::MidiStream() : DecodedStream(32, 16384), m_synthesizer(std::make_unique<Synthesizer>())
{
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
    // The worker loads the file after the working directory may have changed.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(kSoundFontPath, error);
    // Checked without opening it: the open itself may wait (a file on a slow disk, a pipe).
    if (error || access(path.c_str(), R_OK) != 0 || std::filesystem::is_directory(path, error))
        throw NotSupportedException("Failed to load SoundFont.");
    s.soundFontPath = path.string();
    s.worker = std::thread([&s] { s.Run(); });
}

MidiStream::~MidiStream() = default;

std::uint32_t MidiStream::GetSampleRate() const
{
    return static_cast<std::uint32_t>(std::min(SoundSystem::GetDeviceFrequency(), 96000));
}

bool MidiStream::IsSoundFontLoaded() const
{
    std::lock_guard lock(m_synthesizer->mutex);
    return m_synthesizer->loaded;
}

std::size_t MidiStream::GetRenderedCount() const
{
    std::lock_guard lock(m_synthesizer->mutex);
    return m_synthesizer->rendered.size();
}

void MidiStream::Open(Stream* stream)
{
    std::optional<std::string> file;
    if (stream)
    {
        RefPtr<MemoryBuffer> bytes = Stream::ReadAll(*stream);
        file.emplace(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
    }
    Synthesizer& s = *m_synthesizer;
    {
        std::lock_guard lock(s.mutex);
        s.song = std::move(file);
        s.songWaiting = true;
        s.loopSong = IsLooping();
        ++s.generation;
        while (!s.rendered.empty())
        {
            s.spare.push_back(std::move(s.rendered.front()));
            s.rendered.pop_front();
        }
    }
    s.wake.notify_all();
}

void MidiStream::ReadData(EventArgs& args)
{
    StreamedSound::ReadData(args);
    Synthesizer& s = *m_synthesizer;
    if (SoundSystem::GetDeviceFrequency() <= 0)
        return;
    Block block;
    std::vector<std::string> errors;
    {
        std::lock_guard lock(s.mutex);
        errors.swap(s.errors);
        if (!s.rendered.empty())
        {
            block = std::move(s.rendered.front());
            s.rendered.pop_front();
        }
    }
    for (const std::string& error : errors)
        Console::WriteLine(("Audio error: " + error).c_str());
    if (block.empty())
        return;
    QueueData(GetSampleRate(), static_cast<std::uint32_t>(block.size() * sizeof(std::int16_t)), block.data(), 3);
    {
        std::lock_guard lock(s.mutex);
        s.spare.push_back(std::move(block));
    }
    s.wake.notify_all();
}

} // namespace Corvanth
