#pragma once
// A game session reached the way the client reaches it: account and character login at the
// test game server on a free loopback port (encrypted), then the net service's game session,
// with the server running the test's game script. Test code; every wait is bounded.

#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/AccountLoginStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/wire/NetSecurity.h"
#include "support/Patience.h"

#include <memory>

namespace Corvanth::Testing
{

class GameServerSessionTest : public SessionWorldTest
{
protected:
    // Logs in and starts the session; the server runs the script from the character login on.
    void LogIn(const std::string& script)
    {
        NetInit();
        TestGameServer::Options options;
        options.port = FreeLoopbackPort();
        options.chatNotificationMask = 0x0102;
        char privateKey[64];
        char publicKey[64];
        ASSERT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
        options.privateKeyText.assign(privateKey, 64);
        server = std::make_unique<TestGameServer>(options);
        ASSERT_EQ(server->Start(), 0);
        server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "pw", false, 0, {}}}});
        server->SetGameScript(GameScript::Parse(script));
        service->SetServerList(
            {ServerInfo{"S1", u"test", "127.0.0.1", options.port, server->GetPublicKeyText(), true, 0}});
        AccountLoginStage* account = service->AccountLogin(u"guest", u"guest");
        ASSERT_TRUE(PumpUntil([&] { return account->IsReady(); }));
        CharacterLoginStage* character = service->CharacterLogin(u"Newcomer", u"pw");
        ASSERT_TRUE(PumpUntil([&] { return character->IsReady(); }));
        session = dynamic_cast<ClientGameSession*>(service->StartGameSession());
        ASSERT_NE(session, nullptr);
        events = GC::New<SessionEventRecorder>();
        events->Watch(session);
        ASSERT_TRUE(PumpUntil([&] { return session->IsReady(); }));
    }

    void TearDown() override
    {
        service->SetClient(nullptr);
        SessionWorldTest::TearDown();
        server.reset();
    }

    // Runs server and client frames until the condition holds; the clock moves only when told.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      server->Pump(0);
                                      service->Poll();
                                  });
    }
    bool ScriptDone()
    {
        return PumpUntil([&] { return server->IsGameScriptDone(); });
    }

    std::unique_ptr<TestGameServer> server;
    ClientGameSession* session = nullptr;
    SessionEventRecorder* events = nullptr;
};

} // namespace Corvanth::Testing
