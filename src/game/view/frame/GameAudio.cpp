/*
 * Plays sounds at targets in the world and keeps OpenAL's positions in step with them. Play starts
 * a sound and wraps it with its target in an AudioSource; each Update then drops the sources that
 * no longer play, moves the rest and places the listener. The last values sent are remembered, so
 * unchanged ones cost no further position calls. Update must be called regularly, since ended
 * sources leave the list nowhere else.
 */
#include "GameAudio.h"

#include "AudioListener.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundListener.h"
#include "media/sound/SoundManager.h"
#include "core/WeakReference.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"

#include <cmath>

namespace Corvanth
{
namespace
{

constexpr const char* kAudioName = "Audio";

// OpenAL's y axis is up: the level, three units a storey.
void ToOpenAl(const Vector3f& world, float& x, float& y, float& z)
{
    // For example, tile (10, 20) on level 2 becomes (10, 6, 20).
    x = world.x;
    y = 3.0f * world.z;
    z = world.y;
}

} // namespace

AudioSource::AudioSource(std::string name, Sound* sound, ActionTarget* target)
    : m_name(std::move(name)), m_sound(sound), m_target(target), m_sprite(target->GetSprite()),
      m_spriteReference(m_sprite ? GC::GetWeakReference(m_sprite) : nullptr), m_spaceReference(nullptr)
{
    // The space matters only for a target without a sprite, so at most one of the two weak
    // references is set. With neither, HoldsTarget is false and the source counts as ended.
    if (!m_sprite)
        if (SpriteLocation* space = target->GetSpace())
            m_spaceReference = GC::GetWeakReference(space);
}

bool AudioSource::HoldsTarget() const
{
    // The weak reference is tested first because m_sprite is a plain pointer, which may be
    // followed only while the sprite is alive.
    if (m_spriteReference)
        return m_spriteReference->Get() != nullptr && m_sprite->IsInitialized();
    return m_spaceReference && m_spaceReference->Get() != nullptr;
}

bool AudioSource::IsPlaying() const
{
    // The null test comes first because Play stores a null sound when nothing could be started;
    // such a source simply reports that it is not playing.
    return m_sound && m_sound->HasSource() && HoldsTarget() && !m_sound->IsStopped();
}

// Uses m_sound without a null check, so callers test IsPlaying first.
void AudioSource::UpdatePosition()
{
    // A point stays where it is: sent once.
    if (!m_spriteReference && m_positionSent)
        return;
    if (!HoldsTarget())
        return;
    const Vector3f point = m_target->GetTargetPoint();
    // A sound that stays where it is costs no OpenAL call beyond its state query.
    if (m_positionSent && point.x == m_sentPosition.x && point.y == m_sentPosition.y &&
        point.z == m_sentPosition.z)
        return;
    float x, y, z;
    ToOpenAl(point, x, y, z);
    m_sound->SetPosition(x, y, z, true);
    m_sentPosition = point;
    m_positionSent = true;
}

void AudioSource::Trace()
{
    GC::AddRoot(m_sound);
    GC::AddRoot(m_target);
}

GameAudio::GameAudio(GuiManager* manager) : m_manager(manager)
{
    if (!manager)
        ThrowNullPointerException("##variable");
}

GameAudio* GameAudio::Get(GuiManager* manager)
{
    if (!manager)
        ThrowNullPointerException("##variable");
    auto& named = manager->GetNamedObjects();
    const auto found = named.find(kAudioName);
    if (found != named.end())
        if (auto* audio = dynamic_cast<GameAudio*>(found->second))
            return audio;
    GameAudio* audio = GC::New<GameAudio>(manager);
    named[kAudioName] = audio;
    return audio;
}

void GameAudio::Update(bool force)
{
    // Compacts the list in place: kept never passes the read position, so no unread source is
    // overwritten. If the second of three has ended, the third moves into its slot and the size
    // becomes 2.
    std::size_t kept = 0;
    for (AudioSource* source : m_sources)
    {
        if (!source->IsPlaying())
            continue;
        source->UpdatePosition();
        m_sources[kept++] = source;
    }
    m_sources.resize(kept);

    // Without a listener these default values are what gets compared and sent.
    Quaternion orientation;
    Vector3f position;
    if (m_listener)
    {
        orientation = m_listener->GetOrientation();
        position = m_listener->GetPosition();
    }
    // Only w has a tolerance. The comparison is with the last value sent, not the last one seen,
    // so slow drift adds up until it passes 0.0001 and is then sent.
    const bool sameOrientation = std::fabs(orientation.w - m_orientation.w) <= 0.0001f &&
                                 orientation.x == m_orientation.x && orientation.y == m_orientation.y &&
                                 orientation.z == m_orientation.z;
    if (force || !sameOrientation)
    {
        m_orientation = orientation;
        SoundListener::GetInstance()->SetOrientation(orientation);
    }
    const bool samePosition =
        position.x == m_position.x && position.y == m_position.y && position.z == m_position.z;
    if (force || !samePosition)
    {
        m_position = position;
        float x, y, z;
        ToOpenAl(position, x, y, z);
        SoundListener::GetInstance()->SetPosition(x, y, z);
    }
}

void GameAudio::SetListener(AudioListener* listener)
{
    if (listener == m_listener)
        return;
    // The forced update sends the new listener's placement even if it equals the stored one, and
    // it also prunes and moves the sources.
    m_listener = listener;
    Update(true);
}

void GameAudio::Play(const std::string& name, ActionTarget* target, bool unique)
{
    // Checked before the name, so a null target throws even when the name is empty.
    if (!target)
        ThrowNullPointerException("##variable");
    if (name.empty())
        return;
    if (unique)
        for (AudioSource* source : m_sources)
            if (source->IsPlaying() && source->GetName() == name && source->GetTarget()->Equals(target))
            {
                // The clip plays through once more instead of a second sound on top of it.
                source->GetSound()->SetRepeatOnce(true);
                // The first match is enough; the new request is absorbed and no source is added.
                return;
            }
    SoundManager* sounds = m_manager->GetSoundManager();
    // The name may come from a server packet, and a delayed sound plays from the frame.
    Sound* sound = sounds ? sounds->TryPlay(name) : nullptr;
    AudioSource* source = GC::New<AudioSource>(name, sound, target);
    // Added even when no sound started; the next Update removes it, since IsPlaying is then false.
    m_sources.push_back(source);
    // Placed at once, so that the sound does not start at the listener until the next frame.
    if (source->IsPlaying())
        source->UpdatePosition();
}

void GameAudio::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_listener);
    for (AudioSource* source : m_sources)
        GC::AddRoot(source);
}

} // namespace Corvanth
