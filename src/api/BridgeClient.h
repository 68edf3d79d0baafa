#pragma once
// One chat-bridge connection to a running client on this machine: owns a one-slot client
// transport, turns what it reports into queued events and writes the library's chat packets.
// No locks: the thread that calls it owns it, and the transport's callbacks run inside its
// calls.

#include "api/BridgeEvent.h"
#include "api/BridgeEventQueue.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Corvanth
{

class NetHost;

class BridgeClient
{
public:
    static constexpr const char* kClientAddress = "127.0.0.1";
    static constexpr int kClientPort = 14804;
    static constexpr int kKeepAliveIntervalMs = 10000;
    static constexpr std::uint8_t kChatChannel = 1;
    static constexpr std::uint8_t kPlayerChannel = 2;
    static constexpr std::uint8_t kKeepAliveChannel = 255;
    static constexpr std::uint8_t kTellType = 0x54;

    // Initialises the network, builds the transport and starts it; null when any step fails.
    static std::unique_ptr<BridgeClient> Create() noexcept;
    ~BridgeClient();
    BridgeClient(const BridgeClient&) = delete;
    BridgeClient& operator=(const BridgeClient&) = delete;

    // Starts connecting; the transport's connect result.
    int RequestConnect() noexcept;
    // Starts connecting and waits for the outcome: 0 up, -11 failed, -10 no connect event came.
    int Connect() noexcept;
    // Gives up the current event and hands out the oldest queued one, pumping the network
    // while none is queued: 0 with event set, -1 none (or a time-out below -1), -2 the pump
    // failed. The event stays valid until the next call (Connect included) or destruction.
    int GetEvent(int timeoutMs, const BridgeEvent*& event) noexcept;
    // The two sends: the transport's result (-5 without a connection).
    int SendChat(std::uint8_t chatType, std::string_view text) noexcept;
    int SendTell(std::string_view name, std::string_view text) noexcept;

private:
    BridgeClient() = default;

    // Ends the running pump once its callbacks are done, and gives the queue to append to (an
    // event for which memory runs out is dropped).
    BridgeEventQueue& QueueForEvent() noexcept;
    int SendPayload(const std::uint8_t* payload, std::uint32_t length) noexcept;
    // Turns one received frame into a queued event, or prints the unknown-packet line.
    void DecodePacket(int channel, const std::uint8_t* payload, int length);
    // The same for a frame whose fields are not all there, through the packet reader.
    void DecodeIncomplete(int channel, const std::uint8_t* payload, int length);

    static void OnConnect(void* owner, int slot, std::uint32_t address, const char* addressText, int outcome);
    static void OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length);
    static void OnDisconnect(void* owner, int slot);
    static void SendKeepAlive(void* owner);

    NetHost* m_host = nullptr;
    // The record of the current event stays in the queue's ring: events are appended only
    // while the network is pumped, and GetEvent gives the current one up before it pumps.
    BridgeEventQueue m_queue;
};

} // namespace Corvanth
