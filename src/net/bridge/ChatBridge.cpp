/*
 * Lets outside programs chat through the game over a small NetHost server. UpdateAndPump opens or
 * closes the server when the setting changes and then pumps the host, whose event loop hands
 * messages through OnFrame to OnPacket. OnPacket turns a chat message into one text line for the
 * current session's SendChat. The other way, SendChatEvent and SendPlayerEvent build a packet and
 * offer it to each connection slot. m_host is null while the bridge is closed, and sending then
 * does nothing.
 */
#include "ChatBridge.h"

#include "core/Text.h"
#include "net/stages/ConnectionStage.h"
#include "net/wire/NetHost.h"
#include "net/stages/NetService.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{

// The service is captured by reference and must outlive the bridge. The lookup gives null when
// there is no session or it can't take chat lines.
ChatBridge::ChatBridge(NetService& service)
    : m_findSession([&service]() -> ChatLineSender*
                    { return dynamic_cast<ChatLineSender*>(service.FindGameSession()); })
{
}

ChatBridge::ChatBridge(std::function<ChatLineSender*()> findSession) : m_findSession(std::move(findSession))
{
}

ChatBridge::~ChatBridge()
{
    Close();
}

void ChatBridge::Update(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Stored before Open and kept whatever its outcome, so that a failed start is not tried again
    // on each call.
    m_enabled = enabled;
    if (enabled)
        Open();
    else if (m_host != nullptr)
    {
        NetHost* host = m_host;
        // Cleared before Destroy, so that a send made while the host is going down finds no host.
        m_host = nullptr;
        NetHost::Destroy(host);
    }
}

void ChatBridge::Open()
{
    NetHost* host = NetHost::CreateServer(kConnectionSlots, 1);
    if (host == nullptr)
        return;
    NetHost::SetCallbacks(host, this, &ChatBridge::OnConnected, &ChatBridge::OnFrame,
                          &ChatBridge::OnDisconnected, nullptr, nullptr);
    // A port in use or a failed start leaves the bridge closed until the setting is switched
    // off and on again.
    if (NetHost::SetListener(host, 0, kAddress, kPort, kConnectionSlots, kConnectionSlots, nullptr) != 0 ||
        NetHost::Start(host, 0) != 0)
    {
        NetHost::Destroy(host);
        return;
    }
    m_host = host;
}

void ChatBridge::UpdateAndPump(bool enabled)
{
    Update(enabled);
    if (m_host != nullptr)
        NetHost::Pump(m_host, 0, 0);
}

// Also resets the setting, so a later Update(true) opens the bridge again.
void ChatBridge::Close()
{
    m_enabled = false;
    if (m_host != nullptr)
    {
        NetHost* host = m_host;
        m_host = nullptr;
        NetHost::Destroy(host);
    }
}

void ChatBridge::SendChatEvent(std::uint8_t kind, std::u16string_view message, std::u16string_view senderName,
                               std::uint16_t flags)
{
    opacket packet(kChatChannel);
    packet.WriteByte(kind);
    packet.WriteUtf8String(message);
    packet.WriteUtf8String(senderName);
    packet.WriteShortForm(flags, PacketForm::Compact);
    Broadcast(packet);
}

void ChatBridge::SendPlayerEvent(std::uint8_t event, std::u16string_view playerName, std::uint16_t flags)
{
    opacket packet(kPlayerChannel);
    packet.WriteByte(event);
    packet.WriteUtf8String(playerName);
    packet.WriteShortForm(flags, PacketForm::Compact);
    Broadcast(packet);
}

void ChatBridge::Broadcast(const opacket& packet)
{
    for (int slot = 0; slot < kConnectionSlots && m_host != nullptr; ++slot)
        SendTo(slot, packet);
}

void ChatBridge::SendTo(int slot, const opacket& packet)
{
    if (m_host == nullptr)
        return;
    // Empty slots refuse with -5; nothing to report.
    NetHost::Send(m_host, slot, packet.GetChannel(), packet.GetData(), static_cast<int>(packet.GetLength()),
                  0);
}

void ChatBridge::OnPacket(ipacket& packet)
{
    // Looked up for each packet, so that no pointer to an ended session is kept.
    ChatLineSender* session = m_findSession ? m_findSession() : nullptr;
    const int channel = packet.GetChannel();
    if (channel == kKeepAliveChannel)
        return;
    if (channel != kChatChannel)
    {
        std::printf(
            "Unknown packet - channel %d, length %d. Is this a mismatched version of VelmorAPI.dll?\n",
            channel, static_cast<int>(packet.GetLength()));
        std::fflush(stdout);
        return;
    }
    if (session == nullptr)
        return;
    const std::uint8_t kind = packet.ReadByte();
    // The text comes before the name in the packet, so 'T' can read its name only after this.
    const std::u16string text = Trim(packet.ReadUtf8String());
    if (text.empty())
        return;
    switch (kind)
    {
    case 'A':
    case 'B':
    case 'G':
    case 'S':
    case 'W':
    case 'Y':
    {
        // Kind 'S' with the text "hello" becomes the line "S hello".
        std::u16string line(1, static_cast<char16_t>(kind));
        line += u' ';
        line += text;
        session->SendChat(line);
        return;
    }
    case 'T':
    {
        std::u16string name = Trim(packet.ReadUtf8String());
        if (name.empty())
            return;
        // Spaces separate the parts of the line, so those inside the name become slashes: the name
        // "Ann Lee" and the text "hi" give "T Ann/Lee hi".
        for (char16_t& unit : name)
            if (unit == u' ')
                unit = u'/';
        session->SendChat(u"T " + name + u" " + text);
        return;
    }
    default:
        std::printf("Unknown chat type %d.\n", static_cast<int>(kind));
        std::fflush(stdout);
        return;
    }
}

void ChatBridge::OnConnected(void*, int, std::uint32_t, const char*, int)
{
    std::fputs("API connected\n", stdout);
    std::fflush(stdout);
}

void ChatBridge::OnDisconnected(void*, int)
{
    std::fputs("API disconnected\n", stdout);
    std::fflush(stdout);
}

void ChatBridge::OnFrame(void* owner, int, int channel, const std::uint8_t* payload, int length)
{
    // The owner is the bridge pointer that Open gave to SetCallbacks.
    auto* bridge = static_cast<ChatBridge*>(owner);
    // Runs inside the host's event loop: a bad message is logged and dropped, never thrown.
    try
    {
        ipacket packet(static_cast<std::uint8_t>(channel), payload, static_cast<std::uint32_t>(length));
        bridge->OnPacket(packet);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "chat bridge: message dropped: %s\n", error.what());
    }
}

} // namespace Corvanth
