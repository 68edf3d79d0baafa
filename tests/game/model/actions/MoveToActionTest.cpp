/*
 * Drives walking orders frame by frame and checks when they end and with which result. An order
 * looks at its target when it starts and again as steps end, sets the next tile, and leaves it to
 * Animate to carry the creature there. It succeeds within range, fails without a route or when the
 * creature is placed elsewhere, and ends cancelled once the step after a Stop is complete. Tests
 * with obstacles draw the map before they place the creature, and the walls decide the expected
 * tiles.
 */
#include "game/model/actions/MoveToAction.h"

#include "core/Exceptions.h"
#include "game/model/actions/ActionPlan.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/support/OrderTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionPlan;
using Model::ActionResult;
using Model::Creature;
using Model::MoveToAction;

// Leaves all five flags off; tests that need one build the order themselves. Below, the second
// flag turns on the short search and the fourth the approach that stops as close as it can get.
MoveToAction* Walk(ActionTarget* target, float range = 0.0f)
{
    return GC::New<MoveToAction>(target, range, false, false, false, false, false);
}

class MoveToActionTest : public OrderTest
{
};

TEST_F(MoveToActionTest, RangeCountsSquaredTileDistances)
{
    struct Case
    {
        TilePosition target;
        float range;
        bool atOnce;
    };
    // The range is squared as well and its edge counts as inside: two tiles away gives 4, which is
    // more than 2.25 but not more than 2.0 squared.
    const Case cases[] = {
        {{6, 6, 0}, 1.5f, true},  // diagonal: 2 <= 2.25
        {{7, 5, 0}, 1.5f, false}, // two steps: 4
        {{7, 5, 0}, 2.0f, true},
        {{5, 5, 0}, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        Creature* actor = PlaceOnGrid({5, 5, 0});
        MoveToAction* action = StartWatched(actor, Walk(GC::New<RouteTarget>(c.target, m_grid), c.range));
        EXPECT_EQ(action->IsFinished(), c.atOnce) << c.target.x << "," << c.target.y;
        // An order that is done at its start must not have begun a step.
        EXPECT_EQ(actor->IsMoving(), !c.atOnce);
    }
}

TEST_F(MoveToActionTest, WalksTheRouteStepByStepToTheTarget)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    MoveToAction* action = StartWatched(actor, Walk(GC::New<RouteTarget>(TilePosition{9, 5, 0}, m_grid)));
    // The first step is set during the start, before a frame has passed.
    EXPECT_EQ(actor->GetNextTile(), (TilePosition{6, 5, 0}));
    RunUntilFinished(actor, action);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{9, 5, 0}));
    EXPECT_TRUE(actor->IsStanding());
}

TEST_F(MoveToActionTest, StartedMidStepItWaitsForTheStep)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    // Begins a step without any order, so the walk below starts while the creature is between two
    // tiles.
    actor->SetNextTile({5, 6, 0});
    MoveToAction* action = StartWatched(actor, Walk(GC::New<RouteTarget>(TilePosition{9, 6, 0}, m_grid)));
    EXPECT_EQ(actor->GetNextTile(), (TilePosition{5, 6, 0}));
    // A straight step takes 1.0 of animation time here, so this frame ends halfway and the next
    // one completes the step.
    actor->Animate(0.5f);
    EXPECT_EQ(actor->GetNextTile(), (TilePosition{5, 6, 0}));
    actor->Animate(0.5f);
    // The first step of its own starts from where the step ended.
    EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{5, 6, 0}));
    EXPECT_EQ(actor->GetNextTile(), (TilePosition{6, 6, 0}));
    RunUntilFinished(actor, action);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
}

TEST_F(MoveToActionTest, StopLetsTheStepFinishThenCancels)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    MoveToAction* action = StartWatched(actor, Walk(GC::New<RouteTarget>(TilePosition{12, 5, 0}, m_grid)));
    actor->Animate(0.5f);
    action->Stop();
    EXPECT_FALSE(action->IsFinished());
    // Together with the 0.5 before, 1.25 has passed, more than the 1.0 a step takes. The surplus
    // must not carry the creature past the tile where its step ends.
    actor->Animate(0.75f);
    EXPECT_EQ(m_log->Last(), ActionResult::Cancelled);
    EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{6, 5, 0}));
    EXPECT_TRUE(actor->IsStanding());
}

TEST_F(MoveToActionTest, FailsForUnreachableOrLostTargets)
{
    // A second space with a map of its own: the same coordinates there cannot be reached from
    // m_grid.
    auto* elsewhere = GC::New<GridSpace>(GC::New<GridTileMap>());
    Creature* actor = PlaceOnGrid({5, 5, 0});
    // Another space fails at the first evaluation.
    StartWatched(actor, Walk(GC::New<RouteTarget>(TilePosition{9, 5, 0}, elsewhere)));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    EXPECT_TRUE(actor->IsStanding());
    // So does a target that targets nothing.
    StartWatched(actor, Walk(GC::New<RouteTarget>()));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);

    // A step abandoned because the server placed the creature elsewhere fails the walk.
    MoveToAction* action = StartWatched(actor, Walk(GC::New<RouteTarget>(TilePosition{12, 5, 0}, m_grid)));
    actor->Animate(0.5f);
    actor->PlaceAt(m_grid, {20, 20, 0});
    EXPECT_TRUE(action->IsFinished());
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    // The actor is checked even on an order that has already finished.
    EXPECT_THROW(action->Start(nullptr), NullPointerException);
}

TEST_F(MoveToActionTest, APlacementOntoTheNextTileEndsTheStepAndFreesTheQueue)
{
    // The server puts the creature onto the very tile it is stepping to (a jump, a map change):
    // the walk fails at once and the moves queued after it run.
    for (const bool forced : {true, false})
    {
        Creature* actor = PlaceOnGrid({5, 5, 0});
        MoveToAction* first = Walk(GC::New<RouteTarget>(TilePosition{12, 5, 0}, m_grid));
        MoveToAction* second = Walk(GC::New<RouteTarget>(TilePosition{5, 9, 0}, m_grid));
        m_log->Watch(first);
        m_log->Watch(second);
        actor->QueueAction(first);
        actor->Animate(0.5f);
        // Read before the placement, because this is the very tile the creature is put onto.
        const TilePosition next = actor->GetNextTile();
        ASSERT_TRUE(actor->IsMoving());
        // The step has to be under way, or the check below for a progress of 0 would prove
        // nothing.
        ASSERT_GT(actor->GetStepProgress(), 0.0f);
        // Both ways end on the same tile, but PlaceAt keeps the creature in the grid, while MoveTo
        // with a null space takes it out.
        if (forced)
            actor->PlaceAt(m_grid, next);
        else
            actor->MoveTo(next, nullptr, MoveMode::Place, false); // leaves the space
        EXPECT_TRUE(first->IsFinished()) << forced;
        EXPECT_EQ(m_log->Last(), ActionResult::Failed);
        EXPECT_EQ(actor->GetStepProgress(), 0.0f);
        // Outside the grid the second walk has no route to its target, so this round ends here.
        if (!forced)
            continue;
        // The second walk can get its turn only if the failed one no longer holds the queue.
        actor->QueueAction(second);
        RunUntilFinished(actor, second);
        EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
        EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{5, 9, 0}));
    }
}

TEST_F(MoveToActionTest, ShortSearchCapsTheNodeLimit)
{
    // The way round the wall expands more than 20 nodes but fewer than 125.
    Draw(std::vector<std::string>(10, "......#....."));
    for (const bool shortSearch : {false, true})
    {
        // The wall at x 6 covers y 0 to 9, so a target just three tiles away needs a long detour.
        Creature* actor = PlaceOnGrid({5, 1, 0});
        auto* action = GC::New<MoveToAction>(GC::New<RouteTarget>(TilePosition{8, 1, 0}, m_grid), 0.0f, false,
                                             shortSearch, false, false, false);
        StartWatched(actor, action);
        // With the cap the search gives up and the order ends during its start; without it the
        // same route is found.
        EXPECT_EQ(action->IsFinished(), shortSearch);
        if (shortSearch)
            EXPECT_EQ(m_log->Last(), ActionResult::Failed);
        else
            EXPECT_TRUE(actor->IsMoving());
        // Takes the actor off the grid before the next round places its own on the same tile.
        actor->PlaceAt(nullptr, {});
    }
}

TEST_F(MoveToActionTest, WalkStraightMakesAnUnreachableTileTheNextTile)
{
    // The target lies inside a closed box.
    Draw({"..........", "......###.", "......#.#.", "......###."});
    Creature* actor = PlaceOnGrid({1, 2, 0});
    const TilePosition inside{7, 2, 0};
    // A plain walk is tried first to show that the box, with walls at x 6 and x 8 beside the
    // target, really has no way in.
    StartWatched(actor, Walk(GC::New<RouteTarget>(inside, m_grid)));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);

    auto* straight = Model::CreateMoveToAction(inside, m_grid, true, false, false);
    StartWatched(actor, straight);
    // The search is bypassed: the target itself becomes the next tile, six columns away and behind
    // a wall, and the creature covers the distance in a single step.
    EXPECT_EQ(actor->GetNextTile(), inside);
    RunUntilFinished(actor, straight);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_EQ(actor->GetCurrentTile(), inside);
}

TEST_F(MoveToActionTest, ApproachOnlyGetsAsCloseAsTheSearchCan)
{
    Draw({"..........", "......###.", "......#.#.", "......###."});
    Creature* actor = PlaceOnGrid({1, 2, 0});
    auto* action = GC::New<MoveToAction>(GC::New<RouteTarget>(TilePosition{7, 2, 0}, m_grid), 0.0f, false,
                                         false, false, true, false);
    StartWatched(actor, action);
    RunUntilFinished(actor, action);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    // The wall begins at x 6, so coming from x 1 the actor ends at x 5, two tiles short of the
    // target, and that still counts as success.
    EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{5, 2, 0}));
}

TEST_F(MoveToActionTest, FollowsATargetSpriteThatWalksAway)
{
    Creature* actor = PlaceOnGrid({2, 2, 0});
    Creature* quarry = PlaceOnGrid({6, 2, 0});
    auto* action =
        GC::New<MoveToAction>(GC::New<RouteTarget>(quarry), 1.5f, false, false, false, false, false);
    StartWatched(actor, action);
    // Moves the quarry after the first route was made toward {6, 2}. Ending next to {6, 9} shows
    // that the order goes by the sprite's present tile.
    quarry->PlaceAt(m_grid, {6, 9, 0});
    RunUntilFinished(actor, action);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    const TilePosition at = actor->GetCurrentTile();
    // A range of 1.5 allows a squared distance up to 2.25, so in whole tiles 2, a diagonal
    // neighbour, is the furthest.
    EXPECT_LE((at.x - 6) * (at.x - 6) + (at.y - 9) * (at.y - 9), 2);
}

TEST_F(MoveToActionTest, PlanNextToItsTargetOnlyFacesIt)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* neighbour = PlaceOnGrid({5, 4, 0});
    actor->SetFacing(0.0f);
    auto* plan = StartWatched(actor, GC::New<ActionPlan>(GC::New<RouteTarget>(neighbour), false));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_TRUE(actor->IsStanding());
    // The neighbour is one tile up in y and level in x, so the angle is that of the offset (0,
    // -1).
    EXPECT_FLOAT_EQ(actor->GetFacing(), std::atan2(-1.0f, 0.0f));
    EXPECT_TRUE(plan->IsFinished());

    // Walking, the plan can be stopped; it then ends cancelled after the step.
    auto* far = GC::New<ActionPlan>(GC::New<RouteTarget>(TilePosition{12, 5, 0}, m_grid), false);
    StartWatched(actor, far);
    EXPECT_TRUE(far->IsInterruptible());
    // No frame has passed yet, but the start has already begun the first step, so the creature
    // still arrives at {6, 5}.
    far->Stop();
    RunUntilFinished(actor, far);
    EXPECT_EQ(m_log->Last(), ActionResult::Cancelled);
    EXPECT_EQ(actor->GetCurrentTile(), (TilePosition{6, 5, 0}));
}

} // namespace
} // namespace Corvanth::Testing
