// The order packets over a real game connection: a character logged in to the test game server
// through the login chain, whose creatures' commands reach the server byte for byte.

#include "game/model/actions/AttackAction.h"
#include "game/model/actions/CommandAction.h"
#include "game/model/support/OrderTestSupport.h"
#include "net/support/SessionLoopback.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionResult;
using Model::Creature;
using Bytes = std::vector<std::uint8_t>;

// Joins the order fixture with a loopback server, so an order started on a test creature ends as
// bytes the server has recorded.
class CommandLoopbackTest : public OrderTest, protected GameServerLoopback
{
protected:
    void SetUp() override
    {
        // The flag has to be set before the session is started below, so that a real connection
        // stands behind the fake session.
        m_neighbours.factory.realGameSession = true;
        m_service = m_neighbours.MakeService();
        ASSERT_TRUE(StartGameServer(*m_service));
        server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "pw", false, 0, {}}}});
        ASSERT_TRUE(LogIn(u"guest", u"guest", u"Newcomer", u"pw"));
        auto* session = static_cast<FakeGameSession*>(m_service->StartGameSession());
        // The client is handed to the manager once the session is running, so the first order of a
        // test already finds an open connection.
        ASSERT_TRUE(PumpUntil([&] { return session->IsRunning(); }));
        m_manager->SetNetworkClient(m_service->GetClient());
        m_manager->passOn = true;
    }
    void TearDown() override
    {
        // The client is detached from the manager before the base fixture tears the rest down.
        m_manager->SetNetworkClient(nullptr);
        m_service = nullptr;
        OrderTest::TearDown();
    }

    // The next payload the server receives on the channel.
    Bytes NextOn(int channel)
    {
        // The count is taken on entry, so nothing may pump the connection between starting an
        // order and this call. A packet already received would count as old, and the wait would
        // run out.
        const std::size_t before = server->GetReceivedOn(channel).size();
        EXPECT_TRUE(PumpUntil([&] { return server->GetReceivedOn(channel).size() > before; })) << channel;
        const auto received = server->GetReceivedOn(channel);
        // An empty payload after a timeout makes the caller's comparison fail instead of reading
        // past the end.
        return received.size() > before ? received[before] : Bytes{};
    }

    FakeNeighbours m_neighbours;
    ClientNetService* m_service = nullptr;
};

TEST_F(CommandLoopbackTest, EveryCommandReachesTheServer)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    actor->SetFacing(Model::DirectionToAngle(1));
    Model::Player* player = PlayerOnGrid({6, 5, 0});
    player->SetId(5);
    Creature* monster = PlaceOnGrid({4, 5, 0});
    monster->SetId(300);
    Object* item = ObjectOnGrid({5, 6, 0}, 0x0102);

    struct Case
    {
        std::function<Model::Action*()> make;
        int channel;
        Bytes payload;
    };
    // Numbers of two bytes travel low byte first: id 300 is 0x012C and arrives as 0x2C, 0x01, and
    // item 0x0102 arrives as 0x02, 0x01. The player's id 5 takes a single byte.
    const Case cases[] = {
        {[&] { return GC::New<Model::MeleeAttackCommand>(player); }, 8, {5, 1}},
        {[&] { return GC::New<Model::MeleeAttackCommand>(monster); }, 10, {0x2C, 0x01, 1}},
        {[&] { return GC::New<Model::RangedAttackCommand>(monster); }, 8, {0, 1, 4, 0, 5, 0, 0}},
        {[&] { return GC::New<Model::PickUpAction>(item); }, 11, {122, 0x02, 0x01}},
        {[&] { return GC::New<Model::ServerCommandAction>(monster); }, 46, {0x2C, 0x01}},
        {[&] { return GC::New<Model::PlayerCommandAction>(player); }, 32, {5}},
    };
    for (const Case& c : cases)
    {
        // An earlier order may have turned the actor, so the facing is set again for each case.
        actor->SetFacing(Model::DirectionToAngle(1));
        StartWatched(actor, c.make());
        EXPECT_EQ(m_log->Last(), ActionResult::Succeeded) << c.channel;
        EXPECT_EQ(NextOn(c.channel), c.payload) << c.channel;
    }
}

TEST_F(CommandLoopbackTest, AClosedConnectionDropsThePacketAndTheOrderStillSucceeds)
{
    Creature* actor = PlaceOnGrid({5, 5, 0});
    Creature* monster = PlaceOnGrid({6, 5, 0});
    monster->SetId(9);
    server->DropAll();
    // The condition never holds, so this pumps for the whole three seconds and gives the client
    // time to notice the closed connection.
    PumpUntil([&] { return false; }, std::chrono::seconds(3));
    const std::size_t before = server->GetReceivedOn(kChannelConverse).size();
    StartWatched(actor, GC::New<Model::ServerCommandAction>(monster));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    // Pumping the server further gives a packet that was sent after all the chance to arrive and
    // raise the count.
    for (int round = 0; round < 50; ++round)
        server->Pump(1);
    EXPECT_EQ(server->GetReceivedOn(kChannelConverse).size(), before);
}

} // namespace
} // namespace Corvanth::Testing
