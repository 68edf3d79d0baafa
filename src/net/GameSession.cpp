/*
 * Wraps the packet path of a session: OnPacketReceived passes a packet to HandlePacket under a
 * catch, and OfferPacket raises the event through which subscribers can claim a packet before the
 * session's own dispatch.
 */
#include "net/GameSession.h"

#include "core/GC.h"
#include "net/NetworkClient.h"
#include "net/NpcScriptLoader.h"
#include "net/NpcScriptUpload.h"
#include "net/PacketHandler.h"
#include "net/ipacket.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{

GameSession::GameSession(NetService* service, ConnectionStage* previous) : ConnectionStage(service, previous)
{
}

bool GameSession::OfferPacket(NetworkPacketEventArgs& args)
{
    RequestPacketEventArgs request(args);
    RaiseRequestPacket(request);
    return request.IsHandled();
}

NpcScriptLoaderQuery* GameSession::RequestNpcScript(std::u16string_view name)
{
    return GC::New<NpcScriptLoader>(this, name);
}

NpcScriptUploadQuery* GameSession::NewNpcScriptUpload()
{
    return GC::New<NpcScriptUpload>(this);
}

void GameSession::RaiseRequestPacket(RequestPacketEventArgs& args)
{
    m_requestPacket.Raise(this, args);
}

void GameSession::OnPacketReceived(NetworkPacketEventArgs& args)
{
    try
    {
        HandlePacket(args);
    }
    catch (const std::exception& error)
    {
        // The packet may be null here; the log then shows channel -1.
        const ipacket* packet = args.GetPacket();
        std::fprintf(stderr, "game session: packet of channel %d dropped: %s\n",
                     packet != nullptr ? static_cast<int>(packet->GetChannel()) : -1, error.what());
    }
}

void GameSession::Trace()
{
    ConnectionStage::Trace();
    // The event is this class's own member, so the base's Trace does not reach it; left out, the
    // collector would not learn what it refers to.
    GC::TraceMember(m_requestPacket);
}

} // namespace Corvanth
