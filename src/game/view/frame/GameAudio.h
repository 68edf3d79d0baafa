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

class AudioListener;
class GuiManager;
class Sound;
class Sprite;
class SpriteSpace;
class WeakReference;

// Where a sound plays: at a sprite, held weakly, or at a point of a space.
// Stands in for the game model's action target until that one carries a target point.
class SoundTarget
{
public:
    static SoundTarget OnSprite(Sprite* sprite);
    static SoundTarget AtPoint(SpriteSpace* space, const Vector3f& point);

    // A live sprite, or a point in a space.
    bool IsTargeting() const;
    // The sprite's tile plus its ground offset, or the point; false when not targeting.
    bool GetTargetPoint(Vector3f& point) const;
    // The same live sprite, or the same space and point.
    bool Equals(const SoundTarget& other) const;
    Sprite* GetSprite() const;

    void Trace();

private:
    WeakReference* m_sprite = nullptr;
    SpriteSpace* m_space = nullptr;
    Vector3f m_point;
};

// One playing sound of GameAudio.
class AudioSource : public virtual GCObject
{
public:
    AudioSource(std::string name, Sound* sound, const SoundTarget& target);

    const std::string& GetName() const { return m_name; }
    Sound* GetSound() const { return m_sound; }
    const SoundTarget& GetTarget() const { return m_target; }
    // Alive while the target holds and the sound's OpenAL source has not stopped.
    bool IsPlaying() const;
    // Sends the target point when it moved since the last time.
    void UpdatePosition();

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.AudioSource"; }
    std::size_t GetSize() const override { return sizeof(AudioSource); }

protected:
    ~AudioSource() override = default;

private:
    std::string m_name;
    Sound* m_sound;
    SoundTarget m_target;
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
    // An empty name plays nothing. Unique: a sound of that name still playing at the same target
    // plays its clip once more instead of a second sound.
    void Play(const std::string& name, const SoundTarget& target, bool unique);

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
