#pragma once
// The abstract in-game session: the last stage of the login chain, through which the windows
// and tools talk to the game; it offers every packet to the registered packet handlers before
// its own channel dispatch. Main thread only.

#include "core/Event.h"
#include "net/ChatBridge.h"
#include "net/ConnectionStage.h"

#include <string>

namespace Corvanth
{

class NpcScriptLoaderQuery;
class NpcScriptUploadQuery;
class RequestPacketEventArgs;
class opacket;

class GameSession : public ConnectionStage, public ChatLineSender
{
public:
    GameSession(NetService* service, ConnectionStage* previous);

    // Offers the packet to the subscribed packet handlers, oldest first; true when one took it.
    bool OfferPacket(NetworkPacketEventArgs& args);
    // The session's dispatch of one packet of the game connection; an implementation calls
    // OfferPacket first and skips its own channel switch when that returns true.
    virtual void HandlePacket(NetworkPacketEventArgs& args) = 0;
    // One chat line to the game server, the first word being the chat command.
    void SendChat(const std::u16string& line) override = 0;

    // Sends on the service's current network client (argument-null error without one).
    int Send(const opacket& packet) const { return SendPacket(packet); }

    // A load of the named script, already sent.
    NpcScriptLoaderQuery* RequestNpcScript(std::u16string_view name);
    // An idle save; the editor subscribes, then calls Send.
    NpcScriptUploadQuery* NewNpcScriptUpload();

    Event<GameSession, RequestPacketEventArgs>& RequestPacket() { return m_requestPacket; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.GameSession"; }
    std::size_t GetSize() const override { return sizeof(GameSession); }

protected:
    ~GameSession() override = default;

    virtual void RaiseRequestPacket(RequestPacketEventArgs& args);
    // Exceptions never leave the packet path: a failing packet is logged in one line and dropped.
    void OnPacketReceived(NetworkPacketEventArgs& args) override;

private:
    Event<GameSession, RequestPacketEventArgs> m_requestPacket;
};

} // namespace Corvanth
