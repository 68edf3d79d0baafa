/*
 * Tests the chat library through its exported functions, with a BridgeListenerPeer playing the
 * client at the other end of a real connection. The fixture makes one context for each test and
 * releases it afterwards. Frames written by the peer turn into events that eventGet hands out, and
 * sends of the library are read back at the peer as raw frames. The library does its network work
 * while it is being called, so the helpers keep calling eventGet with short waits until the
 * awaited thing happens. Expected events are compared whole, including the getters that belong to
 * other kinds.
 */
#include "bridge/VelmorLibrary.h"
#include "support/Patience.h"
#include "support/bridge/BridgeListenerPeer.h"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

using namespace std::string_literals;

const VelmorLibrary& Api()
{
    return VelmorLibrary::Get();
}

// Everything the getters answer for one event, read while it is still valid.
struct SeenEvent
{
    // The defaults are what the getters answer when they do not apply: -1 for numbers of a kind,
    // no text, and flags of 0. An event of one kind must leave the fields of the others at these
    // values.
    int kind = -1;
    int connectError = -1;
    int chatType = -1;
    // Optional, so that a null pointer from the getter stays distinct from an empty text.
    std::optional<std::string> message;
    std::optional<std::string> sender;
    int senderFlags = 0;
    int playerType = -1;
    std::optional<std::string> name;
    int nameFlags = 0;

    bool operator==(const SeenEvent&) const = default;
};

// GoogleTest finds this by the argument's namespace and uses it in failure messages, so it has to
// stay in the same namespace as SeenEvent.
void PrintTo(const SeenEvent& e, std::ostream* out)
{
    auto text = [](const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : "null"s; };
    *out << "{kind " << e.kind << ", connect " << e.connectError << ", chat " << e.chatType << " "
         << text(e.message) << " from " << text(e.sender) << " flags " << e.senderFlags << ", player "
         << e.playerType << " " << text(e.name) << " flags " << e.nameFlags << "}";
}

std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Asks all nine getters whatever the kind is, which also tests their answers for a foreign kind.
// The values fill SeenEvent by position, so their order must follow its fields. Texts are copied,
// and the result stays usable after the next eventGet.
SeenEvent Capture(const vc_event* event)
{
    const VelmorLibrary& api = Api();
    return {api.eventType(event),
            api.eventConnectError(event),
            api.eventChatType(event),
            Text(api.eventChatMessage(event)),
            Text(api.eventChatSender(event)),
            api.eventChatSenderFlags(event),
            api.eventPlayerType(event),
            Text(api.eventPlayerName(event)),
            api.eventPlayerNameFlags(event)};
}

// An expected chat event. The kind is the plain number 3, so a changed constant in the header
// would fail the tests.
SeenEvent Chat(int type, std::string message, std::string sender, int flags)
{
    SeenEvent e;
    e.kind = 3;
    e.chatType = type;
    e.message = std::move(message);
    e.sender = std::move(sender);
    e.senderFlags = flags;
    return e;
}

SeenEvent Player(int type, std::string name, int flags)
{
    SeenEvent e;
    e.kind = 4;
    e.playerType = type;
    e.name = std::move(name);
    e.nameFlags = flags;
    return e;
}

SeenEvent Disconnect()
{
    SeenEvent e;
    e.kind = 2;
    return e;
}

// A compact short at pos of a payload the library wrote; advances pos.
std::size_t ReadCompact(const std::string& payload, std::size_t& pos)
{
    const auto first = static_cast<unsigned char>(payload.at(pos++));
    // A set high bit marks a one-byte value: 0x85 is 5. Otherwise two bytes follow each other,
    // high byte first: 00 C8 is 200, and 7F FF is the largest value, 32767. The at() calls throw
    // when the payload ends too early, which fails the test.
    if (first & 0x80)
        return first & 0x7F;
    return first * 256u + static_cast<unsigned char>(payload.at(pos++));
}

std::string ReadPrefixed(const std::string& payload, std::size_t& pos)
{
    const std::size_t length = ReadCompact(payload, pos);
    // substr stops at the end of the payload, so a length field that is too large gives a shorter
    // text, which the next check reports.
    std::string text = payload.substr(pos, length);
    EXPECT_EQ(text.size(), length) << "length field larger than the bytes sent";
    pos += text.size();
    return text;
}

// Checks that each lead byte is followed by its full number of continuation bytes, which is what a
// cut in the middle of a character breaks. E2 82 AC passes as one character; E2 82 alone fails
// because the text ends before three bytes.
bool IsWholeUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Compared from the highest lead downwards, so the first match gives the size. Bytes 0x80
        // to 0xBF cannot start a character and get size 0.
        const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (size == 0 || i + size > text.size())
            return false;
        for (std::size_t k = 1; k < size; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += size;
    }
    return true;
}

TEST(VelmorApiInit, RejectsOtherVersionsAndANullOutArgument)
{
    // A made-up address that is compared but never followed. It shows that a refused init leaves
    // the caller's variable as it was.
    vc_context* const untouched = reinterpret_cast<vc_context*>(0x1234);
    for (int version : {0, 2, -1, 100})
    {
        vc_context* context = untouched;
        EXPECT_EQ(Api().init(&context, version), -2) << version;
        EXPECT_EQ(context, untouched) << version;
    }
    EXPECT_EQ(Api().init(nullptr, 1), -1);
    // Both arguments are wrong here, and the answer is -1: the null pointer counts before the
    // version.
    EXPECT_EQ(Api().init(nullptr, 2), -1);
}

TEST(VelmorApiInit, UninitClearsTheHandleAndRepeatsHarmlessly)
{
    vc_context* context = nullptr;
    ASSERT_EQ(Api().init(&context, 1), 0);
    ASSERT_NE(context, nullptr);
    // uninit takes the address of the handle so that it can set it to null, which is what makes
    // the second call harmless.
    Api().uninit(&context);
    EXPECT_EQ(context, nullptr);
    Api().uninit(&context);
    EXPECT_EQ(context, nullptr);
    Api().uninit(nullptr);
}

TEST(VelmorApiInit, ContextsAreIndependent)
{
    vc_context* first = nullptr;
    vc_context* second = nullptr;
    ASSERT_EQ(Api().init(&first, 1), 0);
    ASSERT_EQ(Api().init(&second, 1), 0);
    EXPECT_NE(first, second);
    Api().uninit(&first);
    vc_event* event = nullptr;
    // The second context still answers like an idle one after the first is gone: no event, so -1.
    EXPECT_EQ(Api().eventGet(second, 0, &event), -1);
    Api().uninit(&second);
}

// Holds one initialised context and, for the tests that want one, a listening peer. Tests without
// a listener simply never call Listen.
class VelmorApiBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Api().init(&m_context, 1), 0);
        ASSERT_NE(m_context, nullptr);
    }

    // Runs before the members are destroyed, so the library lets go of its connection while the
    // peer still exists. Tests that already called uninit leave a null handle, which is accepted.
    void TearDown() override { Api().uninit(&m_context); }

    BridgeListenerPeer& Listen()
    {
        m_peer = std::make_unique<BridgeListenerPeer>();
        return *m_peer;
    }

    BridgeListenerPeer& ConnectToPeer()
    {
        Listen();
        // connect returns before Accept is called, because the system completes the handshake for
        // a listening socket by itself. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(Api().connect(m_context), 0);
        EXPECT_TRUE(m_peer->Accept(kPatienceMilliseconds));
        return *m_peer;
    }

    // The next event, pumping in short waits until one comes.
    std::optional<SeenEvent> NextEvent()
    {
        std::optional<SeenEvent> seen;
        PollUntil([&] { return seen.has_value(); },
                  [&]
                  {
                      vc_event* event = nullptr;
                      // The event is copied inside the step, before another eventGet can end its
                      // life.
                      if (Api().eventGet(m_context, 50, &event) == 0)
                          seen = Capture(event);
                  });
        // Empty if no event came in time. Comparing an empty optional with an expected event
        // fails, so tests may compare it directly.
        return seen;
    }

    // Pumps the library until the peer has a complete frame from it; events that arrive
    // meanwhile are kept in m_unexpected.
    std::optional<BridgeFrame> FrameFromLibrary()
    {
        std::optional<BridgeFrame> frame;
        PollUntil([&] { return frame.has_value(); },
                  [&]
                  {
                      vc_event* event = nullptr;
                      // A wait of 0 still lets the library do its network work. Keeping the events
                      // lets a test state that its sends caused none.
                      if (Api().eventGet(m_context, 0, &event) == 0)
                          m_unexpected.push_back(Capture(event));
                      frame = m_peer->ReceiveFrame(5);
                  });
        return frame;
    }

    vc_context* m_context = nullptr;
    std::unique_ptr<BridgeListenerPeer> m_peer;
    std::vector<SeenEvent> m_unexpected;
};

TEST_F(VelmorApiBridge, GettersOfANullEventAnswerNothing)
{
    EXPECT_EQ(Capture(nullptr), SeenEvent{});
}

TEST_F(VelmorApiBridge, EventGetRefusesBadArgumentsAndReturnsAtOnceWhenIdle)
{
    vc_event* event = nullptr;
    EXPECT_EQ(Api().eventGet(nullptr, 0, &event), -1);
    EXPECT_EQ(Api().eventGet(m_context, 0, nullptr), -1);
    // -1 asks for a wait without limit, so -2 is the first negative time that is refused.
    EXPECT_EQ(Api().eventGet(m_context, -2, &event), -1);
    EXPECT_EQ(Api().eventGet(m_context, 0, &event), -1);
    EXPECT_EQ(event, nullptr);
}

TEST_F(VelmorApiBridge, SendsNeedTextsAndAConnection)
{
    struct Case
    {
        const char* what;
        int result;
        int expected;
    };
    // The calls run while this table is built, and the loop below just compares. Bad arguments are
    // looked at before the connection: a null text on a context that never connected gives -1, not
    // -5.
    const Case cases[] = {
        {"chat, null text, null context", Api().sendChat(nullptr, 'S', nullptr), -1},
        {"chat, null text", Api().sendChat(m_context, 'S', nullptr), -1},
        {"chat, null context", Api().sendChat(nullptr, 'S', "hi"), -1},
        {"chat, never connected", Api().sendChat(m_context, 'S', "hi"), -5},
        {"tell, null name", Api().sendChatTell(m_context, nullptr, "hi"), -1},
        {"tell, null text", Api().sendChatTell(m_context, "Ann", nullptr), -1},
        {"tell, null context", Api().sendChatTell(nullptr, "Ann", "hi"), -1},
        {"tell, never connected", Api().sendChatTell(m_context, "Ann", "hi"), -5},
        {"connect, null context", Api().connect(nullptr), -1},
        {"request connect, null context", Api().requestConnect(nullptr), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(VelmorApiBridge, ConnectWithoutAListenerFailsAndHoldsTheSlotUntilReleased)
{
    ASSERT_EQ(Api().connect(m_context), -11);
    // The failed attempt keeps its slot until the transport's next housekeeping tick.
    EXPECT_EQ(Api().requestConnect(m_context), -1);
    EXPECT_EQ(Api().connect(m_context), -1);
    // Starts at the value that stands for a refusal, so the loop keeps trying until requestConnect
    // is accepted. The eventGet in each step lets the library's housekeeping run; without it the
    // slot would stay taken.
    int result = -1;
    PollUntil([&] { return result != -1; },
              [&]
              {
                  vc_event* event = nullptr;
                  Api().eventGet(m_context, 100, &event);
                  result = Api().requestConnect(m_context);
              });
    ASSERT_EQ(result, 0);
    const auto outcome = NextEvent();
    ASSERT_TRUE(outcome);
    // connect reports a failure as its own result, here -11, while requestConnect returns 0 at
    // once and reports through an event of kind 1. Its error value is 1 for a failure and 0 for
    // success.
    EXPECT_EQ(outcome->kind, 1);
    EXPECT_EQ(outcome->connectError, 1);
}

TEST_F(VelmorApiBridge, ClientFramesBecomeEventsInOrder)
{
    using P = BridgeListenerPeer;
    struct Case
    {
        const char* what;
        std::uint8_t channel;
        std::string payload;
        SeenEvent expected;
    };
    // Lengths up to 127 fit in one byte, so 200 characters need the two-byte form, 00 C8.
    const std::string longText(200, 'x');
    // Payloads that end early still give an event, with missing parts empty or 0. With a length of
    // 50 but 5 bytes left, the text is those 5 bytes, and nothing remains for sender and flags.
    // The flags value 0x7FFF is the largest that the two-byte form can carry.
    const Case cases[] = {
        {"speech", 1, P::ChatPayload('S', "hello", "Tom", 0), Chat('S', "hello", "Tom", 0)},
        {"tell from a tagged own name", 1, P::ChatPayload('T', "hi there", "Old Tom", 0x0108),
         Chat('T', "hi there", "Old Tom", 0x0108)},
        {"type byte and flags without sign", 1, P::ChatPayload(0xC8, "x", "y", 0x7FFF),
         Chat(200, "x", "y", 0x7FFF)},
        {"UTF-8 texts", 1, P::ChatPayload('G', "Grüße €", "Zoë", 1), Chat('G', "Grüße €", "Zoë", 1)},
        {"two-byte lengths", 1, P::ChatPayload('Y', longText, longText, 300),
         Chat('Y', longText, longText, 300)},
        {"sender missing", 1, "S"s + P::PrefixedText("alone"), Chat('S', "alone", "", 0)},
        {"length beyond the packet", 1, "S"s + P::CompactShort(50) + "short", Chat('S', "short", "", 0)},
        {"trailing zeros dropped", 1,
         "S"s + P::PrefixedText("bye\0\0"s) + P::PrefixedText("Ann") + P::CompactShort(1),
         Chat('S', "bye", "Ann", 1)},
        {"zero inside cuts", 1,
         "S"s + P::PrefixedText("ab\0cd"s) + P::PrefixedText("Ann") + P::CompactShort(2),
         Chat('S', "ab", "Ann", 2)},
        {"empty chat payload", 1, "", Chat(0, "", "", 0)},
        {"player entered", 2, P::PlayerPayload(1, "Ann", 0x0100), Player(1, "Ann", 0x0100)},
        {"player left", 2, P::PlayerPayload(2, "Bob", 0x0010), Player(2, "Bob", 0x0010)},
        {"name flags missing", 2, "\x01"s + P::PrefixedText("Cy"), Player(1, "Cy", 0)},
        {"empty player payload", 2, "", Player(0, "", 0)},
    };
    BridgeListenerPeer& peer = ConnectToPeer();
    // All frames are sent before the first event is taken, so the second loop also proves that
    // they are queued and handed out in the order sent.
    for (const Case& c : cases)
        peer.SendFrame(c.channel, c.payload);
    for (const Case& c : cases)
    {
        const auto seen = NextEvent();
        ASSERT_TRUE(seen) << c.what;
        EXPECT_EQ(*seen, c.expected) << c.what;
    }
}

TEST_F(VelmorApiBridge, UnknownChannelsPrintTheUnknownPacketLineAndQueueNothing)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    ::testing::internal::CaptureStdout();
    // The capture has to be running before the library reads these frames, which first happens in
    // NextEvent. The known frame comes last: once its event is out, both unknown ones have been
    // handled, and as it is the first event, they queued nothing. The printed length leaves out
    // the channel byte, so abc counts 3.
    peer.SendFrame(255, "");
    peer.SendFrame(7, "abc");
    peer.SendFrame(1, BridgeListenerPeer::ChatPayload('S', "after", "Tom", 0));
    const auto seen = NextEvent();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, Chat('S', "after", "Tom", 0));
    EXPECT_THAT(printed,
                ::testing::HasSubstr("Unknown packet - channel 255, length 0. Is this an old version of "
                                     "VelmorAPI.dll?\n"));
    EXPECT_THAT(printed,
                ::testing::HasSubstr("Unknown packet - channel 7, length 3. Is this an old version of "
                                     "VelmorAPI.dll?\n"));
}

TEST_F(VelmorApiBridge, SecondConnectWhileConnectedIsRefusedAndKeepsTheConnection)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    EXPECT_EQ(Api().connect(m_context), -1);
    EXPECT_EQ(Api().requestConnect(m_context), -1);
    // A frame that still arrives after the two refusals shows that neither of them touched the
    // open connection.
    peer.SendFrame(1, BridgeListenerPeer::ChatPayload('S', "still here", "Tom", 0));
    const auto seen = NextEvent();
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, Chat('S', "still here", "Tom", 0));
}

TEST_F(VelmorApiBridge, QueuedEventsSurviveARefusedConnect)
{
    using P = BridgeListenerPeer;
    BridgeListenerPeer& peer = ConnectToPeer();
    peer.SendFrame(1, P::ChatPayload('S', "one", "A", 0));
    peer.SendFrame(1, P::ChatPayload('S', "two", "A", 0));
    peer.SendFrame(2, P::PlayerPayload(1, "three", 0));
    ASSERT_EQ(NextEvent(), Chat('S', "one", "A", 0));
    // The refused call falls between the first event and the other two, which may already be in
    // the queue by then; a connect that cleared the queue before it checked its state would lose
    // them.
    EXPECT_EQ(Api().connect(m_context), -1);
    EXPECT_EQ(NextEvent(), Chat('S', "two", "A", 0));
    EXPECT_EQ(NextEvent(), Player(1, "three", 0));
}

TEST_F(VelmorApiBridge, SendsWriteTheWireForm)
{
    struct Case
    {
        const char* what;
        // A function pointer and not a result, because each send is to run just before its own
        // frame is read.
        int (*send)(vc_context*);
        std::string frameBytes; // length field, channel, payload
    };
    // The length field counts the payload without the channel byte: 0x87 is 7, for the type, the
    // prefix 0x85 and the five letters of hello. A type of 0x153 is sent as its low byte 0x53, the
    // letter S.
    const Case cases[] = {
        {"chat uses the low byte of the type",
         [](vc_context* c) { return Api().sendChat(c, 0x153, "hello"); }, "\x87\x01\x53\x85hello"s},
        {"yell", [](vc_context* c) { return Api().sendChat(c, 'Y', "HEY"); }, "\x85\x01Y\x83HEY"s},
        {"empty text", [](vc_context* c) { return Api().sendChat(c, 'S', ""); }, "\x82\x01S\x80"s},
        {"tell: type, text, then name", [](vc_context* c) { return Api().sendChatTell(c, "Old Tom", "hi"); },
         "\x8C\x01T\x82hi\x87Old Tom"s},
    };
    BridgeListenerPeer& peer = ConnectToPeer();
    (void)peer;
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.send(m_context), 0) << c.what;
        const auto frame = FrameFromLibrary();
        ASSERT_TRUE(frame) << c.what;
        // Puts the frame together again from its parts, so the length field and channel are
        // compared along with the payload.
        EXPECT_EQ(frame->header + static_cast<char>(frame->channel) + frame->payload, c.frameBytes) << c.what;
    }
    EXPECT_TRUE(m_unexpected.empty());
}

TEST_F(VelmorApiBridge, ChatSentWhileConnectingGoesOutOnceConnected)
{
    BridgeListenerPeer& peer = Listen();
    ASSERT_EQ(Api().requestConnect(m_context), 0);
    // While the attempt is under way the text is accepted with 0, where a context that never
    // connected answers -5.
    EXPECT_EQ(Api().sendChat(m_context, 'S', "early"), 0);
    const auto outcome = NextEvent();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, 1);
    EXPECT_EQ(outcome->connectError, 0);
    ASSERT_TRUE(peer.Accept(kPatienceMilliseconds));
    const auto frame = FrameFromLibrary();
    ASSERT_TRUE(frame);
    // The literal is split because the e of early is a hex digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(frame->payload, "S\x85"
                              "early");
}

TEST_F(VelmorApiBridge, LongTextsAreCutToTheFullPayloadAtACharacterBoundary)
{
    struct Case
    {
        const char* what;
        bool tell;
        std::string text;
        std::size_t payloadSize;
        std::size_t textSize;
    };
    std::string euros;
    // 13,334 characters of three bytes make 40,002 bytes, well over what one frame takes.
    for (int i = 0; i < 13334; ++i)
        euros += "\xE2\x82\xAC";
    // The two-byte character starts at offset 32763, so just its first byte would fit within the
    // limit of 32764.
    std::string mixed = std::string(32763, 'a') + "\xC3\xA9" + std::string(7000, 'b');
    // A payload holds at most 32767 bytes. The type byte and a two-byte length leave 32764 for a
    // chat text. Of three-byte characters 10,921 fit, which is 32763 bytes, and the payload ends
    // one byte short. For a tell, the name Old Tom takes 8 more bytes with its prefix, so the text
    // gives way and shrinks to 32756.
    const Case cases[] = {
        {"40,000 ASCII bytes", false, std::string(40000, 'a'), 32767, 32764},
        {"three-byte characters", false, euros, 32766, 32763},
        {"two-byte character across the limit", false, mixed, 32766, 32763},
        {"tell keeps its name", true, std::string(40000, 'a'), 32767, 32767 - 1 - 8 - 2},
    };
    BridgeListenerPeer& peer = ConnectToPeer();
    (void)peer;
    for (const Case& c : cases)
    {
        const int sent = c.tell ? Api().sendChatTell(m_context, "Old Tom", c.text.c_str())
                                : Api().sendChat(m_context, 'S', c.text.c_str());
        ASSERT_EQ(sent, 0) << c.what;
        const auto frame = FrameFromLibrary();
        ASSERT_TRUE(frame) << c.what;
        EXPECT_EQ(frame->payload.size(), c.payloadSize) << c.what;
        // Position 0 is the type byte, so the text's length field starts at 1.
        std::size_t pos = 1;
        const std::string text = ReadPrefixed(frame->payload, pos);
        EXPECT_EQ(text.size(), c.textSize) << c.what;
        EXPECT_TRUE(IsWholeUtf8(text)) << c.what;
        EXPECT_EQ(text, c.text.substr(0, text.size())) << c.what;
        if (c.tell)
        {
            EXPECT_EQ(ReadPrefixed(frame->payload, pos), "Old Tom") << c.what;
        }
        // Nothing may follow the last text, so the payload must be used up exactly.
        EXPECT_EQ(pos, frame->payload.size()) << c.what;
    }
}

TEST_F(VelmorApiBridge, EventTextsStayReadableAcrossSends)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    peer.SendFrame(1, BridgeListenerPeer::ChatPayload('W', "keep me", "Ann", 0));
    vc_event* event = nullptr;
    PollUntil([&] { return event != nullptr; }, [&] { Api().eventGet(m_context, 50, &event); });
    ASSERT_NE(event, nullptr);
    // These are the library's own pointers, taken before the sends and read after them. They would
    // show other bytes if building an outgoing frame reused the memory of the event.
    const char* message = Api().eventChatMessage(event);
    const char* sender = Api().eventChatSender(event);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Api().sendChat(m_context, 'S', "meanwhile"), 0);
    ASSERT_EQ(Api().sendChatTell(m_context, "Ann", "meanwhile"), 0);
    EXPECT_STREQ(message, "keep me");
    EXPECT_STREQ(sender, "Ann");
    EXPECT_EQ(Api().eventChatType(event), 'W');
}

TEST_F(VelmorApiBridge, EachEventsTextsStayValidUntilTheNextEventGetThroughALongBacklog)
{
    // Enough lines, some of them long, that their texts fill the library's text storage many
    // times over and arrive over many pumps: each event's texts must still read right at the
    // moment just before the next call, after the sends that may come between.
    constexpr int kLines = 3000;
    const auto message = [](int i)
    { return std::to_string(i) + std::string(i % 11 == 0 ? 900 : i % 40, 'm'); };
    const auto sender = [](int i) { return "P" + std::to_string(i * 7); };
    BridgeListenerPeer& peer = ConnectToPeer();
    // The peer writes from its own thread so that this one can pump at the same time; a single
    // thread could get stuck once the socket buffers are full.
    std::thread writer(
        [&]
        {
            for (int i = 0; i < kLines; ++i)
                peer.SendFrame(1, BridgeListenerPeer::ChatPayload('S', message(i), sender(i), 0));
        });
    int seen = 0;
    const char* heldMessage = nullptr;
    const char* heldSender = nullptr;
    // The limit on attempts ends the test if lines go missing, where waiting for the full count
    // alone would never stop.
    for (int attempt = 0; attempt < 100000 && seen < kLines; ++attempt)
    {
        // Checks the previous line just before the call that may end its life. After a call that
        // brought no event the loop comes through here again, so the texts must survive such a
        // call too.
        if (heldMessage != nullptr)
        {
            ASSERT_EQ(std::string(heldMessage), message(seen - 1)) << "line " << seen - 1;
            ASSERT_EQ(std::string(heldSender), sender(seen - 1)) << "line " << seen - 1;
        }
        vc_event* event = nullptr;
        if (Api().eventGet(m_context, 50, &event) != 0)
            continue;
        ASSERT_EQ(Api().eventType(event), 3);
        heldMessage = Api().eventChatMessage(event);
        heldSender = Api().eventChatSender(event);
        ASSERT_EQ(std::string(heldMessage), message(seen)) << "line " << seen;
        if (seen % 500 == 0)
        {
            ASSERT_EQ(Api().sendChat(m_context, 'S', "meanwhile"), 0);
        }
        ++seen;
    }
    writer.join();
    EXPECT_EQ(seen, kLines);
    ASSERT_NE(heldMessage, nullptr);
    EXPECT_EQ(std::string(heldMessage), message(kLines - 1));
    EXPECT_EQ(std::string(heldSender), sender(kLines - 1));
}

TEST_F(VelmorApiBridge, PeerCloseGivesADisconnectEventAndReconnectWorks)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    peer.SendFrame(1, BridgeListenerPeer::ChatPayload('S', "last words", "Tom", 0));
    peer.CloseConnection();
    // What was sent before the close must come out first; the disconnect takes its place in the
    // queue behind it.
    EXPECT_EQ(NextEvent(), Chat('S', "last words", "Tom", 0));
    EXPECT_EQ(NextEvent(), Disconnect());
    EXPECT_EQ(Api().sendChat(m_context, 'S', "gone"), -5);

    // The lost connection leaves its slot free by the time its event is out, so connect works at
    // once, unlike after a failed attempt.
    ASSERT_EQ(Api().connect(m_context), 0);
    ASSERT_TRUE(peer.Accept(kPatienceMilliseconds));
    peer.SendFrame(2, BridgeListenerPeer::PlayerPayload(1, "Ann", 0));
    EXPECT_EQ(NextEvent(), Player(1, "Ann", 0));
}

TEST_F(VelmorApiBridge, ZeroLengthFrameFromTheClientEndsTheConnection)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    // A length field of 0 cannot carry the channel byte; the frame is refused, not waited for.
    peer.SendRaw("\x80\x01"s);
    EXPECT_EQ(NextEvent(), Disconnect());
    // The transport frees the socket inside a later pump.
    bool closed = false;
    // The library is pumped in each step because the socket would stay open without it, and the
    // peer would wait for a close that never comes.
    PollUntil([&] { return closed; },
              [&]
              {
                  vc_event* event = nullptr;
                  Api().eventGet(m_context, 50, &event);
                  closed = peer.PeerClosed(0);
              });
    EXPECT_TRUE(closed);
}

TEST_F(VelmorApiBridge, UninitClosesTheConnectionAndFreesQueuedEvents)
{
    using P = BridgeListenerPeer;
    BridgeListenerPeer& peer = ConnectToPeer();
    for (int i = 0; i < 5; ++i)
        peer.SendFrame(1, P::ChatPayload('S', "queued " + std::to_string(i), "Tom", 0));
    // Taking one of the five events makes sure the library has begun to read, so that uninit meets
    // a connection in use with events left over.
    ASSERT_TRUE(NextEvent());
    Api().uninit(&m_context);
    EXPECT_EQ(m_context, nullptr);
    // The peer sees the close without any further pumping, so uninit itself has to end the
    // connection.
    EXPECT_TRUE(peer.PeerClosed(kPatienceMilliseconds));
    Api().uninit(&m_context);
    EXPECT_EQ(m_context, nullptr);
}

TEST_F(VelmorApiBridge, TimedAndUntimedWaitsEachKeepTheirOwnTimeOut)
{
    using P = BridgeListenerPeer;
    using Clock = std::chrono::steady_clock;
    BridgeListenerPeer& peer = ConnectToPeer();
    // An untimed wait on another thread, answered by a frame sent only after `delay`: it must
    // still be waiting then, whatever the earlier timed waits left behind.
    auto untimedWaitGets = [&](const std::string& text, std::chrono::milliseconds delay)
    {
        // Set before the frame is sent. The other way round, the waiter could return with the
        // frame and still read false, and a correct wait would look like one that ended too early.
        std::atomic<bool> sent{false};
        // Starts at 1, a value that means neither an event nor the -1 of an empty wait.
        int result = 1;
        bool returnedBeforeTheFrame = false;
        std::optional<SeenEvent> seen;
        std::thread waiter(
            [&]
            {
                vc_event* event = nullptr;
                result = Api().eventGet(m_context, -1, &event);
                returnedBeforeTheFrame = !sent.load();
                if (result == 0)
                    seen = Capture(event);
            });
        std::this_thread::sleep_for(delay);
        sent = true;
        peer.SendFrame(1, P::ChatPayload('S', text, "Tom", 0));
        // After the join the waiter's results can be read without a lock.
        waiter.join();
        EXPECT_EQ(result, 0) << text;
        EXPECT_FALSE(returnedBeforeTheFrame) << text;
        EXPECT_EQ(seen, Chat('S', text, "Tom", 0));
    };

    // A timed wait that ends early with an event.
    peer.SendFrame(1, P::ChatPayload('S', "early", "Tom", 0));
    std::optional<SeenEvent> early;
    PollUntil([&] { return early.has_value(); },
              [&]
              {
                  vc_event* event = nullptr;
                  // The event normally arrives well within the 300 ms, so the wait returns with
                  // time left over.
                  if (Api().eventGet(m_context, 300, &event) == 0)
                      early = Capture(event);
              });
    ASSERT_EQ(early, Chat('S', "early", "Tom", 0));
    // 800 ms is longer than the 300 ms of the wait before, so a time-out left over from it would
    // fire during the untimed wait and end it without an event.
    untimedWaitGets("after a timed wait", std::chrono::milliseconds(800));

    // A timed wait with nothing to get ends by itself, and leaves the next untimed wait alone.
    const auto start = Clock::now();
    vc_event* event = nullptr;
    EXPECT_EQ(Api().eventGet(m_context, 200, &event), -1);
    // Just an upper bound, to show that the wait does end when nothing arrives.
    EXPECT_LT(Clock::now() - start, kPatience);
    untimedWaitGets("after an idle timed wait", std::chrono::milliseconds(500));
}

TEST_F(VelmorApiBridge, ClientResetDuringAnEchoGivesADisconnectAndLeavesSigPipeAlone)
{
    // This program keeps SIGPIPE at its default, which ends the process; the library must not
    // change that, nor raise it.
    signal(SIGPIPE, SIG_DFL);
    using P = BridgeListenerPeer;
    BridgeListenerPeer& peer = ConnectToPeer();
    peer.SendFrame(1, P::ChatPayload('S', "echo me", "Tom", 0));
    const auto heard = NextEvent();
    ASSERT_EQ(heard, Chat('S', "echo me", "Tom", 0));
    peer.CloseThenReset();
    // The library has not noticed the loss yet, so it still accepts the text. The failure comes
    // out as the disconnect event and not as a result of the send.
    EXPECT_EQ(Api().sendChat(m_context, 'S', "echo me"), 0);
    EXPECT_EQ(NextEvent(), Disconnect());

    struct sigaction action
    {
    };
    // Passing null for the new action just reads the current one.
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    sigset_t pending;
    sigpending(&pending);
    // A library that blocked the signal around its writes could leave it pending, and it would
    // strike as soon as it was unblocked. The mask is checked below for the same reason.
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));
}

TEST_F(VelmorApiBridge, KeepAliveGoesOutWhileTheCallerPumps)
{
    BridgeListenerPeer& peer = ConnectToPeer();
    std::optional<BridgeFrame> frame;
    // The keep-alive interval is ten seconds; each wait returns within about a second.
    PollUntil([&] { return frame.has_value(); },
              [&]
              {
                  // Other events are not expected here and would be ignored; the call is there to
                  // keep the library running until its interval is over.
                  vc_event* event = nullptr;
                  Api().eventGet(m_context, 1000, &event);
                  frame = peer.ReceiveFrame(0);
              });
    ASSERT_TRUE(frame);
    // The keep-alive is a frame of length 0 on channel 255. It is valid in this direction because
    // the library's length field leaves out the channel byte, whereas a length of 0 from the
    // client ends the connection.
    EXPECT_EQ(frame->header, "\x80");
    EXPECT_EQ(frame->channel, 255);
    EXPECT_EQ(frame->payload, "");
}

} // namespace
} // namespace Corvanth::Testing
