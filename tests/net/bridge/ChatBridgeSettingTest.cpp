// The client net service opens and closes the chat-bridge listener on 127.0.0.1:14804 by the
// "API" setting in its per-frame poll, and closes it when the service goes away.

#include "net/support/StageTestSupport.h"
#include "net/support/LoopbackSupport.h"
#include "core/CollectTestSupport.h"
#include "net/bridge/ChatBridge.h"
#include "net/stages/NetService.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// The setting is process-wide: every test leaves it off.
class SettingOffOnExit
{
public:
    ~SettingOffOnExit() { SetChatBridgeSetting(false); }
};

// Whether the socket is closed by the peer within the wait, while the service polls.
bool ClosedWhilePolling(ClientNetService* service, const RawSocket& socket)
{
    Bytes bytes;
    for (int round = 0; round < 200; ++round)
    {
        service->Poll();
        if (!socket.ReadFor(bytes, 5))
            return true;
    }
    return false;
}

class ChatBridgeSettingTest : public CollectingTest
{
protected:
    SettingOffOnExit settingOff;
    FakeNeighbours neighbours;
};

TEST_F(ChatBridgeSettingTest, PollOpensAndClosesTheListenerWithTheApiSetting)
{
    ClientNetService* service = neighbours.MakeService();
    service->Poll();
    EXPECT_FALSE(service->GetChatBridge().IsOpen());
    EXPECT_FALSE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());

    SetChatBridgeSetting(true);
    service->Poll();
    EXPECT_TRUE(service->GetChatBridge().IsOpen());
    RawSocket client = RawSocket::ConnectTo(ChatBridge::kPort);
    ASSERT_TRUE(client.IsValid());
    EXPECT_FALSE(ClosedWhilePolling(service, client));

    SetChatBridgeSetting(false);
    EXPECT_TRUE(ClosedWhilePolling(service, client));
    EXPECT_FALSE(service->GetChatBridge().IsOpen());
    EXPECT_FALSE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());

    SetChatBridgeSetting(true);
    service->Poll();
    EXPECT_TRUE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());
}

TEST_F(ChatBridgeSettingTest, DestroyedServiceClosesTheListener)
{
    SetChatBridgeSetting(true);
    neighbours.MakeService()->Poll();
    ASSERT_TRUE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());
    CollectWithRoots();
    EXPECT_FALSE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());
}

} // namespace
} // namespace Corvanth
