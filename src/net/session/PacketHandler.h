#pragma once
// Packet handlers: short-lived objects that claim the one packet answering their request before
// the game session's own dispatch sees it. Main thread only.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

class GameSession;
class NetworkPacketEventArgs;
class ipacket;

// The arguments of the session's RequestPacket event: the network client's packet arguments and
// whether a handler has taken the packet.
class RequestPacketEventArgs : public EventArgs
{
public:
    explicit RequestPacketEventArgs(NetworkPacketEventArgs& packetArgs) : m_packetArgs(&packetArgs) {}

    bool IsHandled() const { return m_handled; }
    void SetHandled() { m_handled = true; }
    NetworkPacketEventArgs& GetPacketArgs() const { return *m_packetArgs; }

private:
    bool m_handled = false;
    NetworkPacketEventArgs* m_packetArgs;
};

class PacketHandler : public virtual GCObject
{
public:
    // A null session raises the argument-null error.
    explicit PacketHandler(GameSession* session);

    // True when this handler consumed the packet. Read only from a copy of the packet, so that
    // a declined packet stays unread for the next handler.
    virtual bool HandlePacket(NetworkPacketEventArgs& args) = 0;

    // Subscribes to the session's RequestPacket event ("eventHandler: Already registered." twice).
    void StartListening();
    // Unsubscribes ("eventHandler: Not registered." when not subscribed).
    void StopListening();

    GameSession* GetSession() const { return m_session; }

    void Trace() override;

protected:
    ~PacketHandler() override = default;

    virtual void OnStartListening() {}
    virtual void OnStopListening() {}

    // The unread part of the received packet (its channel and the bytes from the read position
    // on) into the handler's own packet; only the used bytes are copied.
    static void CopyPacket(const ipacket& source, ipacket& copy);

private:
    GameSession* m_session;
};

// Links a handler to the session's RequestPacket event. Holds the handler strongly, so that a
// subscribed handler (and the request containing it) stays alive while subscribed.
class PacketHandlerDelegate final : public Delegate<GameSession, RequestPacketEventArgs>
{
public:
    explicit PacketHandlerDelegate(PacketHandler* handler) : m_handler(handler) {}
    PacketHandlerDelegate(const PacketHandlerDelegate&) = default;

    void Trace() override;
    bool IsAlive() const override { return m_handler != nullptr; }
    bool Equals(const DelegateBase* other) const override;
    std::size_t GetSize() const override { return sizeof(PacketHandlerDelegate); }
    DelegateBase* CopyTo(void* destination) const override;
    void Invoke(GameSession* sender, RequestPacketEventArgs& args) const override;

    PacketHandler* GetHandler() const { return m_handler; }

private:
    PacketHandler* m_handler;
};

// The base of the GM file and NPC script requests, whose one reply comes on a channel of its own.
class UpdateHandler : public PacketHandler
{
public:
    explicit UpdateHandler(GameSession* session) : PacketHandler(session) {}

protected:
    ~UpdateHandler() override = default;

    // Claims the packet when it came on replyChannel, copying its unread part into reply;
    // false (not claimed) for any other channel.
    static bool TakeReply(NetworkPacketEventArgs& args, std::uint8_t replyChannel, ipacket& reply);
};

} // namespace Corvanth
