/*
 * Walks an actor to a target one tile at a time. The base calls Step when the actor is ready for
 * another tile; Step takes the front of the stored route, and fills the route through ComputeRoute
 * when it is empty. ComputeRoute tries the target's primary tile, then a straight walk or the
 * secondary tile, depending on the flags. The route outlives each call, so consecutive steps share
 * one search.
 */
#include "MoveToAction.h"

#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "world/map/TileMap.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/Pathfinder.h"
#include "world/spaces/SpriteSpace.h"

#include <algorithm>

namespace Corvanth::Model
{

namespace
{

constexpr float kStopDistanceSquared = 0.0f;
// The eight neighbouring tiles of one level.
constexpr float kNeighbourDistanceSquared = 2.0f;

} // namespace

// The range is squared once so it compares directly with squared tile distances: 1.5 becomes 2.25,
// which admits a diagonal neighbour at 2, while 0 demands the tile itself.
MoveToAction::MoveToAction(ActionTarget* target, float range, bool walkStraightIfNoRoute, bool shortSearch,
                           bool untilLineOfSight, bool approachOnly, bool blockingCheck)
    : TargetedActionBase(target), m_rangeSquared(range * range), m_shortSearch(shortSearch),
      m_walkStraightIfNoRoute(walkStraightIfNoRoute), m_approachOnly(approachOnly),
      m_blockingCheck(blockingCheck), m_untilLineOfSight(untilLineOfSight)
{
}

bool MoveToAction::IsAtTarget()
{
    if (!GetTarget()->IsTargeting())
        return false;
    return static_cast<float>(DistanceSquaredTo(false)) <= m_rangeSquared ||
           static_cast<float>(DistanceSquaredTo(true)) <= m_rangeSquared;
}

bool MoveToAction::SearchToward(const TilePosition& goal, bool secondary)
{
    ActionTarget* target = GetTarget();
    std::int32_t nodeLimit = target->GetRouteNodeLimit();
    // The short search can only lower the target's own limit: 100 becomes 20, but 5 stays 5.
    if (m_shortSearch)
        nodeLimit = std::min(nodeLimit, kShortSearchNodeLimit);
    // For an actor 3 tiles across and 4 down from the goal, approachOnly accepts up to 9 + 16 =
    // 25; otherwise only the goal and its neighbours will do.
    const float accept =
        m_approachOnly ? static_cast<float>(DistanceSquaredTo(secondary)) : kNeighbourDistanceSquared;
    auto* space = dynamic_cast<SpriteSpace*>(target->GetSpace());
    Pathfinder pathfinder(GetActor());
    // The limit is raised to at least 0 before the cast, as -1 would turn into 4294967295 nodes.
    return pathfinder.GetRoute(goal, space, m_route, kStopDistanceSquared, accept, !m_untilLineOfSight,
                               static_cast<std::uint32_t>(std::max(nodeLimit, 0)), m_blockingCheck);
}

bool MoveToAction::ComputeRoute()
{
    // Cleared before the checks, so a failed plan never leaves old tiles to walk.
    m_route.clear();
    ActionTarget* target = GetTarget();
    if (!target->IsTargeting() || GetActor()->GetSpace() != target->GetSpace())
        return false;
    const TilePosition primary = target->GetTargetTile();
    if (SearchToward(primary, false))
    {
        m_routedToSecondary = false;
        return true;
    }
    // Comes before the secondary tile, so with this flag set the secondary tile is never searched.
    // The route is the goal alone, however far away it is.
    if (m_walkStraightIfNoRoute)
    {
        m_route.assign(1, primary);
        return true;
    }
    const TilePosition secondary = target->GetSecondaryTile();
    if (secondary == primary || m_untilLineOfSight)
        return false;
    if (!SearchToward(secondary, true))
        return false;
    m_routedToSecondary = true;
    return true;
}

void MoveToAction::Step()
{
    Creature* actor = GetActor();
    // A fresh route is searched at most once per evaluation: a route that holds only the tile
    // the actor already heads for is used up at the goal.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (m_route.empty())
        {
            if (!ComputeRoute())
            {
                Fail();
                return;
            }
            // A search that succeeds without giving any tile leaves nothing to walk and counts as
            // arrival.
            if (m_route.empty())
            {
                Finish(true);
                return;
            }
        }
        while (!m_route.empty() && m_route.front() == actor->GetNextTile())
            m_route.pop_front();
        SpriteLocation* space = actor->GetSpace();
        if (m_untilLineOfSight && space != nullptr && space->GetTileMap() != nullptr)
        {
            ActionTarget* target = GetTarget();
            // Checked again because a route left from an earlier step skips ComputeRoute, and the
            // target may have stopped targeting since then.
            if (!target->IsTargeting())
            {
                Fail();
                return;
            }
            if (space->GetTileMap()->IsLineClear(actor->GetCurrentTile(), target->GetTargetTile()))
            {
                Finish(true);
                return;
            }
        }
        if (!m_route.empty())
        {
            // Only one tile is handed over; the rest waits in the route for the next evaluation.
            actor->SetNextTile(m_route.front());
            m_route.pop_front();
            return;
        }
    }
    // Reached when both passes end with an empty route. If the actor heads for A and the route is
    // just A, the first pass drops it, the second searches, gets A again and drops it too, and the
    // action succeeds.
    Finish(true);
}

MoveToAction* CreateMoveToAction(const TilePosition& tile, SpriteLocation* space, bool walkStraightIfNoRoute,
                                 bool shortSearch, bool blockingCheck)
{
    return GC::New<MoveToAction>(GC::New<RouteTarget>(tile, space), 0.0f, walkStraightIfNoRoute, shortSearch,
                                 false, false, blockingCheck);
}

MoveToAction* CreateMoveToAction(Sprite* sprite, bool walkStraightIfNoRoute, bool shortSearch,
                                 bool untilLineOfSight, bool blockingCheck)
{
    return GC::New<MoveToAction>(GC::New<RouteTarget>(sprite), 0.0f, walkStraightIfNoRoute, shortSearch,
                                 untilLineOfSight, false, blockingCheck);
}

MoveToAction* CreateMoveToAction(ActionTarget* target, bool walkStraightIfNoRoute, bool shortSearch,
                                 bool untilLineOfSight, bool blockingCheck)
{
    return GC::New<MoveToAction>(GC::New<RouteTarget>(target), 0.0f, walkStraightIfNoRoute, shortSearch,
                                 untilLineOfSight, false, blockingCheck);
}

} // namespace Corvanth::Model
