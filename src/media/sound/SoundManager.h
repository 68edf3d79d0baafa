#pragma once
// What the client plays sounds through: opens sound files by name (the decoder chosen by the
// extension), keeps the playing sounds until they end, applies the sound and music volumes, caches
// decoded WAVE and FLAC buffers by name, and plays the background music as one MIDI stream that
// cross-fades between pieces. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <string>
#include <vector>

namespace Corvanth
{

class MidiStream;
class NamedWeakCache;
class Sound;
class VirtualFileSystem;

class SoundManager : public virtual GCObject
{
public:
    // A null file system throws the argument-null error. With a sound device the music stream is
    // made here: its errors ("Failed to load SoundFont.") reach the caller.
    explicit SoundManager(const RefPtr<VirtualFileSystem>& fileSystem);

    void SetSoundVolume(float volume) { m_soundVolume = volume; }
    float GetSoundVolume() const { return m_soundVolume; }
    void SetMusicVolume(float volume) { m_musicVolume = volume; }
    float GetMusicVolume() const { return m_musicVolume; }
    // The music file that should play; empty for silence.
    void SetMusic(const std::string& fileName) { m_requestedMusic = fileName; }
    const std::string& GetCurrentMusic() const { return m_currentMusic; }
    const std::string& GetRequestedMusic() const { return m_requestedMusic; }
    float GetFade() const { return m_fade; }
    MidiStream* GetMusic() const { return m_music; }
    const std::vector<Sound*>& GetSounds() const { return m_sounds; }

    // Plays a sound once ("a.wav|b.wav" picks one at random). Null without a sound device, and
    // null after writing "Audio error: File not found: ..." when the file is missing.
    Sound* Play(const std::string& name);
    // Play for names from outside (server packets, layouts), which must never end a frame: a
    // sound that cannot be played is reported in one line on standard error and yields null.
    Sound* TryPlay(const std::string& name);
    // Keeps a sound the caller made until it ends, placed relative to the listener.
    void AddSound(Sound* sound, float x, float y, float z);

    // NotSupportedException "Audio format could not be determined." without an extension and
    // "Audio format not supported." for one that is not .wav, .flac, .mid or .ogg.
    static Sound* OpenFile(NamedWeakCache* cache, VirtualFileSystem* fileSystem, const std::string& name,
                           bool looping);
    static Sound* OpenRandom(const std::string& name, VirtualFileSystem* fileSystem, bool looping,
                             NamedWeakCache* cache);

    // Refills and ends sounds; client start-up's own loops call it directly.
    void Update(float timeStep);
    // The frame's work: the music cross-fade, then Update.
    void Pump(float timeStep);

    void Trace() override;
    std::string_view GetTypeName() const override { return "sound manager"; }
    std::size_t GetSize() const override { return sizeof(SoundManager); }

protected:
    ~SoundManager() override;

private:
    void SwitchMusic(const std::string& wanted);

    NamedWeakCache* m_cache = nullptr;
    RefPtr<VirtualFileSystem> m_fileSystem;
    std::vector<Sound*> m_sounds;
    float m_soundVolume = 1.0f;
    MidiStream* m_music = nullptr;
    std::string m_currentMusic;
    std::string m_requestedMusic;
    float m_fade = 0.0f;
    float m_musicVolume = 1.0f;
};

} // namespace Corvanth
