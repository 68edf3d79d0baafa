// The chat-bridge listener against plain TCP clients on 127.0.0.1:14804 that speak the frame
// format byte for byte.

#include "net/bridge/ChatBridge.h"

#include "net/support/LoopbackSupport.h"
#include "support/Patience.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Bytes;
using Testing::RawSocket;

// Takes the place of the game session behind the bridge's callback and keeps the lines in the
// order they were sent.
class RecordingSession final : public ChatLineSender
{
public:
    void SendChat(const std::u16string& line) override { lines.push_back(line); }
    std::vector<std::u16string> lines;
};

struct Frame
{
    int channel;
    Bytes payload;
};

// A client's frame: the length counts the payload only.
Bytes ClientFrame(std::uint8_t channel, const Bytes& payload)
{
    // The top bit is set on the length byte and the low seven bits hold the size, so a payload
    // must stay within 127 bytes. Three bytes on channel 7 give 0x83, 7 and then the payload.
    Bytes frame{static_cast<std::uint8_t>(0x80 | payload.size()), channel};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// A string as the frames carry it: one byte with the top bit set and the length below it, then the
// bytes without a terminator. The length counts UTF-8 bytes, not characters, and must not exceed
// 127; "hi" becomes 0x82, 'h', 'i'.
Bytes Text(const std::string& text)
{
    Bytes bytes(text.size() + 1);
    bytes[0] = static_cast<std::uint8_t>(0x80 | text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

Bytes ChatPayload(char kind, const std::string& text)
{
    Bytes payload{static_cast<std::uint8_t>(kind)};
    const Bytes encoded = Text(text);
    payload.insert(payload.end(), encoded.begin(), encoded.end());
    return payload;
}

// The server's frames: the one-byte length counts the channel byte too.
std::vector<Frame> ServerFrames(const Bytes& bytes)
{
    std::vector<Frame> frames;
    std::size_t at = 0;
    // A frame needs at least its length byte and channel byte; a first byte without the top bit
    // ends the parsing.
    while (at + 2 <= bytes.size() && (bytes[at] & 0x80))
    {
        const std::size_t length = bytes[at] & 0x7F;
        // A frame that has only partly arrived is left out, so callers can parse the grown buffer
        // again after the next read.
        if (length == 0 || at + 1 + length > bytes.size())
            break;
        // With a length byte of 0x87 the channel is at offset 1, the six payload bytes are at
        // offsets 2 to 7, and the next frame starts at offset 8.
        frames.push_back({bytes[at + 1], Bytes(bytes.begin() + at + 2, bytes.begin() + at + 1 + length)});
        at += 1 + length;
    }
    return frames;
}

// Standard output of the process sent into a temporary file, readable at any moment.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Flushed before the switch, or text already buffered would end up in the capture.
        std::fflush(stdout);
        m_saved = ::dup(1);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 1);
    }
    ~StdoutCapture()
    {
        // Flushed while descriptor 1 still points at the file; later, captured text would spill
        // into the real output.
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        std::fclose(m_file);
    }
    std::string Text() const
    {
        // Printed text may still sit in the stdio buffer, where reading the file would miss it.
        std::fflush(stdout);
        std::string text;
        char buffer[4096];
        std::rewind(m_file);
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            text.append(buffer, n);
        // Descriptor 1 shares its file position with m_file, so the rewind also moved the place
        // where prints go. Returning to the end keeps the next print from overwriting captured
        // text.
        std::fseek(m_file, 0, SEEK_END);
        return text;
    }
    std::size_t Count(const std::string& line) const
    {
        const std::string text = Text();
        std::size_t count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + line.size()))
            ++count;
        return count;
    }

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

class ChatBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bridge.Update(true);
        ASSERT_TRUE(bridge.IsOpen());
    }

    // Pumps the listener until the condition holds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // Reads the enabled member on each round, so a test that switches the bridge off must
        // change the member too, or the next pump would switch it on again.
        return Testing::PollUntil(done, [&] { bridge.UpdateAndPump(enabled); });
    }

    // Connects and waits until the bridge announced the connection.
    RawSocket Connect()
    {
        // Counted before connecting, so that the lines of earlier clients do not end the wait.
        const std::size_t before = output.Count("API connected\n");
        RawSocket socket = RawSocket::ConnectTo(ChatBridge::kPort);
        EXPECT_TRUE(socket.IsValid());
        EXPECT_TRUE(PumpUntil([&] { return output.Count("API connected\n") > before; }));
        return socket;
    }

    // Sends the frame, then a frame of channel 9 whose printed line shows that everything
    // before it was handled; returns what the frame printed.
    std::string Deliver(const RawSocket& socket, const Bytes& frame)
    {
        // Must match the bridge's message byte for byte, or each Deliver waits in vain and fails.
        static const std::string kSentinel =
            "Unknown packet - channel 9, length 0. Is this a mismatched version of VelmorAPI.dll?\n";
        const std::size_t printed = output.Text().size();
        const std::size_t sentinels = output.Count(kSentinel);
        Bytes bytes = frame;
        bytes.push_back(0x80);
        bytes.push_back(9);
        // Both frames travel over one connection in one write, so the bridge meets the sentinel
        // after the tested frame.
        socket.Write(bytes);
        EXPECT_TRUE(PumpUntil([&] { return output.Count(kSentinel) > sentinels; }));
        std::string text = output.Text().substr(printed);
        const std::size_t at = text.rfind(kSentinel);
        return at == std::string::npos ? text : text.erase(at, kSentinel.size());
    }

    // Everything that arrives at the socket within the wait, as frames; false once closed.
    static bool Receive(const RawSocket& socket, std::vector<Frame>& frames, std::size_t count)
    {
        Bytes bytes;
        // Gives up after 200 rounds and still returns true with whatever arrived, so callers must
        // check the number of frames. When the peer closes first, frames is left untouched.
        for (int round = 0; round < 200 && ServerFrames(bytes).size() < count; ++round)
            if (!socket.ReadFor(bytes, 10))
                return false;
        frames = ServerFrames(bytes);
        return true;
    }

    // Declared first so that it outlives the bridge: what the bridge prints while being destroyed
    // is still captured. The session and the flags also precede the bridge, whose callback reads
    // them.
    StdoutCapture output;
    RecordingSession session;
    bool inGame = true;
    bool enabled = true;
    ChatBridge bridge{[this]() -> ChatLineSender* { return inGame ? &session : nullptr; }};
};

TEST_F(ChatBridgeTest, ListenerTakesTwentyConnectionsAndClosesTheTwentyFirstSilently)
{
    // Keeps the sockets alive, as a client that went away would free its place for the extra one.
    std::vector<RawSocket> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(Connect());
    EXPECT_EQ(output.Count("API connected\n"), 20u);

    // The system can complete a connection before the bridge accepts it, so connecting succeeds
    // and the refusal shows only as a close during the pumping below.
    RawSocket extra = RawSocket::ConnectTo(ChatBridge::kPort);
    ASSERT_TRUE(extra.IsValid());
    Bytes bytes;
    bool open = true;
    for (int round = 0; round < 200 && open; ++round)
    {
        bridge.UpdateAndPump(true);
        open = extra.ReadFor(bytes, 5);
    }
    EXPECT_FALSE(open);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(output.Count("API connected\n"), 20u);
    EXPECT_EQ(output.Count("API disconnected\n"), 0u);
}

TEST_F(ChatBridgeTest, BridgeChatBecomesOneChatLineOfTheSession)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        std::vector<std::u16string> lines;
        std::string printed;
    };
    // A tell carries a second string, the target's name, after the text.
    auto tell = [](const std::string& text, const std::string& target)
    {
        Bytes payload = ChatPayload('T', text);
        const Bytes name = Text(target);
        payload.insert(payload.end(), name.begin(), name.end());
        return payload;
    };
    // A space inside a target name becomes a slash, so "Old Tom" gives "T Old/Tom hi", while outer
    // spaces are trimmed. Text or a name of spaces only yields no line. The 81 is the character
    // code of 'Q'.
    const Case cases[] = {
        {"say, trimmed", ChatPayload('S', "  hello  "), {u"S hello"}, ""},
        {"guild", ChatPayload('G', "hi all"), {u"G hi all"}, ""},
        {"tell", tell("hi", "Old Tom"), {u"T Old/Tom hi"}, ""},
        {"tell without name", tell("hi", "   "), {}, ""},
        {"empty text", ChatPayload('S', "   "), {}, ""},
        {"UTF-8 text", ChatPayload('Y', "gr\xC3\xBC\xC3\x9F"), {u"Y gr\u00FC\u00DF"}, ""},
        {"unknown kind", ChatPayload('Q', "hi"), {}, "Unknown chat type 81.\n"},
    };
    RawSocket client = Connect();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.lines.clear();
        EXPECT_EQ(Deliver(client, ClientFrame(1, c.payload)), c.printed);
        EXPECT_EQ(session.lines, c.lines);
    }
}

TEST_F(ChatBridgeTest, ChatOutsideTheGameIsDroppedAndUnknownChannelsArePrinted)
{
    RawSocket client = Connect();
    inGame = false;
    EXPECT_EQ(Deliver(client, ClientFrame(1, ChatPayload('S', "hello"))), "");
    // Channel 255 is accepted without a message, unlike the unknown channel 7.
    EXPECT_EQ(Deliver(client, ClientFrame(255, {})), "");
    EXPECT_EQ(Deliver(client, ClientFrame(7, {1, 2, 3})),
              "Unknown packet - channel 7, length 3. Is this a mismatched version of VelmorAPI.dll?\n");
    EXPECT_TRUE(session.lines.empty());
    // A short chat message is dropped without ending the bridge.
    inGame = true;
    // An empty payload lacks even the kind byte; the next message on the same connection must
    // still get through.
    Deliver(client, ClientFrame(1, {}));
    Deliver(client, ClientFrame(1, ChatPayload('W', "still here")));
    EXPECT_EQ(session.lines, std::vector<std::u16string>{u"W still here"});
}

TEST_F(ChatBridgeTest, EventsReachEveryConnectedClientAsUtf8)
{
    RawSocket first = Connect();
    RawSocket second = Connect();
    RawSocket third = Connect();
    // An empty slot between connected ones is skipped.
    second = RawSocket();
    // Waits until the bridge has noticed the lost client, so that its slot is really empty when
    // the events are sent.
    EXPECT_TRUE(PumpUntil([&] { return output.Count("API disconnected\n") == 1; }));

    bridge.SendChatEvent('S', u"gr\u00FC\u00DF", u"Old Tom", 0x108);
    bridge.SendPlayerEvent(2, u"Ann", 0x10);
    bridge.UpdateAndPump(true);
    for (RawSocket* client : {&first, &third})
    {
        std::vector<Frame> frames;
        ASSERT_TRUE(Receive(*client, frames, 2));
        ASSERT_EQ(frames.size(), 2u);
        // The flags 0x108 end the payload as two bytes, high byte first: 0x01, 0x08. In the player
        // event below, the small value 0x10 takes one byte with the top bit set, 0x90.
        const Bytes chat{'S', 0x86, 'g', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 0x87,
                         'O', 'l',  'd', ' ', 'T',  'o',  'm',  0x01, 0x08};
        EXPECT_EQ(frames[0].channel, 1);
        EXPECT_EQ(frames[0].payload, chat);
        const Bytes player{2, 0x83, 'A', 'n', 'n', 0x90};
        EXPECT_EQ(frames[1].channel, 2);
        EXPECT_EQ(frames[1].payload, player);
    }
}

TEST_F(ChatBridgeTest, TurningTheSettingOffClosesConnectionsAndPort)
{
    RawSocket first = Connect();
    RawSocket second = Connect();
    enabled = false;
    // This single call must close the port and both connections and print both lines, as nothing
    // pumps the bridge afterwards.
    bridge.UpdateAndPump(false);
    EXPECT_FALSE(bridge.IsOpen());
    EXPECT_EQ(output.Count("API disconnected\n"), 2u);
    for (RawSocket* client : {&first, &second})
    {
        Bytes bytes;
        bool open = true;
        for (int round = 0; round < 200 && open; ++round)
            open = client->ReadFor(bytes, 5);
        EXPECT_FALSE(open);
    }
    EXPECT_FALSE(RawSocket::ConnectTo(ChatBridge::kPort).IsValid());

    // On again the next frame, and Close switches it off for good.
    enabled = true;
    bridge.UpdateAndPump(true);
    EXPECT_TRUE(bridge.IsOpen());
    bridge.Close();
    EXPECT_FALSE(bridge.IsOpen());
    EXPECT_FALSE(bridge.IsEnabled());
}

TEST(ChatBridgeStartTest, PortInUseLeavesTheBridgeClosedUntilSwitchedAgain)
{
    ChatBridge holder{[]() -> ChatLineSender* { return nullptr; }};
    holder.Update(true);
    ASSERT_TRUE(holder.IsOpen());
    ChatBridge second{[]() -> ChatLineSender* { return nullptr; }};
    second.Update(true);
    EXPECT_FALSE(second.IsOpen());
    // The switch stays on although opening failed, which is why the next Update(true) is no
    // change.
    EXPECT_TRUE(second.IsEnabled());
    holder.Close();
    // The port is free now, but repeating the same setting does not try again; only going off and
    // on does.
    second.Update(true);
    EXPECT_FALSE(second.IsOpen());
    second.Update(false);
    second.Update(true);
    EXPECT_TRUE(second.IsOpen());
}

} // namespace
} // namespace Corvanth
