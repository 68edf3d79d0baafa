#pragma once
// The abstract base of everything that stands in a world: it lies in a space at a tile, moves by
// three tiles (current, target, destination), fades in and out, may expire, carries named display
// properties and announces its life through events. Its SpriteManager refreshes it once per frame
// and removes it. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/Vector3f.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/SpritePropertyKey.h"
#include "WorldObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class SoundEventArgs;
class SpriteListing;
class SpriteLocation;

class PropertyChangedEventArgs : public EventArgs
{
public:
    PropertyChangedEventArgs(std::string_view name, bool isText);
    PropertyChangedEventArgs(const SpritePropertyKey& key, bool isText);

    const std::string& GetName() const { return *m_name; }
    // True for a text property, false for an integer property.
    bool IsText() const { return m_isText; }

private:
    // The interned name: announcing a change copies no text.
    const std::string* m_name;
    bool m_isText;
};

// How SetPosition and MoveTo treat a position.
enum class MoveMode : std::uint8_t
{
    Place = 0,       // place at once
    Target = 1,      // set the target (and the destination)
    Destination = 2, // set the destination only
};

// Which of the three tiles of a sprite.
enum class SpriteTile : std::uint8_t
{
    Current = 0,
    Target = 1,
    Destination = 2,
};

enum class RemovalState : std::uint8_t
{
    Active = 0,
    Pending = 1,   // waits for the crowd limit, keeps its look
    FadingOut = 2, // fades to 0 at 0.2 per second, then leaves
};

class Sprite : public WorldObject
{
public:
    // A sprite with this flag leaves once its expiry timer reaches kExpirySeconds.
    static constexpr std::uint32_t kExpiringFlag = 8;
    static constexpr float kExpirySeconds = 30.0f;
    static constexpr std::uint32_t kUnsetRemovalOrdinal = 0x1234BABE;

    // The class's own name ("AnimatedSprite", "Object", "Creature", ...).
    std::string_view GetTypeName() const override = 0;
    // Fading and expiry; nothing while unbound.
    virtual void Refresh(float timeStep);
    virtual float GetTargetOpacity() const { return 1.0f; }
    // Whether views draw the sprite with its current opacity.
    virtual bool HasFade() const { return false; }
    virtual void GetScale(float& horizontal, float& vertical) const;
    virtual bool IsBlocking() const { return false; }
    // (0, 0, ground height of the current tile) when bound in a space with a tile map.
    virtual Vector3f GetGroundOffset();
    // The overridable entry for moves; calls SetPosition.
    virtual void MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force);
    virtual void OnSpaceChanged(SpriteLocation* oldSpace, SpriteLocation* newSpace);
    virtual void OnTileChanged(const TilePosition& oldTile, const TilePosition& newTile, bool force);
    virtual void OnRemoving(EventArgs& args);
    virtual void OnRemoved(EventArgs& args);
    virtual void OnMoved(EventArgs& args);
    virtual void OnOffsetChanged(EventArgs& args);
    virtual void OnDestinationChanged(EventArgs& args);
    virtual void OnPropertyChanged(PropertyChangedEventArgs& args);
    virtual void OnSoundRequested(SoundEventArgs& args);
    virtual bool IsProjectile() const { return false; }
    // The placement core: sets the destination (modes 1 and 2), the target (mode 1, or every
    // placement while the manager snaps to target) and the current tile and space.
    virtual void SetPosition(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force);

    void MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode = MoveMode::Place);
    // Keeps the listing in step with the current tile, space and ground offset. When the listing
    // refuses the sprite (its Update throws), the error passes on and GetListing, the placed tile
    // and the placed offset stay as they were: the sprite names the listing it is still in.
    void UpdatePlacement();

    // Position.
    const TilePosition& GetTile(SpriteTile which = SpriteTile::Current) const;
    const TilePosition& GetCurrentTile() const { return m_tile; }
    const TilePosition& GetTargetTile() const { return m_targetTile; }
    SpriteLocation* GetSpace() const { return m_space; }
    SpriteLocation* GetTargetSpace() const { return m_targetSpace; }
    SpriteLocation* GetDestinationSpace() const { return m_destinationSpace; }
    // The current tile plus the ground offset.
    Vector3f GetWorldPosition();
    SpriteListing* GetListing() const { return m_listing; }
    const TilePosition& GetPlacedTile() const { return m_placedTile; }
    const Vector3f& GetPlacedOffset() const { return m_placedOffset; }

    // The numeric id (the server's id of a creature or object); -1 when none.
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id);
    std::int32_t GetReserved() const { return m_reserved; }
    void SetReserved(std::int32_t value) { m_reserved = value; }

    // Removal: a bound sprite waits in state 1 for its manager's crowd limit, an unbound one fades
    // out at once.
    void MarkForRemoval();
    RemovalState GetRemovalState() const { return m_removalState; }
    bool IsRemovalPending() const { return m_removalState == RemovalState::Pending; }
    bool IsFadingOut() const { return m_removalState == RemovalState::FadingOut; }
    void SetFadingOut()
    {
        m_removalState = RemovalState::FadingOut;
        Wake();
    }
    void SetActive()
    {
        m_removalState = RemovalState::Active;
        Wake();
    }
    std::uint32_t GetRemovalOrdinal() const { return m_removalOrdinal; }

    // Fading.
    float GetOpacity() const { return m_opacity; }
    float GetDisplayOpacity() const { return HasFade() ? m_opacity : 1.0f; }
    // A fully transparent sprite does not start fading in during the next refresh.
    void HoldFadeIn()
    {
        m_holdFade = true;
        Wake();
    }
    bool IsHoldingFade() const { return m_holdFade; }

    // Flags and expiry.
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t mask)
    {
        m_flags |= mask;
        Wake();
    }
    bool HasFlags(std::uint32_t mask) const { return (m_flags & mask) != 0; }
    void ClearFlags(std::uint32_t mask) { m_flags &= ~mask; }
    void ResetExpiry() { m_expiryTimer = 0.0f; }
    float GetExpiryTimer() const { return m_expiryTimer; }

    // Properties: integers always announce a change, texts only when the text differs.
    void SetIntProperty(const std::string& name, std::int32_t value);
    std::int32_t GetIntProperty(const std::string& name) const;
    std::int32_t GetIntProperty(const std::string& name, std::int32_t defaultValue) const;
    bool HasIntProperty(const std::string& name) const;
    // The same by a kept key.
    void SetIntProperty(const SpritePropertyKey& key, std::int32_t value);
    std::int32_t GetIntProperty(const SpritePropertyKey& key, std::int32_t defaultValue = 0) const;
    void SetStringProperty(const std::string& name, const std::u16string& text);
    std::u16string GetStringProperty(const std::string& name) const;

    // Sound requests, passed to SoundRequested.
    void PlaySound(std::int32_t number, const std::string& soundName);
    void PlayPropertySound(std::int32_t number, const std::string& propertyName);

    Event<Sprite>& Removing() { return m_removing; }
    Event<Sprite>& Removed() { return m_removed; }
    Event<Sprite>& Moved() { return m_moved; }
    Event<Sprite>& OffsetChanged() { return m_offsetChanged; }
    Event<Sprite>& DestinationChanged() { return m_destinationChanged; }
    Event<Sprite, PropertyChangedEventArgs>& PropertyChanged() { return m_propertyChanged; }
    Event<Sprite, SoundEventArgs>& SoundRequested() { return m_soundRequested; }

    // Resting: a sprite whose next refresh would change nothing may be left out of its manager's
    // refreshes. Everything that changes what a refresh of the sprite does calls Wake first.
    bool IsResting() const { return m_resting; }
    void Wake()
    {
        if (m_resting)
            WakeInRegistry();
    }

    void Trace() override;

protected:
    Sprite() = default;
    ~Sprite() override = default;

    // Whether Sprite::Refresh would change nothing now: active, opaque at its target, not
    // expiring. Inline, so that overrides that call Sprite::Refresh at every frame can skip it.
    bool IsFadeSettled() const
    {
        return m_removalState == RemovalState::Active && !m_holdFade && (m_flags & kExpiringFlag) == 0 &&
               m_expiryTimer == 0.0f && m_opacity == GetTargetOpacity();
    }

    // From the sprite's own refresh only, once the next one would change nothing until Wake: its
    // manager skips it from then on. Nothing happens outside the manager's walk.
    void Rest();

private:
    friend class SpriteManager;

    // The manager took the sprite out of its listing.
    void ForgetListing() { m_listing = nullptr; }
    void WakeInRegistry();

protected:
    // Registers the sprite with its own manager.
    void OnRegister() override;
    void RegisterWithManager();
    // Wakes the sprite while its manager is still set; overrides call it.
    void OnUnregister() override;

private:
    // What every refresh reads comes first, in the cache line of the virtual table pointer.
    RemovalState m_removalState = RemovalState::Active;
    bool m_holdFade = false;
    bool m_resting = false;
    float m_opacity = 0.0f;
    std::uint32_t m_flags = 0;
    float m_expiryTimer = 0.0f;
    std::uint32_t m_removalOrdinal = kUnsetRemovalOrdinal;
    SpriteLocation* m_space = nullptr;
    TilePosition m_tile;
    TilePosition m_targetTile;
    std::int32_t m_id = -1;
    std::int32_t m_reserved = 0;
    SpriteLocation* m_targetSpace = nullptr;
    SpriteLocation* m_destinationSpace = nullptr;
    TilePosition m_destinationTile;
    SpriteListing* m_listing = nullptr;
    Vector3f m_placedOffset;
    TilePosition m_placedTile;
    Event<Sprite> m_removing;
    Event<Sprite> m_removed;
    Event<Sprite> m_moved;
    Event<Sprite> m_offsetChanged;
    Event<Sprite> m_destinationChanged;
    Event<Sprite, PropertyChangedEventArgs> m_propertyChanged;
    Event<Sprite, SoundEventArgs> m_soundRequested;
    // By the number of the name's key: a sprite has a few, so a plain search beats any map.
    std::vector<std::pair<std::uint32_t, std::int32_t>> m_intProperties;
    std::map<std::string, std::u16string> m_stringProperties;
};

// One of eight direction codes for an angle in radians (y grows to the south).
std::int32_t DirectionFromAngle(float angle);

struct TileStep
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    bool operator==(const TileStep&) const = default;
};

// The unit tile step of DirectionFromAngle's code.
TileStep DirectionToStep(float angle);

} // namespace Corvanth
