#pragma once
// A game session reached the way the client reaches it: account and character login at the
// test game server on a free loopback port (encrypted), then the net service's game session,
// with the server running the test's game script. Test code; every wait is bounded.

#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "net/support/SessionLoopback.h"

namespace Corvanth::Testing
{

class GameServerSessionTest : public SessionWorldTest, protected GameServerLoopback
{
protected:
    // Logs in and starts the session; the server runs the script from the character login on.
    void LogIn(const std::string& script)
    {
        TestGameServer::Options options;
        options.chatNotificationMask = 0x0102;
        ASSERT_TRUE(StartGameServer(*service, options));
        server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "pw", false, 0, {}}}});
        server->SetGameScript(GameScript::Parse(script));
        ASSERT_TRUE(GameServerLoopback::LogIn(u"guest", u"guest", u"Newcomer", u"pw"));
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
    }

    bool ScriptDone()
    {
        return PumpUntil([&] { return server->IsGameScriptDone(); });
    }

    ClientGameSession* session = nullptr;
    SessionEventRecorder* events = nullptr;
};

} // namespace Corvanth::Testing
