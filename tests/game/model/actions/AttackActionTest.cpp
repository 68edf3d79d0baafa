/*
 * Runs attack orders on a tile grid and checks both where the attacker ends up and which bytes
 * reach the recording manager. An attacker with a projectile weapon looks for a clear line and
 * sends on kChannelAttack, while one without walks up to its target and sends on
 * kChannelAttackCreature. The tests place their actors with the fixture's helpers, start or queue
 * an order, let frames pass, and then read the logged result and the packets. The packet list
 * grows within a test, so a later check either clears it first or expects the earlier packets too.
 */
#include "game/model/actions/AttackAction.h"

#include "game/model/actions/ActionQueue.h"
#include "game/model/support/OrderTestSupport.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionResult;
using Model::AttackAction;
using Model::Creature;
using Bytes = std::vector<std::uint8_t>;

// Stays squared so that the tests compare whole numbers: on one level 1 is a straight neighbour, 2
// a diagonal one, and more than 2 is not adjacent.
std::int32_t DistanceSquared(const TilePosition& a, const TilePosition& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

class AttackActionTest : public OrderTest
{
protected:
    Creature* Archer(const TilePosition& tile)
    {
        DocumentBody body;
        AddSlots(body, {"Weapon"});
        // The weapon goes under the key of the slot declared just above. Its projectile flag is
        // what sets this creature apart from the plain ones, which close in to strike.
        body.Embed("Equipment[Weapon]",
                   DocumentBody().String("Type", "Weapon").Boolean("Fires Projectiles", true));
        return PlaceOnGrid(tile, body);
    }
    Creature* Monster(const TilePosition& tile, std::int32_t id)
    {
        Creature* monster = PlaceOnGrid(tile);
        monster->SetId(id);
        return monster;
    }
    // A request counts only if the state and kind 0 both match, the same pair that
    // ARefusedAttackingRequestSendsNothing requests by hand.
    bool RequestedAttacking(Creature* creature) const
    {
        for (const Creature::AnimationRequest& request : creature->GetAnimationRequests())
            if (request.state == "attacking" && request.kind == 0)
                return true;
        return false;
    }
};

TEST_F(AttackActionTest, ABowHoldingPositionShootsFromWhereItStands)
{
    Creature* archer = Archer({5, 5, 0});
    Creature* target = Monster({10, 5, 0}, 9);
    StartWatched(archer, GC::New<AttackAction>(target, true));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_TRUE(archer->IsStanding());
    EXPECT_EQ(archer->GetCurrentTile(), (TilePosition{5, 5, 0}));
    EXPECT_TRUE(RequestedAttacking(archer));
    // After the leading 0 and 1 come the target's x and y in two bytes each, low byte first, and z
    // in one: 10, 0 is x 10, then 5, 0 is y 5, and the last 0 is z. The id 9 is not sent.
    EXPECT_EQ(SentOn(kChannelAttack), (std::vector<Bytes>{{0, 1, 10, 0, 5, 0, 0}}));
    EXPECT_EQ(m_manager->packets.size(), 1u);
}

TEST_F(AttackActionTest, ABowWalksUntilItHasAClearLine)
{
    // A row's index is y and a column's is x, so this wall stands at x 7 from y 3 to y 7, between
    // the archer at x 5 and the target at x 10.
    Draw({"", "", "", ".......#", ".......#", ".......#", ".......#", ".......#"});
    Creature* archer = Archer({5, 5, 0});
    Creature* target = Monster({10, 5, 0}, 9);
    auto* attack = StartWatched(archer, GC::New<AttackAction>(target, false));
    EXPECT_TRUE(archer->IsMoving());
    EXPECT_TRUE(m_manager->packets.empty());
    RunUntilFinished(archer, attack);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_TRUE(m_grid->GetTileMap()->IsLineClear(archer->GetCurrentTile(), target->GetCurrentTile()));
    // The archer has to stop at a distance; a blow would have brought it to 2 or less.
    EXPECT_GT(DistanceSquared(archer->GetCurrentTile(), target->GetCurrentTile()), 2);
    ASSERT_EQ(SentOn(kChannelAttack).size(), 1u);
    // The leading 0 tells this tile form from a blow on a player, which uses the same channel but
    // starts with the player's id.
    EXPECT_EQ(SentOn(kChannelAttack)[0][0], 0);
}

TEST_F(AttackActionTest, ABlowAlwaysWalksNextToTheTarget)
{
    // Holding position keeps an archer in place but changes nothing for a fighter without
    // projectiles, so both values must give the same walk and packet.
    for (const bool holdPosition : {false, true})
    {
        m_manager->packets.clear();
        Creature* fighter = PlaceOnGrid({5, 5, 0});
        Creature* target = Monster({10, 5, 0}, 300);
        auto* attack = StartWatched(fighter, GC::New<AttackAction>(target, holdPosition));
        RunUntilFinished(fighter, attack);
        EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
        EXPECT_LE(DistanceSquared(fighter->GetCurrentTile(), target->GetCurrentTile()), 2);
        // The id goes out low byte first, so 300, which is 0x012C, becomes 0x2C, 0x01. The last
        // byte is the direction the fighter faces.
        EXPECT_EQ(SentOn(kChannelAttackCreature), (std::vector<Bytes>{{0x2C, 0x01, 1}}));
        // Takes both off the grid, so the next round does not start with the old pair standing on
        // it.
        fighter->PlaceAt(nullptr, {});
        target->PlaceAt(nullptr, {});
    }
}

TEST_F(AttackActionTest, ARefusedAttackingRequestSendsNothing)
{
    Creature* fighter = PlaceOnGrid({5, 5, 0});
    Creature* target = Monster({6, 5, 0}, 12);
    // Occupies "attacking" with kind 0, so the order's own request is refused. The target is
    // adjacent, so no walk comes first and the failure shows right after the start.
    ASSERT_TRUE(fighter->RequestAnimation("attacking", 0));
    StartWatched(fighter, GC::New<AttackAction>(target, false));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    EXPECT_TRUE(m_manager->packets.empty());
}

TEST_F(AttackActionTest, ANewOrderWaitsForTheRunningAttack)
{
    Creature* fighter = PlaceOnGrid({5, 5, 0});
    Creature* near = Monster({6, 5, 0}, 1);
    Creature* other = Monster({5, 6, 0}, 2);
    Creature* far = Monster({15, 5, 0}, 3);
    auto* first = GC::New<AttackAction>(near, false);
    // Two attacks are the same if they have the same target; the differing hold-position flag does
    // not count.
    EXPECT_TRUE(first->IsSameAs(GC::New<AttackAction>(near, true)));
    EXPECT_FALSE(first->IsSameAs(GC::New<AttackAction>(other, false)));

    // Next to its target the blow is sent at once. An attack that replaces it while "attacking"
    // still plays starts after it and is refused; once the animation has played, the next one is
    // sent.
    fighter->ReplaceActions(first);
    EXPECT_EQ(SentOn(kChannelAttackCreature), (std::vector<Bytes>{{1, 0, 1}}));
    fighter->Animate(0.1f);
    auto* refused = GC::New<AttackAction>(other, false);
    m_log->Watch(refused);
    fighter->ReplaceActions(refused);
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    fighter->ClearAnimationRequests();
    fighter->ReplaceActions(GC::New<AttackAction>(other, false));
    // The first packet is still in the list. The last byte changes from 1 to 3 because the new
    // target lies along y instead of x.
    EXPECT_EQ(SentOn(kChannelAttackCreature), (std::vector<Bytes>{{1, 0, 1}, {2, 0, 3}}));

    // Still walking, an attack gives way: it ends after the step and sends nothing.
    m_manager->packets.clear();
    fighter->ClearAnimationRequests();
    auto* walking = GC::New<AttackAction>(far, false);
    fighter->ReplaceActions(walking);
    fighter->Animate(0.25f);
    // Of these two orders only the walking one is watched, so the last result read below is its
    // own even though the other finishes later.
    m_log->Watch(walking);
    auto* replacing = GC::New<AttackAction>(near, false);
    fighter->ReplaceActions(replacing);
    EXPECT_FALSE(replacing->IsStarted());
    // The limit of 40 frames ends the loop even if the replacement never gets its turn; the checks
    // below then fail.
    for (int frame = 0; frame < 40 && !replacing->IsFinished(); ++frame)
        fighter->Animate(0.25f);
    EXPECT_EQ(m_log->Last(), ActionResult::Cancelled);
    ASSERT_EQ(SentOn(kChannelAttackCreature).size(), 1u);
    // The id's low byte is 1, so the packet names the near monster and not the far one, whose id
    // is 3.
    EXPECT_EQ(SentOn(kChannelAttackCreature)[0][0], 1);
}

TEST_F(AttackActionTest, PickUpAndConversationEndTheirOwnWay)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    // A diagonal neighbour is close enough, so the pick-up succeeds at its start without a walk.
    Object* item = ObjectOnGrid({6, 6, 0}, 77);
    auto* pickUp = StartWatched(actor, GC::New<Model::PickUpAction>(item));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    EXPECT_EQ(SentOn(kChannelItemCommand), (std::vector<Bytes>{{122, 77, 0}}));
    EXPECT_TRUE(pickUp->IsSameAs(GC::New<Model::PickUpAction>(item)));

    Creature* merchant = Monster({4, 5, 0}, 260);
    auto* converse = GC::New<Model::ConverseAction>(merchant);
    m_log->Watch(converse);
    actor->QueueAction(converse);
    // The id 260 is 0x0104, sent low byte first. The packet leaves at the start, but the order
    // stays open and cannot be interrupted until time has passed: it still runs after 0.3 and has
    // ended by 0.55.
    EXPECT_EQ(SentOn(kChannelConverse), (std::vector<Bytes>{{0x04, 0x01}}));
    EXPECT_FALSE(converse->IsInterruptible());
    actor->Animate(0.3f);
    EXPECT_FALSE(converse->IsFinished());
    actor->Animate(0.25f);
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
}

} // namespace
} // namespace Corvanth::Testing
