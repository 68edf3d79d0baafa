#include "api/BridgeClient.h"

#include "core/system/SigPipe.h"
#include "net/wire/NetHost.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace Corvanth
{

namespace
{

constexpr std::size_t kMaxPayload = 32767;

// Bytes of the compact-short length in front of a text of `count` bytes.
std::size_t PrefixSize(std::size_t count)
{
    return count < 128 ? 1 : 2;
}

// The longest prefix of `text` of at most `limit` bytes that ends at a character boundary.
std::size_t CutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t count = limit;
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    return count;
}

// How many bytes of `text` fit, together with their length, into `room` bytes. Cutting here
// rather than in the packet keeps the length field equal to the bytes sent and never splits a
// character.
std::size_t FitPrefixed(std::string_view text, std::size_t room)
{
    if (room == 0)
        return 0;
    if (text.size() + PrefixSize(text.size()) <= room)
        return text.size();
    std::size_t count = room >= 2 ? CutAtCharacter(text, room - 2) : 0;
    if (count < 127)
        count = std::max(count, CutAtCharacter(text, std::min<std::size_t>(127, room - 1)));
    return count;
}

void ReportCut()
{
    std::printf("opacket error: %s\n", "Packet is too long. Write will be truncated.");
}

} // namespace

std::unique_ptr<BridgeClient> BridgeClient::Create() noexcept
{
    if (NetInit() != 0)
        return nullptr;
    std::unique_ptr<BridgeClient> client(new (std::nothrow) BridgeClient());
    if (!client)
        return nullptr;
    client->m_host = NetHost::CreateClient(1);
    if (!client->m_host)
        return nullptr;
    NetHost::SetCallbacks(client->m_host, client.get(), &BridgeClient::OnConnect, &BridgeClient::OnPacket,
                          &BridgeClient::OnDisconnect, &BridgeClient::SendKeepAlive, nullptr);
    if (NetHost::Start(client->m_host, kKeepAliveIntervalMs) != 0)
        return nullptr;
    return client;
}

// Every call that reaches the transport holds a SigPipeBlock: the library lives in a program
// of its own whose signal dispositions it must not change, and a client that goes away while
// we write must end the connection, not that program.

BridgeClient::~BridgeClient()
{
    if (m_host)
    {
        SigPipeBlock block;
        // Closing the connection raises a disconnect that nobody will read.
        NetHost::SetCallbacks(m_host, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        NetHost::Destroy(m_host);
    }
}

int BridgeClient::RequestConnect() noexcept
{
    SigPipeBlock block;
    return NetHost::Connect(m_host, 0, kClientAddress, kClientPort, nullptr);
}

int BridgeClient::Connect() noexcept
{
    const int started = RequestConnect();
    if (started != 0)
        return started;
    for (;;)
    {
        const BridgeEvent* event = nullptr;
        if (GetEvent(-1, event) != 0)
            return -10;
        if (event->kind == BridgeEventKind::Connect)
            return event->failed ? -11 : 0;
    }
}

int BridgeClient::GetEvent(int timeoutMs, const BridgeEvent*& event) noexcept
{
    if (timeoutMs < -1)
        return -1;
    for (;;)
    {
        if (const BridgeEvent* oldest = m_queue.Pop())
        {
            event = oldest;
            return 0;
        }
        // Nothing is queued and the caller gave up the event it held: every text can go.
        m_queue.ReleaseTexts();
        // Only the pump reaches the transport: handing out a queued event needs no guard.
        SigPipeBlock block;
        if (NetHost::Pump(m_host, timeoutMs, timeoutMs > 0 ? 1 : 0) != 0)
            return -2;
        if (m_queue.IsEmpty())
            return -1;
    }
}

int BridgeClient::SendChat(std::uint8_t chatType, std::string_view text) noexcept
{
    opacket packet;
    packet.Clear();
    packet.SetChannel(kChatChannel);
    packet.WriteByte(chatType);
    const std::size_t textBytes = FitPrefixed(text, kMaxPayload - 1);
    if (textBytes < text.size())
        ReportCut();
    packet.WritePrefixedString(text.data(), static_cast<std::uint32_t>(textBytes));
    return SendPayload(packet.GetData(), packet.GetLength());
}

int BridgeClient::SendTell(std::string_view name, std::string_view text) noexcept
{
    // The name is placed first so that a long text cannot push it out of the packet.
    const std::size_t nameBytes = FitPrefixed(name, kMaxPayload - 2);
    const std::size_t textBytes = FitPrefixed(text, kMaxPayload - 1 - nameBytes - PrefixSize(nameBytes));
    if (nameBytes < name.size() || textBytes < text.size())
        ReportCut();
    opacket packet;
    packet.Clear();
    packet.SetChannel(kChatChannel);
    packet.WriteByte(kTellType);
    packet.WritePrefixedString(text.data(), static_cast<std::uint32_t>(textBytes));
    packet.WritePrefixedString(name.data(), static_cast<std::uint32_t>(nameBytes));
    return SendPayload(packet.GetData(), packet.GetLength());
}

int BridgeClient::SendPayload(const std::uint8_t* payload, std::uint32_t length) noexcept
{
    SigPipeBlock block;
    return NetHost::Send(m_host, 0, kChatChannel, payload, static_cast<int>(length), 0);
}

BridgeEventQueue& BridgeClient::QueueForEvent() noexcept
{
    // The pump runs only while nothing is queued, so its first event is the one that ends it.
    if (m_queue.IsEmpty())
        NetHost::Interrupt(m_host);
    return m_queue;
}

void BridgeClient::OnConnect(void* owner, int, std::uint32_t, const char*, int outcome)
{
    if (auto* client = static_cast<BridgeClient*>(owner))
        client->QueueForEvent().AppendConnect((outcome & 1) != 0);
}

void BridgeClient::OnPacket(void* owner, int, int channel, const std::uint8_t* payload, int length)
{
    auto* client = static_cast<BridgeClient*>(owner);
    static const std::uint8_t kNoBytes = 0;
    if (!payload && length == 0)
        payload = &kNoBytes;
    if (!client || !payload || length < 0)
        return;
    // The transport calls in from the event loop: nothing may be thrown back through it.
    try
    {
        client->DecodePacket(channel, payload, length);
    }
    catch (...)
    {
    }
}

namespace
{

// The fields of a chat or player line, read straight from the payload. Only a line whose
// fields are all there is read here; any other goes through the packet reader, which reports
// what is missing.
class LineFields
{
public:
    LineFields(const std::uint8_t* payload, int length) : m_at(payload), m_end(payload + length) {}

    bool Byte(std::uint8_t& value)
    {
        if (m_at == m_end)
            return false;
        value = *m_at++;
        return true;
    }
    // A compact short: one byte below 128 with the top bit set, else two bytes high first.
    bool CompactShort(std::uint16_t& value)
    {
        if (m_at == m_end)
            return false;
        if (*m_at & 0x80)
        {
            value = static_cast<std::uint16_t>(*m_at++ & 0x7F);
            return true;
        }
        if (m_end - m_at < 2)
            return false;
        value = static_cast<std::uint16_t>(m_at[0] * 256 + m_at[1]);
        m_at += 2;
        return true;
    }
    // A text behind its compact-short length; a length past the end is not a complete line.
    bool PrefixedText(std::string_view& text)
    {
        std::uint16_t count = 0;
        if (!CompactShort(count) || m_end - m_at < count)
            return false;
        text = std::string_view(reinterpret_cast<const char*>(m_at), count);
        m_at += count;
        return true;
    }

private:
    const std::uint8_t* m_at;
    const std::uint8_t* m_end;
};

} // namespace

void BridgeClient::DecodePacket(int channel, const std::uint8_t* payload, int length)
{
    LineFields fields(payload, length);
    std::uint8_t type = 0;
    std::string_view first;
    std::string_view second;
    std::uint16_t flags = 0;
    switch (channel)
    {
    case kChatChannel:
        if (fields.Byte(type) && fields.PrefixedText(first) && fields.PrefixedText(second) &&
            fields.CompactShort(flags))
        {
            QueueForEvent().AppendChat(type, first, second, flags);
            return;
        }
        break;
    case kPlayerChannel:
        if (fields.Byte(type) && fields.PrefixedText(first) && fields.CompactShort(flags))
        {
            QueueForEvent().AppendPlayer(type, first, flags);
            return;
        }
        break;
    default:
        break;
    }
    DecodeIncomplete(channel, payload, length);
}

void BridgeClient::DecodeIncomplete(int channel, const std::uint8_t* payload, int length)
{
    ipacket packet(static_cast<std::uint8_t>(channel), payload, static_cast<std::uint32_t>(length));
    switch (channel)
    {
    case kChatChannel:
    {
        const std::uint8_t chatType = packet.ReadByte();
        const std::string_view message = packet.ReadPrefixedStringView();
        const std::string_view sender = packet.ReadPrefixedStringView();
        const std::uint16_t flags = packet.ReadShort(PacketForm::Compact);
        QueueForEvent().AppendChat(chatType, message, sender, flags);
        break;
    }
    case kPlayerChannel:
    {
        const std::uint8_t playerType = packet.ReadByte();
        const std::string_view name = packet.ReadPrefixedStringView();
        const std::uint16_t flags = packet.ReadShort(PacketForm::Compact);
        QueueForEvent().AppendPlayer(playerType, name, flags);
        break;
    }
    default:
        std::printf("Unknown packet - channel %d, length %d. Is this an old version of VelmorAPI.dll?\n",
                    channel, static_cast<int>(packet.GetLength()));
        break;
    }
}

void BridgeClient::OnDisconnect(void* owner, int)
{
    if (auto* client = static_cast<BridgeClient*>(owner))
        client->QueueForEvent().AppendDisconnect();
}

void BridgeClient::SendKeepAlive(void* owner)
{
    auto* client = static_cast<BridgeClient*>(owner);
    if (!client)
        return;
    static const std::uint8_t kEmpty = 0;
    NetHost::Send(client->m_host, 0, kKeepAliveChannel, &kEmpty, 0, 0);
}

} // namespace Corvanth
