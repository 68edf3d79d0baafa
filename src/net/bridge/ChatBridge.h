#pragma once
// The local chat-bridge listener: while the "API" setting is on, a plaintext server host on
// 127.0.0.1:14804 that hands game chat and presence to bridge programs and passes their chat to
// the game session. Main thread only; pumped by the net service's per-frame step.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Corvanth
{

class NetHost;
class NetService;
class ipacket;
class opacket;

// What the bridge needs of the game session: one chat line sent to the game server.
class ChatLineSender
{
public:
    virtual void SendChat(const std::u16string& line) = 0;

protected:
    ~ChatLineSender() = default;
};

class ChatBridge
{
public:
    static constexpr const char* kAddress = "127.0.0.1";
    static constexpr int kPort = 14804;
    static constexpr int kConnectionSlots = 20;
    static constexpr std::uint8_t kChatChannel = 1;
    static constexpr std::uint8_t kPlayerChannel = 2;
    static constexpr std::uint8_t kKeepAliveChannel = 255;

    // The game session of the service while it is current in the chain, else none.
    explicit ChatBridge(NetService& service);
    // The session is found by the given function (null result: not in game).
    explicit ChatBridge(std::function<ChatLineSender*()> findSession);
    ~ChatBridge();
    ChatBridge(const ChatBridge&) = delete;
    ChatBridge& operator=(const ChatBridge&) = delete;

    // Opens or closes the listener when the setting changed since the last call.
    void Update(bool enabled);
    // Update, then a non-blocking pump of the listener.
    void UpdateAndPump(bool enabled);
    void Close();
    bool IsOpen() const { return m_host != nullptr; }
    bool IsEnabled() const { return m_enabled; }

    void SendChatEvent(std::uint8_t kind, std::u16string_view message, std::u16string_view senderName,
                       std::uint16_t flags);
    void SendPlayerEvent(std::uint8_t event, std::u16string_view playerName, std::uint16_t flags);
    void Broadcast(const opacket& packet);
    void SendTo(int slot, const opacket& packet);

    // One message of a bridge client.
    void OnPacket(ipacket& packet);

private:
    static void OnConnected(void* owner, int slot, std::uint32_t address, const char* addressText,
                            int failed);
    static void OnFrame(void* owner, int slot, int channel, const std::uint8_t* payload, int length);
    static void OnDisconnected(void* owner, int slot);

    void Open();

    std::function<ChatLineSender*()> m_findSession;
    bool m_enabled = false;
    NetHost* m_host = nullptr;
};

} // namespace Corvanth
