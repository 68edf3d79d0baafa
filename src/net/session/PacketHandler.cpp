/*
 * Connects handlers to the session's RequestPacket event and passes them incoming packets.
 * StartListening appends a delegate wrapping the handler; the delegate's Invoke offers it each
 * packet not yet taken, and StopListening removes the delegate again. Reply handlers use TakeReply
 * to check the channel and get their own copy to read.
 */
#include "PacketHandler.h"

#include "core/EventHandlerList.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <new>
#include <typeinfo>

namespace Corvanth
{

PacketHandler::PacketHandler(GameSession* session) : m_session(session)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
}

void PacketHandler::StartListening()
{
    EventHandlerList::Append(m_session->RequestPacket(), PacketHandlerDelegate(this));
    OnStartListening();
}

void PacketHandler::StopListening()
{
    // The hook runs before removal, mirroring StartListening, so both hooks run while the handler
    // is subscribed.
    OnStopListening();
    EventHandlerList::RemoveMatching(m_session->RequestPacket(), PacketHandlerDelegate(this));
}

void PacketHandler::CopyPacket(const ipacket& source, ipacket& copy)
{
    copy.Load(source.GetRemaining(), source.GetRemaining(), source.GetReadPointer());
    copy.SetChannel(source.GetChannel());
}

bool UpdateHandler::TakeReply(NetworkPacketEventArgs& args, std::uint8_t replyChannel, ipacket& reply)
{
    if (args.GetPacket()->GetChannel() != replyChannel)
        return false;
    CopyPacket(*args.GetPacket(), reply);
    return true;
}

void PacketHandler::Trace()
{
    // Needs no null check, as the constructor refuses a null session.
    GC::AddRoot(m_session);
}

void PacketHandlerDelegate::Trace()
{
    if (m_handler != nullptr)
        GC::AddRoot(m_handler);
}

bool PacketHandlerDelegate::Equals(const DelegateBase* other) const
{
    // Equality depends on the exact type and the handler, which lets StopListening find its entry
    // with a freshly built delegate.
    if (other == nullptr || typeid(*other) != typeid(*this))
        return false;
    return static_cast<const PacketHandlerDelegate*>(other)->m_handler == m_handler;
}

DelegateBase* PacketHandlerDelegate::CopyTo(void* destination) const
{
    return ::new (destination) PacketHandlerDelegate(*this);
}

void PacketHandlerDelegate::Invoke(GameSession*, RequestPacketEventArgs& args) const
{
    // The first handler to claim a packet wins; later ones are not asked.
    if (args.IsHandled())
        return;
    if (m_handler->HandlePacket(args.GetPacketArgs()))
        args.SetHandled();
}

} // namespace Corvanth
