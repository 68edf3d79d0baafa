#pragma once
// The game views' positioned sounds, shared by every view of one GUI manager (its named object
// "Audio"): the sounds playing at sprites and at points, and OpenAL's listener placed where the
// listening view looks. World points (x, y, level) reach OpenAL as (x, 3 * level, y).
// Collectable; main thread.

#include "core/GCObject.h"
#include "core/Vector3f.h"
#include "platform/math/Quaternion.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ActionTarget;
class AudioListener;
class GuiManager;
class Sound;
class Sprite;
class WeakReference;

// One playing sound of GameAudio.
class AudioSource : public virtual GCObject
{
public:
    // The target is a sprite or a point of a space.
    AudioSource(std::string name, Sound* sound, ActionTarget* target);

    const std::string& GetName() const { return m_name; }
    Sound* GetSound() const { return m_sound; }
    ActionTarget* GetTarget() const { return m_target; }
    // Alive while the target holds and the sound's OpenAL source has not stopped.
    bool IsPlaying() const;
    // Sends the target point when it moved since the last time: a point target once.
    void UpdatePosition();

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.AudioSource"; }
    std::size_t GetSize() const override { return sizeof(AudioSource); }

protected:
    ~AudioSource() override = default;

private:
    // Whether the target still holds, read without the target's conversions: the update asks it
    // of every playing sound in every frame.
    bool HoldsTarget() const;

    std::string m_name;
    Sound* m_sound;
    ActionTarget* m_target;
    Sprite* m_sprite;
    WeakReference* m_spriteReference;
    WeakReference* m_spaceReference;
    Vector3f m_sentPosition;
    bool m_positionSent = false;
};

class GameAudio : public virtual GCObject
{
public:
    // A null manager throws the argument-null error.
    explicit GameAudio(GuiManager* manager);

    // The manager's "Audio" object, made and stored on first use (also when the name holds
    // something else). A null manager throws the argument-null error.
    static GameAudio* Get(GuiManager* manager);

    // Drops the sources that ended, places the others, then places the listener: orientation and
    // position go to OpenAL only when they changed, or always when forced.
    void Update(bool force);
    // A new listener is placed at once (a forced update).
    void SetListener(AudioListener* listener);
    AudioListener* GetListener() const { return m_listener; }
    // An empty name plays nothing; a null target throws the argument-null error. Unique: a sound
    // of that name still playing at the same target plays its clip once more instead of a second
    // sound.
    void Play(const std::string& name, ActionTarget* target, bool unique);

    const std::vector<AudioSource*>& GetSources() const { return m_sources; }
    const Quaternion& GetListenerOrientation() const { return m_orientation; }
    const Vector3f& GetListenerPosition() const { return m_position; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.GameAudio"; }
    std::size_t GetSize() const override { return sizeof(GameAudio); }
    std::size_t GetExternalSize() const override { return m_sources.capacity() * sizeof(AudioSource*); }

protected:
    ~GameAudio() override = default;

private:
    GuiManager* m_manager;
    AudioListener* m_listener = nullptr;
    Quaternion m_orientation;
    Vector3f m_position;
    std::vector<AudioSource*> m_sources;
};

} // namespace Corvanth
