// The order packets over a real game connection: a character logged in to the test game server
// through the login chain, whose creatures' commands reach the server byte for byte.

#include "game/model/actions/AttackAction.h"
#include "game/model/actions/CommandAction.h"
#include "game/model/support/OrderTestSupport.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/AccountLoginStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/support/SessionLoopback.h"
#include "net/wire/NetSecurity.h"
#include "support/Patience.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace Corvanth::Testing
{
namespace
{

using Model::ActionResult;
using Model::Creature;
using Bytes = std::vector<std::uint8_t>;

class CommandLoopbackTest : public OrderTest
{
protected:
    void SetUp() override
    {
        NetInit();
        TestGameServer::Options options;
        options.port = FreeLoopbackPort();
        char privateKey[64];
        char publicKey[64];
        ASSERT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
        options.privateKeyText.assign(privateKey, 64);
        m_server = std::make_unique<TestGameServer>(options);
        ASSERT_EQ(m_server->Start(), 0);
        m_server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "pw", false, 0, {}}}});
        m_neighbours.factory.realGameSession = true;
        m_service = m_neighbours.MakeService();
        m_service->SetServerList(
            {ServerInfo{"S1", u"test", "127.0.0.1", options.port, m_server->GetPublicKeyText(), true, 0}});
        ConnectionStage* login = m_service->AccountLogin(u"guest", u"guest");
        ASSERT_TRUE(PumpUntil([&] { return !login->IsRunning() && !login->IsWaiting(); }));
        ASSERT_TRUE(login->IsReady());
        ConnectionStage* character = m_service->CharacterLogin(u"Newcomer", u"pw");
        ASSERT_TRUE(PumpUntil([&] { return !character->IsRunning() && !character->IsWaiting(); }));
        ASSERT_TRUE(character->IsReady());
        auto* session = static_cast<FakeGameSession*>(m_service->StartGameSession());
        ASSERT_TRUE(PumpUntil([&] { return session->IsRunning(); }));
        m_manager->SetNetworkClient(m_service->GetClient());
        m_manager->passOn = true;
    }
    void TearDown() override
    {
        m_manager->SetNetworkClient(nullptr);
        m_service = nullptr;
        OrderTest::TearDown();
        m_server.reset();
    }

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = Testing::kPatience)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      m_server->Pump(0);
                                      m_service->Poll();
                                  },
                                  limit);
    }

    // The next payload the server receives on the channel.
    Bytes NextOn(int channel)
    {
        const std::size_t before = m_server->GetReceivedOn(channel).size();
        EXPECT_TRUE(PumpUntil([&] { return m_server->GetReceivedOn(channel).size() > before; })) << channel;
        const auto received = m_server->GetReceivedOn(channel);
        return received.size() > before ? received[before] : Bytes{};
    }

    FakeNeighbours m_neighbours;
    std::unique_ptr<TestGameServer> m_server;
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
    m_server->DropAll();
    PumpUntil([&] { return false; }, std::chrono::seconds(3));
    const std::size_t before = m_server->GetReceivedOn(46).size();
    StartWatched(actor, GC::New<Model::ServerCommandAction>(monster));
    EXPECT_EQ(m_log->Last(), ActionResult::Succeeded);
    for (int round = 0; round < 50; ++round)
        m_server->Pump(1);
    EXPECT_EQ(m_server->GetReceivedOn(46).size(), before);
}

} // namespace
} // namespace Corvanth::Testing
