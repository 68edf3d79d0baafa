#pragma once
// What an action is aimed at: a sprite, followed wherever it moves, or a place of a space (a
// primary tile, a secondary tile and an exact point). Movement, attacks, spells and the context
// menu take their target in this form; the game view builds them from clicks. Both references are
// weak, so a target never keeps its sprite or space alive. Collectable; main thread only.

#include "TilePosition.h"
#include "core/GCObject.h"
#include "core/Vector3f.h"
#include "core/WeakReference.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class Sprite;
class SpriteLocation;

class ActionTarget : public virtual GCObject
{
public:
    // Route searches toward a target that is not a RouteTarget expand this many nodes at most.
    static constexpr std::int32_t kDefaultRouteNodeLimit = 1000;

    // An empty target: targets nothing.
    ActionTarget() = default;
    // A sprite target; a null sprite gives an empty target.
    explicit ActionTarget(Sprite* sprite);
    // A place at the point; both tiles are the point truncated toward zero. Without a space the
    // point is (0, 0, 0).
    ActionTarget(const Vector3f& point, SpriteLocation* space);
    // A place at the tiles; the point is the primary tile. Without a space both tiles are
    // (0, 0, 0).
    ActionTarget(const TilePosition& tile, const TilePosition& secondaryTile, SpriteLocation* space);
    ActionTarget(const TilePosition& tile, SpriteLocation* space);

    // Every field zero, both references empty.
    void Clear();
    // Only the two references emptied.
    void ClearReferences();

    // A live sprite still bound to a sprite manager.
    bool IsSprite() const;
    // The sprite while it lives, bound or not.
    Sprite* GetSprite() const;
    // A sprite target's current space, else the place's space while it lives.
    SpriteLocation* GetSpace() const;
    bool IsTargeting() const { return IsSprite() || GetSpace() != nullptr; }
    // A sprite target answers the sprite's current tile for both tiles, and that tile plus the
    // sprite's ground offset for the point. On a target that is not targeting each throws
    // std::runtime_error "GetTargetTile() called while IsTargeting() is false.".
    TilePosition GetTargetTile() const;
    TilePosition GetSecondaryTile() const;
    Vector3f GetTargetPoint() const;

    // Two sprite targets of one sprite, or two places of one space with exactly equal tiles and
    // points; false for null or a side that is not targeting.
    bool Equals(const ActionTarget* other) const;

    // The nodes a route search toward this target may expand.
    virtual std::int32_t GetRouteNodeLimit() const { return kDefaultRouteNodeLimit; }

    // Whether the mover can walk next to the target (squared distance 2, on the target's level)
    // within the target's node limit; false for a null target or one that is not targeting. A
    // null mover throws the argument-null error.
    static bool FindRoute(const ActionTarget* target, Sprite* mover);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ActionTarget"; }
    std::size_t GetSize() const override { return sizeof(ActionTarget); }

protected:
    ~ActionTarget() override = default;

    void CopyFrom(const ActionTarget& other);

private:
    // The sprite behind the reference whether or not it is still bound.
    Sprite* GetLiveSprite() const
    {
        return m_sprite != nullptr && m_sprite->Get() != nullptr ? m_spriteObject : nullptr;
    }
    SpriteLocation* GetLiveSpace() const
    {
        return m_space != nullptr && m_space->Get() != nullptr ? m_spaceObject : nullptr;
    }

    // Each object is used only while its weak reference still names it; keeping the typed
    // pointers saves a cast on every query.
    WeakReference* m_sprite = nullptr;
    Sprite* m_spriteObject = nullptr;
    TilePosition m_tile;
    TilePosition m_secondaryTile;
    Vector3f m_point;
    WeakReference* m_space = nullptr;
    SpriteLocation* m_spaceObject = nullptr;
};

// The target of walking: route searches toward it expand at most 125 nodes.
class RouteTarget : public ActionTarget
{
public:
    static constexpr std::int32_t kRouteNodeLimit = 125;

    RouteTarget() = default;
    explicit RouteTarget(Sprite* sprite) : ActionTarget(sprite) {}
    RouteTarget(const TilePosition& tile, SpriteLocation* space) : ActionTarget(tile, space) {}
    // A copy of every field of the other target; an empty target for null.
    explicit RouteTarget(const ActionTarget* other);

    std::int32_t GetRouteNodeLimit() const override { return m_routeNodeLimit; }

    std::string_view GetTypeName() const override { return "Corvanth.RouteTarget"; }
    std::size_t GetSize() const override { return sizeof(RouteTarget); }

protected:
    ~RouteTarget() override = default;

private:
    std::int32_t m_routeNodeLimit = kRouteNodeLimit;
};

} // namespace Corvanth
