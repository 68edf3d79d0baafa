/*
 * Starts command orders, which send one packet and end at once, and checks the logged result and
 * the recorded bytes. A table runs the orders that succeed against shared targets; the other tests
 * cover orders that must fail without a packet and calls that must throw. Since the packet list
 * grows with each order, the table loop empties it before every row.
 */
#include "game/model/actions/CommandAction.h"

#include "core/Exceptions.h"
#include "game/model/actions/AttackAction.h"
#include "game/model/support/OrderTestSupport.h"
#include "net/wire/GameChannels.h"

#include <functional>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionResult;
using Model::Creature;
using Bytes = std::vector<std::uint8_t>;

class CommandActionTest : public OrderTest
{
};

TEST_F(CommandActionTest, EachCommandWritesItsPacket)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    // The melee packets end with the actor's facing direction, which is why both of them end in 1.
    actor->SetFacing(Model::DirectionToAngle(1));
    Model::Player* player = PlayerOnGrid({6, 5, 0});
    player->SetId(5);
    // The ranged packet names the target's tile; a creature outside any space keeps any tile.
    Creature* monster = PlaceOnGrid({30, 7, 0});
    // An x of 300 needs both bytes, so the ranged row also proves their order: 0x2C, 0x01 for x,
    // then 7, 0 for y and a single 2 for z. The id below is 300 as well, so the same two bytes
    // mean the id in the other rows.
    monster->PlaceAt(nullptr, {300, 7, 2});
    monster->SetId(300);
    Object* item = ObjectOnGrid({4, 5, 0}, 0x1234);

    struct Case
    {
        const char* name;
        // A factory instead of a finished order, so an order comes into being only when its row
        // runs.
        std::function<Model::Action*()> make;
        RecordingSpriteManager::Packet packet;
    };
    const Case cases[] = {
        {"melee on a player",
         [&] { return GC::New<Model::MeleeAttackCommand>(player); },
         {kChannelAttack, {5, 1}}},
        {"melee on a creature",
         [&] { return GC::New<Model::MeleeAttackCommand>(monster); },
         {kChannelAttackCreature, {0x2C, 0x01, 1}}},
        {"ranged",
         [&] { return GC::New<Model::RangedAttackCommand>(monster); },
         {kChannelAttack, {0, 1, 0x2C, 0x01, 7, 0, 2}}},
        {"pick up",
         [&] { return GC::New<Model::PickUpCommand>(item); },
         {kChannelItemCommand, {122, 0x34, 0x12}}},
        {"converse",
         [&] { return GC::New<Model::ServerCommandAction>(monster); },
         {kChannelConverse, {0x2C, 0x01}}},
        {"details",
         [&] { return GC::New<Model::PlayerCommandAction>(player); },
         {kChannelPlayerDetails, {5}}},
    };
    for (const Case& c : cases)
    {
        m_manager->packets.clear();
        StartWatched(actor, c.make());
        EXPECT_EQ(m_log->Last(), ActionResult::Succeeded) << c.name;
        // Has to stop the test on a wrong count, because the next check reads the first packet.
        ASSERT_EQ(m_manager->packets.size(), 1u) << c.name;
        EXPECT_EQ(m_manager->packets[0], c.packet) << c.name;
    }
}

TEST_F(CommandActionTest, TargetsWithoutAServerObjectOrOfTheWrongKindSendNothing)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* unnamed = PlaceOnGrid({6, 5, 0});
    Creature* monster = PlaceOnGrid({5, 8, 0});
    monster->SetId(40);
    // A creature that was never given an id has -1, and the orders below must fail instead of
    // sending it.
    ASSERT_EQ(unnamed->GetId(), -1);
    StartWatched(actor, GC::New<Model::MeleeAttackCommand>(unnamed));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    StartWatched(actor, GC::New<Model::PickUpCommand>(unnamed));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);

    // Details of a creature that is no player: the actor faces it, then the order fails.
    actor->SetFacing(0.0f);
    StartWatched(actor, GC::New<Model::GetDetailsAction>(monster));
    EXPECT_EQ(m_log->Last(), ActionResult::Failed);
    // The monster stands three tiles further along y, which is direction 3; a facing of 0 would be
    // direction 1.
    EXPECT_EQ(actor->GetFacingDirection(), 3);
    EXPECT_TRUE(m_manager->packets.empty());
}

TEST_F(CommandActionTest, AManagerWithoutAConnectionRefusesTheSend)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* monster = PlaceOnGrid({6, 5, 0});
    monster->SetId(7);
    // From here on a send is no longer just recorded. Without a connection it throws, and Start
    // lets the exception through.
    m_manager->passOn = true;
    EXPECT_THROW(GC::New<Model::ServerCommandAction>(monster)->Start(actor), NullPointerException);
    EXPECT_THROW(GC::New<Model::ServerCommandAction>(monster)->Start(nullptr), NullPointerException);
    // A missing target is caught in the constructor already, a missing actor only in Start.
    EXPECT_THROW(GC::New<Model::ServerCommandAction>(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
