/*
 * Keeps a sprite or a place of a space behind weak references and answers space, tile and point
 * queries from it. Each query asks IsSprite first: if it holds, the answer is read from the sprite
 * at that moment, otherwise from the stored fields, provided the space still lives. A target can
 * therefore stop targeting between two calls, and the tile and point getters throw once it has.
 * FindRoute hands a target that still holds to a Pathfinder made for that one call.
 */
#include "ActionTarget.h"

#include "Pathfinder.h"
#include "SpriteSpace.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"

#include <stdexcept>

namespace Corvanth
{

namespace
{

// Of the accepted tiles only the target tile itself, at distance 0, ends the search at once; one
// at 1 or 2 is kept as the best so far while the search goes on.
constexpr float kStopDistanceSquared = 0.0f;
// The eight neighbouring tiles of one level.
constexpr float kAcceptDistanceSquared = 2.0f;

WeakReference* WeakOf(GCObject* object)
{
    return object != nullptr ? GC::GetWeakReference(object) : nullptr;
}

// A plain runtime error, not the engine's RuntimeException: no last error text is recorded.
[[noreturn]] void ThrowNotTargeting()
{
    throw std::runtime_error("GetTargetTile() called while IsTargeting() is false.");
}

// The casts drop the fraction instead of rounding down: 2.7 gives 2, and -0.5 gives 0, not -1.
TilePosition Truncated(const Vector3f& point)
{
    return {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y),
            static_cast<std::int32_t>(point.z)};
}

} // namespace

ActionTarget::ActionTarget(Sprite* sprite) : m_sprite(WeakOf(sprite)), m_spriteObject(sprite) {}

ActionTarget::ActionTarget(const Vector3f& point, SpriteLocation* space)
    : m_space(WeakOf(space)), m_spaceObject(space)
{
    if (space == nullptr)
        return;
    m_point = point;
    m_tile = Truncated(point);
    m_secondaryTile = m_tile;
}

ActionTarget::ActionTarget(const TilePosition& tile, const TilePosition& secondaryTile, SpriteLocation* space)
    : m_space(WeakOf(space)), m_spaceObject(space)
{
    if (space == nullptr)
        return;
    m_tile = tile;
    m_secondaryTile = secondaryTile;
    // A float holds whole numbers exactly up to 16777216; beyond that, neighbouring tiles can
    // share one point.
    m_point = {static_cast<float>(tile.x), static_cast<float>(tile.y), static_cast<float>(tile.z)};
}

ActionTarget::ActionTarget(const TilePosition& tile, SpriteLocation* space) : ActionTarget(tile, tile, space)
{
}

void ActionTarget::Clear()
{
    ClearReferences();
    m_tile = {};
    m_secondaryTile = {};
    m_point = {};
}

// The tiles and the point keep their old values, but the getters no longer return them, since they
// read them only behind a live space.
void ActionTarget::ClearReferences()
{
    m_sprite = nullptr;
    m_spriteObject = nullptr;
    m_space = nullptr;
    m_spaceObject = nullptr;
}

void ActionTarget::CopyFrom(const ActionTarget& other)
{
    m_sprite = other.m_sprite;
    m_spriteObject = other.m_spriteObject;
    m_tile = other.m_tile;
    m_secondaryTile = other.m_secondaryTile;
    m_point = other.m_point;
    m_space = other.m_space;
    m_spaceObject = other.m_spaceObject;
}

// A sprite target stores no space, so once its sprite is no longer initialized it targets nothing,
// although GetSprite still returns the sprite.
bool ActionTarget::IsSprite() const
{
    Sprite* sprite = GetLiveSprite();
    return sprite != nullptr && sprite->IsInitialized();
}

Sprite* ActionTarget::GetSprite() const
{
    return GetLiveSprite();
}

SpriteLocation* ActionTarget::GetSpace() const
{
    if (IsSprite())
        return GetLiveSprite()->GetSpace();
    return GetLiveSpace();
}

TilePosition ActionTarget::GetTargetTile() const
{
    if (IsSprite())
        return GetLiveSprite()->GetCurrentTile();
    // Reached only when IsSprite is false, so GetSpace answers here with the place's own space.
    if (GetSpace() == nullptr)
        ThrowNotTargeting();
    return m_tile;
}

TilePosition ActionTarget::GetSecondaryTile() const
{
    if (IsSprite())
        return GetLiveSprite()->GetCurrentTile();
    if (GetSpace() == nullptr)
        ThrowNotTargeting();
    return m_secondaryTile;
}

Vector3f ActionTarget::GetTargetPoint() const
{
    if (IsSprite())
    {
        Sprite* sprite = GetLiveSprite();
        const TilePosition& tile = sprite->GetCurrentTile();
        const Vector3f offset = sprite->GetGroundOffset();
        // Added in double, stored as float.
        return {static_cast<float>(static_cast<double>(tile.x) + offset.x),
                static_cast<float>(static_cast<double>(tile.y) + offset.y),
                static_cast<float>(static_cast<double>(tile.z) + offset.z)};
    }
    if (GetSpace() == nullptr)
        ThrowNotTargeting();
    return m_point;
}

// A target that no longer targets is not even equal to itself. Points are compared exactly: (2.5,
// 3, 0) and (2.7, 3, 0) differ although both truncate to tile (2, 3, 0).
bool ActionTarget::Equals(const ActionTarget* other) const
{
    if (other == nullptr || !IsTargeting() || !other->IsTargeting())
        return false;
    const bool sprite = IsSprite();
    if (sprite != other->IsSprite())
        return false;
    if (sprite)
        return GetLiveSprite() == other->GetLiveSprite();
    return GetSpace() == other->GetSpace() && m_tile == other->m_tile &&
           m_secondaryTile == other->m_secondaryTile && m_point == other->m_point;
}

bool ActionTarget::FindRoute(const ActionTarget* target, Sprite* mover)
{
    // Tested before the mover, so a null mover throws only with a target that still holds; it also
    // keeps GetTargetTile below from throwing.
    if (target == nullptr || !target->IsTargeting())
        return false;
    if (mover == nullptr)
        ThrowNullPointerException("##variable");
    // A space of another kind becomes null here, and the search then answers false, as it does for
    // a space the mover is not in.
    auto* space = dynamic_cast<SpriteSpace*>(target->GetSpace());
    Pathfinder pathfinder(mover);
    return pathfinder.HasRoute(target->GetTargetTile(), space, kStopDistanceSquared, kAcceptDistanceSquared,
                               static_cast<std::uint32_t>(target->GetRouteNodeLimit()));
}

// Only the weak references are reported. The typed pointers beside them keep nothing alive, which
// is why they are used only through GetLiveSprite and GetLiveSpace.
void ActionTarget::Trace()
{
    GC::AddRoot(m_sprite);
    GC::AddRoot(m_space);
}

// The node limit is not among the copied fields, so a copy of a plain target searches with 125
// nodes, not 1000.
RouteTarget::RouteTarget(const ActionTarget* other)
{
    if (other != nullptr)
        CopyFrom(*other);
}

} // namespace Corvanth
