#pragma once
// The transport endpoint: one event loop, a fixed set of connection slots and, in server mode,
// listeners; cuts the byte streams into channel frames and runs the encrypted session when keys
// are set. A flat interface over a host pointer that returns result codes and never throws.
// A host belongs to the one thread that calls these functions; callbacks run inside Pump.

#include "NetStats.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct event_base;
struct event;
struct evdns_base;
struct evconnlistener;
struct sockaddr_in;
struct sockaddr;

namespace Corvanth
{

class NetConnection;

using NetConnectCallback = void (*)(void* owner, int slot, std::uint32_t address, const char* addressText,
                                    int failed);
using NetPacketCallback = void (*)(void* owner, int slot, int channel, const std::uint8_t* payload,
                                   int length);
using NetDisconnectCallback = void (*)(void* owner, int slot);
using NetTimerCallback = void (*)(void* owner);
using NetNameCallback = void (*)(void* owner, int slot, const char* hostName);

enum class NetMode
{
    Client = 0,
    Server = 1
};

// One listening address of a server host.
struct NetListener
{
    class NetHost* host = nullptr; // null while not configured
    evconnlistener* listener = nullptr;
    std::uint32_t address = 0; // network order
    std::uint16_t port = 0;    // host order
    int connectionLimit = 0;
    int addressLimit = 0;
    bool signing = false;
    std::uint8_t signingKey[64] = {};
};

class NetHost
{
public:
    static constexpr int kTimingSlots = 16;
    static constexpr int kClientPayloadLimit = 32767;
    static constexpr int kServerPayloadLimit = 32766;

    static NetHost* CreateClient(int connectionSlots);
    static NetHost* CreateServer(int connectionSlots, int listenerSlots);
    static void Destroy(NetHost* host);

    static void SetCallbacks(NetHost* host, void* owner, NetConnectCallback connect, NetPacketCallback packet,
                             NetDisconnectCallback disconnect, NetTimerCallback timer, NetNameCallback name);
    static int SetListener(NetHost* host, int listenerSlot, const char* address, int port,
                           int connectionLimit, int addressLimit, const char* keyText);
    static int Start(NetHost* host, int timerMilliseconds);
    static int Connect(NetHost* host, int slot, const char* address, int port, const char* keyText);
    static int Send(NetHost* host, int slot, int channel, const void* payload, int length, int flags);
    static int Pump(NetHost* host, int timeoutMilliseconds, int flags);
    static void Interrupt(NetHost* host);
    // The chat bridge's name for Interrupt.
    static void BreakLoop(NetHost* host) { Interrupt(host); }
    static void Stop(NetHost* host);

    static NetConnection* GetConnection(NetHost* host, int slot);
    static void CloseConnection(NetHost* host, int slot);
    static int GetSendBacklog(NetHost* host, int slot);

    static void GetConnectionStats(NetHost* host, int slot, float* values);
    static void GetChannelStats(NetHost* host, int channel, float* values);
    static void BeginTiming(NetHost* host, int slot);
    static void EndTiming(NetHost* host, int slot);
    static float GetTimingLoad(NetHost* host, int slot);

    // The housekeeping the timers run; public so that an owner (or a test) can run it at once.
    static void OnSecondTick(NetHost* host);
    static void OnMinuteTick(NetHost* host);

    NetMode GetMode() const { return m_mode; }
    int GetSlotCount() const { return static_cast<int>(m_connections.size()); }
    int GetPayloadLimit() const
    {
        return m_mode == NetMode::Client ? kClientPayloadLimit : kServerPayloadLimit;
    }

    ~NetHost();

private:
    friend class NetConnection;
    struct ChannelStats
    {
        NetStats current;
        NetStats last;
    };

    NetHost(NetMode mode, int connectionSlots, int listenerSlots);
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    static void OnAccept(evconnlistener* listener, int socket, ::sockaddr* address, int length,
                         void* context);
    static void OnPumpTimer(int, short, void* context);
    static void OnOwnerTimer(int, short, void* context);
    static void OnSecondTimer(int, short, void* context);
    static void OnMinuteTimer(int, short, void* context);
    void Admit(NetListener& listener, int socket, const ::sockaddr* address, int length);
    void TearDownClosed();

    NetMode m_mode;
    void* m_owner = nullptr;
    NetConnectCallback m_connectCallback = nullptr;
    NetPacketCallback m_packetCallback = nullptr;
    NetDisconnectCallback m_disconnectCallback = nullptr;
    NetTimerCallback m_timerCallback = nullptr;
    NetNameCallback m_nameCallback = nullptr;
    event_base* m_base = nullptr;
    evdns_base* m_dns = nullptr;
    // Ends a pump with a time-out; armed only while that pump runs.
    event* m_pumpTimer = nullptr;
    event* m_ownerTimer = nullptr;
    event* m_secondTimer = nullptr;
    event* m_minuteTimer = nullptr;
    std::vector<std::unique_ptr<NetConnection>> m_connections;
    std::vector<NetListener> m_listeners;
    ChannelStats m_channelStats[256];
    std::uint32_t m_timingCurrent[kTimingSlots] = {};
    std::uint32_t m_timingLast[kTimingSlots] = {};
    std::chrono::steady_clock::time_point m_timingStart;
};

// Starts the secure random generator; 0 in every case (the result is not examined).
int NetInit();
// libevent's process-wide log sink: "network <label>:<message>" on standard error.
void NetLogCallback(int severity, const char* message);
// IPv4 socket address from a dotted text; false when the text is not a dotted IPv4 address.
bool MakeSockAddr(sockaddr_in* address, const char* text, int port);

} // namespace Corvanth
