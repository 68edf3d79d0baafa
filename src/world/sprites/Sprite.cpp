#include "Sprite.h"

#include "core/GC.h"
#include "world/GameContracts.h"
#include "SpriteListing.h"
#include "SpriteManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Corvanth
{

namespace
{

// Products and sums of the per-frame arithmetic run in double and are rounded on each store.
float Approach(float value, float target, double rate, float timeStep, bool rising)
{
    const double step = rate * static_cast<double>(timeStep);
    if (rising)
        return static_cast<float>(std::min(static_cast<double>(value) + step, static_cast<double>(target)));
    return static_cast<float>(std::max(static_cast<double>(value) - step, static_cast<double>(target)));
}

// Unordered components (NaN) count as changed.
bool OffsetDiffers(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

} // namespace

PropertyChangedEventArgs::PropertyChangedEventArgs(std::string_view name, bool isText)
    : PropertyChangedEventArgs(SpritePropertyKey(name), isText)
{
}

PropertyChangedEventArgs::PropertyChangedEventArgs(const SpritePropertyKey& key, bool isText)
    : m_name(&key.GetName()), m_isText(isText)
{
}

void Sprite::Refresh(float timeStep)
{
    SpriteManager* manager = GetManager();
    if (!manager)
        return;

    const bool fadingOut = m_removalState == RemovalState::FadingOut;
    const float target = fadingOut ? 0.0f : GetTargetOpacity();
    const double rate = fadingOut ? 0.2 : 1.0;
    if (target > m_opacity && !(m_holdFade && m_opacity == 0.0f))
        m_opacity = Approach(m_opacity, target, rate, timeStep, true);
    else if (m_opacity > target)
        m_opacity = Approach(m_opacity, target, rate, timeStep, false);
    m_holdFade = false;

    if (fadingOut && m_opacity == 0.0f)
    {
        manager->Remove(this, false);
        return;
    }
    if (HasFlags(kExpiringFlag))
    {
        m_expiryTimer = static_cast<float>(static_cast<double>(m_expiryTimer) + timeStep);
        if (m_expiryTimer >= kExpirySeconds)
            manager->Remove(this, false);
    }
    else
        m_expiryTimer = 0.0f;
}

void Sprite::GetScale(float& horizontal, float& vertical) const
{
    horizontal = 1.0f;
    vertical = 1.0f;
}

Vector3f Sprite::GetGroundOffset()
{
    float height = 0.0f;
    if (GetManager() && m_space && m_space->GetGroundHeightAt(m_tile, height))
        return {0.0f, 0.0f, height};
    return {};
}

void Sprite::MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force)
{
    SetPosition(position, space, mode, force);
}

void Sprite::MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode)
{
    MoveTo(position, space, mode, false);
}

void Sprite::OnSpaceChanged(SpriteLocation*, SpriteLocation*) {}

void Sprite::OnTileChanged(const TilePosition&, const TilePosition&, bool) {}

void Sprite::OnRemoving(EventArgs& args)
{
    m_removing.Raise(this, args);
}

void Sprite::OnRemoved(EventArgs& args)
{
    m_removed.Raise(this, args);
}

void Sprite::OnMoved(EventArgs& args)
{
    m_moved.Raise(this, args);
}

void Sprite::OnOffsetChanged(EventArgs& args)
{
    m_offsetChanged.Raise(this, args);
}

void Sprite::OnDestinationChanged(EventArgs& args)
{
    m_destinationChanged.Raise(this, args);
}

void Sprite::OnPropertyChanged(PropertyChangedEventArgs& args)
{
    m_propertyChanged.Raise(this, args);
}

void Sprite::OnSoundRequested(SoundEventArgs& args)
{
    m_soundRequested.Raise(this, args);
}

void Sprite::SetPosition(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force)
{
    Wake();
    const TilePosition oldTile = m_tile;
    SpriteLocation* const oldSpace = m_space;

    if (mode == MoveMode::Target || mode == MoveMode::Destination)
    {
        const bool destinationChanged = m_destinationSpace != space || m_destinationTile != position;
        if (mode == MoveMode::Destination && destinationChanged)
        {
            EventArgs args;
            OnDestinationChanged(args);
        }
        m_destinationTile = position;
        m_destinationSpace = space;
        if (mode == MoveMode::Destination)
            return;
    }

    SpriteManager* manager = GetManager();
    if (mode == MoveMode::Target || (manager && manager->IsSnapToTarget()))
    {
        m_targetTile = position;
        m_targetSpace = space;
    }
    if (space == m_space && !force && mode == MoveMode::Target)
        return;

    m_tile = position;
    m_space = space;

    SpriteListing* const oldListing = oldSpace ? oldSpace->GetSpriteListing() : nullptr;
    SpriteListing* const newListing = space ? space->GetSpriteListing() : nullptr;
    const bool listingChanged = oldListing != newListing;
    if (listingChanged)
        OnSpaceChanged(oldSpace, space);

    UpdatePlacement();

    if (m_tile != oldTile || listingChanged)
    {
        OnTileChanged(oldTile, m_tile, force);
        if (!GetManager())
            return;
        EventArgs args;
        OnMoved(args);
    }
    if (force || listingChanged || m_tile != m_destinationTile)
        SetPosition(position, space, MoveMode::Destination, force);
}

void Sprite::UpdatePlacement()
{
    SpriteListing* const oldListing = m_listing;
    const TilePosition oldTile = m_placedTile;
    const Vector3f oldOffset = m_placedOffset;

    SpriteListing* const newListing = m_space ? m_space->GetSpriteListing() : nullptr;
    const TilePosition newTile = m_tile;
    const Vector3f newOffset = GetGroundOffset();
    m_listing = newListing;
    m_placedTile = newTile;
    m_placedOffset = newOffset;
    // The new values hold only once the listing has taken the sprite. They are set before it is
    // asked, so that a placement made by its handlers starts from where the sprite now lies; a
    // listing that refuses puts them back, and the sprite keeps naming the listing and tile it is
    // still in, so that a later placement takes it out of there.
    auto take = [&](SpriteListing* listing)
    {
        try
        {
            listing->Update(this, oldTile, newTile, newListing);
        }
        catch (...)
        {
            // Unless the handlers placed the sprite again before the refusal.
            if (m_listing == newListing && m_placedTile == newTile &&
                !OffsetDiffers(m_placedOffset, newOffset))
            {
                m_listing = oldListing;
                m_placedTile = oldTile;
                m_placedOffset = oldOffset;
            }
            throw;
        }
    };

    if (newListing != oldListing)
    {
        // The new listing takes the sprite first, then the old one sees another receiver and
        // drops it.
        if (newListing)
            take(newListing);
        if (oldListing)
            oldListing->Update(this, oldTile, newTile, newListing);
        return;
    }
    if (newTile != oldTile || OffsetDiffers(newOffset, oldOffset))
    {
        if (newListing)
            take(newListing);
        if (newTile == oldTile)
        {
            EventArgs args;
            OnOffsetChanged(args);
        }
    }
}

const TilePosition& Sprite::GetTile(SpriteTile which) const
{
    switch (which)
    {
    case SpriteTile::Target:
        return m_targetTile;
    case SpriteTile::Destination:
        return m_destinationTile;
    case SpriteTile::Current:
        break;
    }
    return m_tile;
}

Vector3f Sprite::GetWorldPosition()
{
    const Vector3f offset = GetGroundOffset();
    return {static_cast<float>(m_tile.x) + offset.x, static_cast<float>(m_tile.y) + offset.y,
            static_cast<float>(m_tile.z) + offset.z};
}

void Sprite::SetId(std::int32_t id)
{
    const std::int32_t oldId = m_id;
    m_id = id;
    if (SpriteManager* manager = GetManager(); manager && oldId != id)
        manager->OnSpriteIdChanged(this, oldId, id);
}

void Sprite::MarkForRemoval()
{
    if (m_removalState != RemovalState::Active)
        return;
    Wake();
    if (SpriteManager* manager = GetManager())
    {
        m_removalState = RemovalState::Pending;
        m_removalOrdinal = manager->NextRemovalOrdinal();
    }
    else
        m_removalState = RemovalState::FadingOut;
}

void Sprite::SetIntProperty(const std::string& name, std::int32_t value)
{
    SetIntProperty(SpritePropertyKey(name), value);
}

void Sprite::SetIntProperty(const SpritePropertyKey& key, std::int32_t value)
{
    const std::uint32_t number = key.GetNumber();
    auto found = std::find_if(m_intProperties.begin(), m_intProperties.end(),
                              [number](const auto& entry) { return entry.first == number; });
    if (found == m_intProperties.end())
        m_intProperties.emplace_back(number, value);
    else
        found->second = value;
    PropertyChangedEventArgs args(key, false);
    OnPropertyChanged(args);
}

std::int32_t Sprite::GetIntProperty(const std::string& name) const
{
    return GetIntProperty(name, 0);
}

std::int32_t Sprite::GetIntProperty(const std::string& name, std::int32_t defaultValue) const
{
    const std::optional<SpritePropertyKey> key = SpritePropertyKey::Find(name);
    return key ? GetIntProperty(*key, defaultValue) : defaultValue;
}

std::int32_t Sprite::GetIntProperty(const SpritePropertyKey& key, std::int32_t defaultValue) const
{
    const std::uint32_t number = key.GetNumber();
    for (const auto& [held, value] : m_intProperties)
        if (held == number)
            return value;
    return defaultValue;
}

bool Sprite::HasIntProperty(const std::string& name) const
{
    const std::optional<SpritePropertyKey> key = SpritePropertyKey::Find(name);
    if (!key)
        return false;
    const std::uint32_t number = key->GetNumber();
    return std::any_of(m_intProperties.begin(), m_intProperties.end(),
                       [number](const auto& entry) { return entry.first == number; });
}

void Sprite::SetStringProperty(const std::string& name, const std::u16string& text)
{
    const auto found = m_stringProperties.find(name);
    const std::u16string& old = found == m_stringProperties.end() ? std::u16string() : found->second;
    if (old == text)
        return;
    if (text.empty())
        m_stringProperties.erase(found);
    else
        m_stringProperties[name] = text;
    PropertyChangedEventArgs args(name, true);
    OnPropertyChanged(args);
}

std::u16string Sprite::GetStringProperty(const std::string& name) const
{
    const auto found = m_stringProperties.find(name);
    return found == m_stringProperties.end() ? std::u16string() : found->second;
}

void Sprite::PlaySound(std::int32_t number, const std::string& soundName)
{
    SoundEventArgs args(soundName, std::string(), static_cast<float>(number));
    OnSoundRequested(args);
}

void Sprite::PlayPropertySound(std::int32_t number, const std::string& propertyName)
{
    SoundEventArgs args(std::string(), propertyName, static_cast<float>(number));
    OnSoundRequested(args);
}

void Sprite::OnRegister()
{
    RegisterWithManager();
}

void Sprite::RegisterWithManager()
{
    GetManager()->Add(this);
}

void Sprite::OnUnregister()
{
    Wake();
}

void Sprite::Rest()
{
    if (SpriteManager* manager = GetManager(); manager && manager->RestSprite(this))
        m_resting = true;
}

void Sprite::WakeInRegistry()
{
    m_resting = false;
    if (SpriteManager* manager = GetManager())
        manager->WakeSprite(this);
}

void Sprite::Trace()
{
    ManagedObject::Trace();
    GC::TraceMember(m_removing);
    GC::TraceMember(m_removed);
    GC::TraceMember(m_moved);
    GC::TraceMember(m_offsetChanged);
    GC::TraceMember(m_destinationChanged);
    GC::TraceMember(m_propertyChanged);
    GC::TraceMember(m_soundRequested);
    GC::AddRoot(m_space);
    GC::AddRoot(m_targetSpace);
    GC::AddRoot(m_destinationSpace);
    GC::AddRoot(m_listing);
}

std::int32_t DirectionFromAngle(float angle)
{
    float degrees = static_cast<float>(static_cast<double>(angle) * static_cast<double>(57.29578f));
    while (degrees > 180.001f)
        degrees -= 360.0f;
    while (degrees < -180.001f)
        degrees += 360.0f;
    if (degrees < -157.5f || degrees >= 157.5f)
        return 0;
    if (degrees < -112.5f)
        return 4;
    if (degrees < -67.5f)
        return 2;
    if (degrees < -22.5f)
        return 7;
    if (degrees < 22.5f)
        return 1;
    if (degrees < 67.5f)
        return 5;
    if (degrees < 112.5f)
        return 3;
    return 6;
}

TileStep DirectionToStep(float angle)
{
    static constexpr TileStep kSteps[8] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                                           {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    return kSteps[DirectionFromAngle(angle)];
}

} // namespace Corvanth
