#include "GameAudio.h"

#include "AudioListener.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "gui/GuiManager.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundListener.h"
#include "media/sound/SoundManager.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"

#include <cmath>

namespace Corvanth
{
namespace
{

constexpr const char* kAudioName = "Audio";

// OpenAL's y axis is up: the level, three units a storey.
void ToOpenAl(const Vector3f& world, float& x, float& y, float& z)
{
    x = world.x;
    y = 3.0f * world.z;
    z = world.y;
}

} // namespace

SoundTarget SoundTarget::OnSprite(Sprite* sprite)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    SoundTarget target;
    target.m_sprite = GC::GetWeakReference(sprite);
    return target;
}

SoundTarget SoundTarget::AtPoint(SpriteSpace* space, const Vector3f& point)
{
    SoundTarget target;
    target.m_space = space;
    target.m_point = point;
    return target;
}

Sprite* SoundTarget::GetSprite() const
{
    return m_sprite ? dynamic_cast<Sprite*>(m_sprite->Get()) : nullptr;
}

bool SoundTarget::IsTargeting() const
{
    return m_sprite ? GetSprite() != nullptr : m_space != nullptr;
}

bool SoundTarget::GetTargetPoint(Vector3f& point) const
{
    if (m_sprite)
    {
        Sprite* sprite = GetSprite();
        if (!sprite)
            return false;
        const TilePosition& tile = sprite->GetCurrentTile();
        const Vector3f offset = sprite->GetGroundOffset();
        point = Vector3f{static_cast<float>(tile.x) + offset.x, static_cast<float>(tile.y) + offset.y,
                         static_cast<float>(tile.z) + offset.z};
        return true;
    }
    if (!m_space)
        return false;
    point = m_point;
    return true;
}

bool SoundTarget::Equals(const SoundTarget& other) const
{
    if (m_sprite || other.m_sprite)
    {
        Sprite* sprite = GetSprite();
        return sprite != nullptr && sprite == other.GetSprite();
    }
    return m_space == other.m_space && m_point.x == other.m_point.x && m_point.y == other.m_point.y &&
           m_point.z == other.m_point.z;
}

void SoundTarget::Trace()
{
    if (m_sprite)
        GC::AddRoot(m_sprite);
    GC::AddRoot(m_space);
}

AudioSource::AudioSource(std::string name, Sound* sound, const SoundTarget& target)
    : m_name(std::move(name)), m_sound(sound), m_target(target)
{
}

bool AudioSource::IsPlaying() const
{
    return m_target.IsTargeting() && m_sound && m_sound->HasSource() && !m_sound->IsStopped();
}

void AudioSource::UpdatePosition()
{
    Vector3f point;
    if (!m_target.GetTargetPoint(point))
        return;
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
    m_target.Trace();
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
    std::size_t kept = 0;
    for (AudioSource* source : m_sources)
    {
        if (!source->IsPlaying())
            continue;
        source->UpdatePosition();
        m_sources[kept++] = source;
    }
    m_sources.resize(kept);

    Quaternion orientation;
    Vector3f position;
    if (m_listener)
    {
        orientation = m_listener->GetOrientation();
        position = m_listener->GetPosition();
    }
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
    m_listener = listener;
    Update(true);
}

void GameAudio::Play(const std::string& name, const SoundTarget& target, bool unique)
{
    if (name.empty())
        return;
    if (unique)
        for (AudioSource* source : m_sources)
            if (source->IsPlaying() && source->GetName() == name && source->GetTarget().Equals(target))
            {
                // The clip plays through once more instead of a second sound on top of it.
                source->GetSound()->SetRepeatOnce(true);
                return;
            }
    SoundManager* sounds = m_manager->GetSoundManager();
    Sound* sound = sounds ? sounds->Play(name) : nullptr;
    AudioSource* source = GC::New<AudioSource>(name, sound, target);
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
