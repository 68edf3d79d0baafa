#pragma once
// Walks the actor along routes of the world's route search until it is within range of its
// target. It plans again only when a route is used up, so a target sprite that moves away is
// followed: each evaluation reads the sprite's tile. The standard approach of the orders (walk
// within 1.5 tiles, then face the target) is ActionPlan; click-to-move and the server's movement
// updates end here. Collectable; main thread only.

#include "game/model/actions/TargetedActionBase.h"
#include "world/spaces/TilePosition.h"

#include <list>

namespace Corvanth
{
class Sprite;
class SpriteLocation;
} // namespace Corvanth

namespace Corvanth::Model
{

class MoveToAction : public TargetedActionBase
{
public:
    // With shortSearch the search expands at most this many nodes.
    static constexpr std::int32_t kShortSearchNodeLimit = 20;

    // walkStraightIfNoRoute: an unreachable target tile becomes the next tile directly.
    // approachOnly: any tile no farther from the target than the actor is now will do.
    // blockingCheck: handed to the route search, where it lets sprites not block.
    // untilLineOfSight: done once a clear straight line joins the actor and the target.
    MoveToAction(ActionTarget* target, float range, bool walkStraightIfNoRoute, bool shortSearch,
                 bool untilLineOfSight, bool approachOnly, bool blockingCheck);

    // Within range of the primary or the secondary tile; false when the target targets nothing.
    bool IsAtTarget() override;
    void Step() override;

    // Plans from where the actor stands; false when there is nothing to walk.
    bool ComputeRoute();

    const std::list<TilePosition>& GetRoute() const { return m_route; }
    bool IsRoutedToSecondary() const { return m_routedToSecondary; }
    float GetRangeSquared() const { return m_rangeSquared; }

    std::string_view GetTypeName() const override { return "Corvanth.MoveToAction"; }
    std::size_t GetSize() const override { return sizeof(MoveToAction); }

protected:
    ~MoveToAction() override = default;

private:
    bool SearchToward(const TilePosition& goal, bool secondary);

    float m_rangeSquared;
    std::list<TilePosition> m_route;
    bool m_shortSearch;
    bool m_walkStraightIfNoRoute;
    bool m_approachOnly;
    bool m_blockingCheck;
    bool m_untilLineOfSight;
    bool m_routedToSecondary = false;
};

// Range 0, not until line of sight, not approach only: toward a tile of a space, a sprite, or a
// copy of another target.
MoveToAction* CreateMoveToAction(const TilePosition& tile, SpriteLocation* space, bool walkStraightIfNoRoute,
                                 bool shortSearch, bool blockingCheck);
MoveToAction* CreateMoveToAction(Sprite* sprite, bool walkStraightIfNoRoute, bool shortSearch,
                                 bool untilLineOfSight, bool blockingCheck);
MoveToAction* CreateMoveToAction(ActionTarget* target, bool walkStraightIfNoRoute, bool shortSearch,
                                 bool untilLineOfSight, bool blockingCheck);

} // namespace Corvanth::Model
