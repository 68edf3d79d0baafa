/*
 * Checks the menu entries a creature offers: their order and flags, which entry is the default for
 * a target, and which order an entry creates. A lookup leads from the target to an entry, and the
 * entry then turns the actor, the held modifiers and the target into an order for the actor's
 * queue. Later tests fetch entries by the index that the first test pins down, so a change in the
 * entries' order breaks them too.
 */
#include "game/model/actions/MenuAction.h"

#include "core/Exceptions.h"
#include "game/model/actions/ActionPlan.h"
#include "game/model/actions/AttackAction.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/support/OrderTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

using Model::Creature;
using Model::MenuAction;

class MenuActionTest : public OrderTest
{
protected:
    // Turns a missing entry into "none", so a target that no entry takes can share the table with
    // the others.
    std::string DefaultName(Creature* actor, ActionTarget* target)
    {
        MenuAction* entry = actor->FindDefaultMenuEntry(target);
        return entry != nullptr ? entry->GetName() : "none";
    }
};

TEST_F(MenuActionTest, EntriesComeInTheirOrderWithTheirFlags)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    struct Row
    {
        const char* name;
        bool defaultCandidate;
        bool repeats;
        bool listed;
    };
    // The position in this array is the expected index: 0 is "Get Details", 1 "Move", 2 "Pick Up",
    // 3 "Attack" and 4 "Converse".
    const Row rows[] = {
        {"Get Details", false, false, true}, {"Move", true, true, false},     {"Pick Up", true, false, true},
        {"Attack", true, true, false},       {"Converse", true, false, true},
    };
    // Has to stop on a different count, because the loop reads one entry for each row.
    ASSERT_EQ(actor->GetMenuEntryCount(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index)
    {
        MenuAction* entry = actor->GetMenuEntry(index);
        EXPECT_EQ(entry->GetName(), rows[index].name);
        EXPECT_EQ(entry->IsDefaultCandidate(), rows[index].defaultCandidate) << rows[index].name;
        EXPECT_EQ(entry->RepeatsWhileHeld(), rows[index].repeats) << rows[index].name;
        EXPECT_EQ(entry->IsListed(), rows[index].listed) << rows[index].name;
        EXPECT_EQ(entry->GetQualifier(), "");
    }
}

TEST_F(MenuActionTest, TheDefaultEntryFollowsTheTarget)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* friendly =
        PlaceOnGrid({6, 5, 0}, DocumentBody().Boolean("Peaceful", true).Boolean("Holds Conversation", true));
    // Without the "Peaceful" flag a creature already counts as one to attack.
    Creature* hostile = PlaceOnGrid({4, 5, 0});
    Creature* dead = PlaceOnGrid({5, 6, 0});
    dead->Die(true);
    // Has the same flags as the friendly one, so its row shows that death alone takes "Converse"
    // away and leaves "Move".
    Creature* friendlyDead =
        PlaceOnGrid({5, 4, 0}, DocumentBody().Boolean("Peaceful", true).Boolean("Holds Conversation", true));
    friendlyDead->Die(true);
    Object* item = ObjectOnGrid({6, 6, 0}, 3);

    struct Case
    {
        const char* what;
        ActionTarget* target;
        const char* entry;
    };
    // "Move" also accepts a hostile creature and comes before "Attack" in the list, yet "Attack"
    // wins. The default is therefore not simply the first candidate that accepts the target.
    const Case cases[] = {
        {"friendly", GC::New<ActionTarget>(friendly), "Converse"},
        {"hostile", GC::New<ActionTarget>(hostile), "Attack"},
        {"dead", GC::New<ActionTarget>(dead), "Move"},
        {"friendly and dead", GC::New<ActionTarget>(friendlyDead), "Move"},
        {"itself", GC::New<ActionTarget>(actor), "Move"},
        {"item", GC::New<ActionTarget>(item), "Pick Up"},
        {"tile", GC::New<ActionTarget>(TilePosition{9, 9, 0}, m_grid), "Move"},
        {"nothing", GC::New<RouteTarget>(), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultName(actor, c.target), c.entry) << c.what;
    // "Get Details" is no default candidate, so it is missing from the table above, but it can be
    // found by name. For an item the same lookup gives null, because the entry does not accept
    // items.
    EXPECT_EQ(actor->FindMenuEntry(GC::New<ActionTarget>(hostile), "Get Details", ""),
              actor->GetMenuEntry(0));
    EXPECT_EQ(actor->FindMenuEntry(GC::New<ActionTarget>(item), "Get Details", ""), nullptr);
    // A target that targets nothing gives no entry, while a null target throws.
    EXPECT_THROW(actor->FindDefaultMenuEntry(nullptr), NullPointerException);
}

TEST_F(MenuActionTest, EntriesCreateTheirOrders)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* hostile = PlaceOnGrid({8, 5, 0});
    auto* tile = GC::New<ActionTarget>(TilePosition{5, 9, 0}, m_grid);
    MenuAction* move = actor->GetMenuEntry(1);
    const std::vector<std::string> dontMove{MenuAction::kDontMove};

    // "Move" creates a plain walk for a tile but a plan for a creature; such a plan only turns the
    // actor if it already stands next to its target.
    EXPECT_NE(dynamic_cast<Model::MoveToAction*>(Model::InvokeIfTargetable(actor, {}, tile, move)), nullptr);
    EXPECT_NE(dynamic_cast<Model::ActionPlan*>(
                  Model::InvokeIfTargetable(actor, {}, GC::New<ActionTarget>(hostile), move)),
              nullptr);
    // The modifier reaches the attack as its hold-position flag, which lets an archer shoot from
    // where it stands.
    auto* attack = dynamic_cast<Model::AttackAction*>(
        Model::InvokeIfTargetable(actor, dontMove, GC::New<ActionTarget>(hostile), actor->GetMenuEntry(3)));
    ASSERT_NE(attack, nullptr);
    EXPECT_TRUE(attack->HoldsPosition());

    // "Don't Move" held only turns the actor toward the tile.
    actor->SetFacing(0.0f);
    actor->ReplaceActions(Model::InvokeIfTargetable(actor, dontMove, tile, move));
    EXPECT_TRUE(actor->IsStanding());
    // The tile lies four steps further along y, which is direction 3; the facing of 0 set before
    // is direction 1.
    EXPECT_EQ(actor->GetFacingDirection(), 3);

    // Without it, the actor walks there.
    EXPECT_TRUE(actor->InvokeDefaultMenuEntry(tile));
    EXPECT_TRUE(actor->IsMoving());
    // No entry takes an empty target, so the call reports false instead of throwing.
    EXPECT_FALSE(actor->InvokeDefaultMenuEntry(GC::New<RouteTarget>()));

    // Entry 2 is "Pick Up", which cannot take a creature. Invoking an entry on a target it does
    // not accept throws instead of returning null, so callers have to know beforehand that the
    // target fits.
    ExpectThrowText<std::runtime_error>(
        [&] { Model::InvokeIfTargetable(actor, {}, GC::New<ActionTarget>(hostile), actor->GetMenuEntry(2)); },
        "target: CanTarget(target) = false");
    ExpectThrowText<std::runtime_error>(
        [&] { Model::InvokeIfTargetable(actor, {}, GC::New<RouteTarget>(), move); },
        "target: CanTarget(target) = false");
    // A missing actor or target throws here too and is not answered with false.
    EXPECT_THROW(Model::CanInvoke(tile, nullptr, move), NullPointerException);
    EXPECT_THROW(Model::CanInvoke(nullptr, actor, move), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
