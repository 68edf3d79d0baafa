// The chat-bridge library, loaded as a program loads it, against the client's own listener
// (ChatBridge) in the same process: chat both ways, player events, disconnect and reconnect.

#include "bridge/VelmorLibrary.h"
#include "net/bridge/ChatBridge.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

// Takes the place of the game session: the bridge hands it finished chat lines, and the tests
// compare them in the order they came.
class RecordingSession final : public ChatLineSender
{
public:
    void SendChat(const std::u16string& line) override { lines.push_back(line); }
    std::vector<std::u16string> lines;
};

// A copy of one library event, since the event itself need not outlive the next eventGet. The name
// field holds the sender for a chat and the player for a player event.
struct Seen
{
    int kind = 0;
    int type = 0;
    std::string text;
    std::string name;
    int flags = 0;
};

class ChatBridgeEndToEnd : public ::testing::Test
{
protected:
    // The listener is opened first, so that a test can connect straight away. A failed ASSERT here
    // skips the test body.
    void SetUp() override
    {
        bridge.Update(true);
        ASSERT_TRUE(bridge.IsOpen());
        ASSERT_EQ(api.init(&context, 1), 0);
    }
    void TearDown() override { api.uninit(&context); }

    // Connects the library and waits until the listener has taken the connection, shown by a
    // first chat line reaching the session.
    void ConnectAndGreet(const char* greeting)
    {
        ASSERT_EQ(api.connect(context), 0);
        ASSERT_EQ(api.sendChat(context, 'S', greeting), 0);
        // Compared by growth and not with 1, because the greeting after a reconnect finds the
        // earlier lines still in the list.
        const std::size_t before = session.lines.size();
        EXPECT_TRUE(Pump([&] { return session.lines.size() > before; }));
    }

    // Pumps the listener and the library in turn until the condition holds; at most about two
    // seconds. Events of the library are collected.
    bool Pump(const std::function<bool()>& done)
    {
        for (int round = 0; round < 1000; ++round)
        {
            // Both ends are driven from this one thread, so neither moves on unless the loop
            // turns. Reading the member enabled each round lets a test switch the listener off
            // before a Pump. A round waits up to 2 ms in eventGet and collects at most one event.
            bridge.UpdateAndPump(enabled);
            vc_event* event = nullptr;
            if (api.eventGet(context, 2, &event) == 0)
                events.push_back(Capture(event));
            if (done())
                return true;
        }
        return false;
    }

    // The kind decides which getters are asked; a connect or disconnect keeps just its kind. Null
    // texts become empty, since a std::string must not be built from a null pointer.
    Seen Capture(const vc_event* event) const
    {
        Seen seen;
        seen.kind = api.eventType(event);
        if (seen.kind == VC_EVENT_CHAT)
        {
            seen.type = api.eventChatType(event);
            seen.text = api.eventChatMessage(event) ? api.eventChatMessage(event) : "";
            seen.name = api.eventChatSender(event) ? api.eventChatSender(event) : "";
            seen.flags = api.eventChatSenderFlags(event);
        }
        else if (seen.kind == VC_EVENT_PLAYER)
        {
            seen.type = api.eventPlayerType(event);
            seen.name = api.eventPlayerName(event) ? api.eventPlayerName(event) : "";
            seen.flags = api.eventPlayerNameFlags(event);
        }
        return seen;
    }

    const VelmorLibrary& api = VelmorLibrary::Get();
    RecordingSession session;
    bool enabled = true;
    // The callback returns the address of session, which is declared earlier and therefore
    // destroyed after the bridge.
    ChatBridge bridge{[this]() -> ChatLineSender* { return &session; }};
    vc_context* context = nullptr;
    std::vector<Seen> events;
};

TEST_F(ChatBridgeEndToEnd, ChatAndPlayerEventsTravelBothWays)
{
    ConnectAndGreet("  hello  ");
    ASSERT_EQ(api.sendChatTell(context, "Old Tom", "hi"), 0);
    EXPECT_TRUE(Pump([&] { return session.lines.size() == 2; }));
    // The spaces around hello are gone, and the space in the name has become a slash, which keeps
    // the name one word between the T and the text.
    EXPECT_EQ(session.lines, (std::vector<std::u16string>{u"S hello", u"T Old/Tom hi"}));

    bridge.SendChatEvent('G', u"gr\u00FC\u00DF dich", u"[GM] Ann", 0x108);
    bridge.SendPlayerEvent(2, u"Bob", 0x10);
    EXPECT_TRUE(Pump([&] { return events.size() == 2; }));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, VC_EVENT_CHAT);
    EXPECT_EQ(events[0].type, 'G');
    // The UTF-16 text arrives as UTF-8: U+00FC becomes C3 BC and U+00DF becomes C3 9F.
    EXPECT_EQ(events[0].text, "gr\xC3\xBC\xC3\x9F dich");
    EXPECT_EQ(events[0].name, "[GM] Ann");
    EXPECT_EQ(events[0].flags, 0x108);
    EXPECT_EQ(events[1].kind, VC_EVENT_PLAYER);
    EXPECT_EQ(events[1].type, 2);
    EXPECT_EQ(events[1].name, "Bob");
    EXPECT_EQ(events[1].flags, 0x10);
}

TEST_F(ChatBridgeEndToEnd, ListenerSwitchedOffDisconnectsAndTheLibraryReconnects)
{
    ConnectAndGreet("first");
    enabled = false;
    EXPECT_TRUE(Pump([&] { return !events.empty(); }));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, VC_EVENT_DISCONNECT);
    // -5 is the answer without a connection. The text is dropped, not kept for later: the list of
    // lines below has no trace of it.
    EXPECT_EQ(api.sendChat(context, 'S', "lost"), -5);

    enabled = true;
    // The listener must be open again before ConnectAndGreet, which calls connect before it pumps
    // the bridge.
    bridge.UpdateAndPump(true);
    ConnectAndGreet("second");
    EXPECT_EQ(session.lines, (std::vector<std::u16string>{u"S first", u"S second"}));
    // Removes the disconnect event, so that the count of 1 below covers just the events after the
    // reconnect.
    events.clear();
    bridge.SendPlayerEvent(1, u"Cid", 0);
    EXPECT_TRUE(Pump([&] { return !events.empty(); }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, VC_EVENT_PLAYER);
    EXPECT_EQ(events[0].name, "Cid");
}

} // namespace
} // namespace Corvanth::Testing
