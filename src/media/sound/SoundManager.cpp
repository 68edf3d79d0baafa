/*
 * Turns file names into playing sounds and looks after them frame by frame. A name passes through
 * OpenRandom, which picks among alternatives, to OpenFile, which picks the decoder; the sound then
 * joins m_sounds, where Update feeds it and drops it once it has ended. The music stream is an
 * entry of the same list, so Pump first decides whether it fades, drains or switches pieces and
 * then lets Update fetch its data.
 */
#include "SoundManager.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/NamedWeakCache.h"
#include "core/Text.h"
#include "data/vfs/VirtualFileSystem.h"
#include "BufferedSound.h"
#include "MidiStream.h"
#include "OggVorbisStream.h"
#include "SoundBuffer.h"
#include "SoundSystem.h"

#include <algorithm>
#include <cstdlib>

namespace Corvanth
{
namespace
{

// Change of the fade per second: a full fade in or out takes 1 / 0.4 = 2.5 s.
constexpr float kFadeRate = 0.4f;
// Applied before Pump squares the gain, so full fade and volume reach OpenAL as 0.632 * 0.632,
// about 0.4.
constexpr float kMusicGain = 0.632f;

} // namespace

SoundManager::SoundManager(const RefPtr<VirtualFileSystem>& fileSystem) : m_fileSystem(fileSystem)
{
    if (!fileSystem)
        ThrowNullPointerException("##variable");
    m_cache = GC::New<NamedWeakCache>();
    if (SoundSystem::HasContext())
    {
        m_music = GC::New<MidiStream>();
        m_music->SetLooping(true);
        // Update skips the end check for kept sounds; without this the music stream would be
        // dropped from the list as soon as it fell silent.
        m_music->SetKeep();
        AddSound(m_music, 0.0f, 0.0f, 0.0f);
    }
}

SoundManager::~SoundManager() = default;

Sound* SoundManager::OpenFile(NamedWeakCache* cache, VirtualFileSystem* fileSystem, const std::string& name,
                              bool looping)
{
    if (!fileSystem)
        ThrowNullPointerException("##variable");
    // The last dot counts, so "step.old.wav" is a WAVE file. The extension keeps its dot, which is
    // why the comparisons include one.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        throw NotSupportedException("Audio format could not be determined.");
    const std::string_view extension = std::string_view(name).substr(dot);
    const bool wave = EqualsIgnoreAsciiCase(extension, ".wav");
    if (wave || EqualsIgnoreAsciiCase(extension, ".flac"))
    {
        // Sounds of the same name share one decoded buffer while the cache still has it. With a
        // null cache each call decodes the file again.
        SoundBuffer* buffer = cache ? cache->Find<SoundBuffer>(name) : nullptr;
        if (!buffer)
        {
            RefPtr<Stream> file = fileSystem->Open(name, FileAccess::Read | FileAccess::Sequential);
            buffer = GC::New<SoundBuffer>();
            if (wave)
                SoundBuffer::LoadWave(file.Get(), buffer);
            else
                SoundBuffer::LoadFlac(file.Get(), buffer);
            file.Reset();
            if (cache)
                cache->Register(buffer, name);
        }
        return GC::New<BufferedSound>(buffer, looping);
    }
    if (EqualsIgnoreAsciiCase(extension, ".mid"))
    {
        RefPtr<Stream> file = fileSystem->Open(name, FileAccess::Read);
        MidiStream* stream = GC::New<MidiStream>();
        stream->SetLooping(looping);
        stream->Open(file.Get());
        return stream;
    }
    if (EqualsIgnoreAsciiCase(extension, ".ogg"))
    {
        RefPtr<Stream> file = fileSystem->Open(name, FileAccess::Read);
        OggVorbisStream* stream = GC::New<OggVorbisStream>();
        stream->SetLooping(looping);
        stream->Open(file.Get());
        return stream;
    }
    throw NotSupportedException("Audio format not supported.");
}

Sound* SoundManager::OpenRandom(const std::string& name, VirtualFileSystem* fileSystem, bool looping,
                                NamedWeakCache* cache)
{
    if (name.find('|') != std::string::npos)
    {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (;;)
        {
            // For the last piece bar is npos, and substr cuts the huge count off at the end of the
            // string. "a.wav|b.wav" gives bar 5, then start 6 and no further bar.
            const std::size_t bar = name.find('|', start);
            pieces.push_back(name.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        if (pieces.size() > 1)
            return OpenFile(cache, fileSystem, pieces[static_cast<std::size_t>(std::rand()) % pieces.size()],
                            looping);
    }
    return OpenFile(cache, fileSystem, name, looping);
}

Sound* SoundManager::Play(const std::string& name)
{
    if (!SoundSystem::HasContext())
        return nullptr;
    // Only a missing file is handled here. An unknown extension or a decoding error goes on to the
    // caller; TryPlay is the variant that catches those too.
    try
    {
        Sound* sound = OpenRandom(name, m_fileSystem.Get(), false, m_cache);
        // Copied once: a later SetSoundVolume reaches only the sounds started after it.
        sound->SetVolume(m_soundVolume);
        m_sounds.push_back(sound);
        return sound;
    }
    catch (const FileNotFoundException& error)
    {
        Console::WriteLine(("Audio error: File not found: " + std::string(error.what())).c_str());
        return nullptr;
    }
}

Sound* SoundManager::TryPlay(const std::string& name)
{
    try
    {
        return Play(name);
    }
    catch (const std::exception& error)
    {
        Console::WriteLine(("Audio error: '" + name + "' could not be played: " + error.what()).c_str());
        return nullptr;
    }
}

void SoundManager::AddSound(Sound* sound, float x, float y, float z)
{
    if (!sound)
        ThrowNullPointerException("##variable");
    if (!SoundSystem::HasContext())
        return;
    sound->SetRelativePosition(x, y, z);
    sound->SetVolume(m_soundVolume);
    m_sounds.push_back(sound);
}

void SoundManager::Update(float timeStep)
{
    // The index moves on only when the entry stays, because erase shifts the next sound into slot
    // i. Unlike an iterator, it also stays usable if a sound's update adds another sound to the
    // vector.
    for (std::size_t i = 0; i < m_sounds.size();)
    {
        Sound* sound = m_sounds[i];
        sound->Update(timeStep);
        if (!sound->IsKept())
        {
            // A sound that is not playing for whatever reason is stopped and thereby ends; only
            // kept sounds may stay silent in the list.
            if (!sound->HasSource() || !sound->IsPlaying())
                sound->Stop();
            if (!sound->HasSource() || sound->IsStopped())
            {
                sound->Stop();
                // Gives up the source now instead of waiting for the collector to destroy the
                // sound.
                sound->DeleteSource();
                m_sounds.erase(m_sounds.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    SoundSystem::Process();
}

void SoundManager::Pump(float timeStep)
{
    if (SoundSystem::HasContext() && m_music)
    {
        // Volume 0 counts as a request for silence: the piece fades out and is closed, and raising
        // the volume later opens it from its start.
        const std::string wanted = m_musicVolume > 0.0f ? m_requestedMusic : std::string();
        if (m_currentMusic == wanted)
        {
            // Takes back a drain already begun, in case the request returned to the current piece
            // before the switch.
            m_music->SetFinished(false);
            if (m_fade < 1.0f && !wanted.empty())
                m_fade = std::min(1.0f, m_fade + kFadeRate * timeStep);
        }
        else if (m_fade > 0.0f)
        {
            m_music->SetFinished(false);
            m_fade = std::max(0.0f, m_fade - kFadeRate * timeStep);
        }
        else
        {
            // A finished stream asks for no more data but still gives back played buffers, so its
            // queue runs empty within some frames. Waiting for that keeps the tail of the old
            // piece from sounding under the new one, whose fade starts at 0.
            m_music->SetFinished(true);
            if (m_music->IsDrained())
            {
                m_music->SetFinished(false);
                SwitchMusic(wanted);
            }
        }
        // Squaring flattens the fade near silence: at volume 1 a fade of 0.5 gives 0.316 * 0.316,
        // about 0.1, against 0.4 at the full fade.
        const float gain = m_fade * m_musicVolume * kMusicGain;
        m_music->SetGain(gain * gain);
    }
    Update(timeStep);
}

void SoundManager::SwitchMusic(const std::string& wanted)
{
    // Set before the file is opened, so that after a failure Pump finds the wanted piece already
    // current and does not come back here.
    m_currentMusic = wanted;
    if (wanted.empty())
    {
        m_music->Open(nullptr);
        return;
    }
    // A piece that cannot be opened is reported once and plays as silence, instead of failing
    // every frame of the GUI loop.
    try
    {
        RefPtr<Stream> file = m_fileSystem->Open(wanted, FileAccess::Read | FileAccess::Sequential);
        m_music->Open(file.Get());
    }
    catch (const std::exception& error)
    {
        Console::WriteLine(
            ("Audio error: Music '" + wanted + "' could not be played: " + std::string(error.what()))
                .c_str());
        m_music->Open(nullptr);
    }
}

void SoundManager::Trace()
{
    GC::AddRoot(m_cache);
    GC::AddRoot(m_music);
    // This list keeps playing sounds alive even when the caller of Play drops the pointer.
    for (Sound* sound : m_sounds)
        GC::AddRoot(sound);
}

} // namespace Corvanth
