#pragma once
// One occupied connection slot of a NetHost: the buffered socket, the queue of frames waiting
// for the session, the fixed receive buffer and its frame parser, and the session security.
// Owned by its host, on the host's thread; torn down only by the host's one-second tick.

#include "NetSecurity.h"
#include "NetStats.h"

#include <cstddef>
#include <cstdint>

struct bufferevent;
struct evbuffer;
struct evdns_request;

namespace Corvanth
{

class NetHost;

enum class NetRole
{
    Outgoing = 0,
    Accepted = 1
};

class NetConnection
{
public:
    // 2 header bytes, the channel byte, 32,767 payload bytes and the 2-byte tag.
    static constexpr int kMaxFrameSize = 32772;
    // Several of the largest frames: a bulk stream is read (and decrypted) in large steps, and
    // the partial frame at the end is moved to the front once per step rather than per frame.
    static constexpr int kReceiveBufferSize = 4 * kMaxFrameSize;
    static constexpr int kMaxQueuedFrame = 32770;

    NetConnection(NetHost& host, NetRole role, int slot, bufferevent* socket, evbuffer* pending);
    ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    NetRole GetRole() const { return m_role; }
    int GetSlot() const { return m_slot; }
    bool IsOpen() const { return m_open; }
    bool IsClosed() const { return m_closed; }
    bool IsReady() const { return m_ready; }
    bool IsEncrypted() const { return m_encrypted; }
    std::uint32_t GetPeerAddress() const { return m_peerAddress; }
    const char* GetPeerAddressText() const { return m_peerAddressText; }
    int GetHandshakeTicks() const { return m_handshakeTicks; }
    const NetStats& GetLastStats() const { return m_last; }
    NetSecurity& GetSecurity() { return m_security; }

    void SetPeer(std::uint32_t address);
    void SetUp();
    void MarkClosed();
    void SetOpen() { m_open = true; }
    // Runs once: sends the handshake (or becomes ready), flushes, raises the connect callback.
    void OnConnected();
    // Sends one frame of `head` (length field and channel) and the payload, scrambled first
    // when asked: straight into the socket's output once the session is ready and nothing
    // waits before it, else through the pending-frame queue.
    void SendFrame(const std::uint8_t* head, int headSize, const std::uint8_t* payload, int length,
                   bool scramble);
    void QueueFrame(const std::uint8_t* frame, int length);
    void FlushQueue();
    void OnRead();
    void OnEvent(short what);
    void CountTick();
    void RollStatsWindow();
    void StartNameLookup();
    // Cancels the lookup, frees the buffers and wipes the security block.
    void Release();
    int GetSendBacklog() const;

    NetStats& CurrentStats() { return m_current; }

private:
    static void ReadCallback(bufferevent* socket, void* context);
    static void EventCallback(bufferevent* socket, short what, void* context);
    static void NameCallback(int result, char type, int count, int ttl, void* addresses, void* context);

    // A complete frame found in the receive buffer, waiting for its packet callback.
    struct ReceivedFrame
    {
        std::uint32_t payloadOffset;
        std::uint16_t length;
        std::uint8_t channel;
        std::uint16_t totalSize;
    };
    // Frames parsed before their callbacks run, so that one clock reading serves them all.
    static constexpr int kDeliveryBatch = 256;

    // Parses up to a batch of complete frames into m_batch and returns how many; `refused` is
    // set when the frame after them is refused (a zero length from a server, a tag that does
    // not match) and the connection must close.
    int ParseFrames(bool& refused);
    // Parses up to a batch of frames and raises their callbacks; the number delivered, or -1
    // when the connection was closed.
    int DeliverFrames();
    bool ParseHandshake();
    // Seals a frame of `size` bytes in place when encrypted (its buffer has room for the tag)
    // and writes it to the socket.
    void WriteSealed(std::uint8_t* frame, std::size_t size);
    // Writes bytes ready for the wire to the socket, or behind what waits in its output.
    void WriteOut(const std::uint8_t* bytes, std::size_t size);
    void CompactReceiveBuffer();
    // Reads from the socket itself, once libevent's input buffer is empty, straight into the
    // receive buffer: one copy fewer and several frames per wake-up. 0 when nothing was there
    // (the connection is marked closed at the end of the stream or on an error).
    std::size_t ReadSocket(std::uint8_t* bytes, std::size_t room);

    NetHost& m_host;
    NetRole m_role;
    int m_slot;
    bool m_open = false;
    bool m_closed = false;
    bool m_connectedStepDone = false;
    bool m_ready = false;
    bool m_encrypted = false;
    int m_handshakeTicks = 0;
    bufferevent* m_socket;
    evbuffer* m_pending;
    evdns_request* m_nameLookup = nullptr;
    std::uint32_t m_peerAddress = 0;
    char m_peerAddressText[16] = {};
    NetStats m_current;
    NetStats m_last;
    NetSecurity m_security;
    int m_fill = 0;
    int m_consumed = 0;
    ReceivedFrame m_batch[kDeliveryBatch];
    std::uint8_t m_receive[kReceiveBufferSize];
};

} // namespace Corvanth
