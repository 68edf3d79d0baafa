/*
 * Waits for one reply on the feature channel and turns its bytes into success or a failure text.
 * The base class filters the packets and ends the query, while each request type supplies Read,
 * which maps its own codes to an outcome. A successful outcome runs OnSucceeding before the query
 * finishes, and listening stops last.
 */
#include "FeatureRequest.h"

#include "core/GC.h"
#include "net/session/GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

FeatureRequest::FeatureRequest(GameSession* session) : UpdateHandler(session)
{
    session->RequireClient();
    StartListening();
}

bool FeatureRequest::HandlePacket(NetworkPacketEventArgs& args)
{
    ipacket reply;
    if (!TakeReply(args, kChannelFeatureReply, reply))
        return false;
    const std::optional<Outcome> outcome = Read(reply);
    // No outcome means the reply belongs to someone else: the packet is left to the next handler
    // and this request goes on listening.
    if (!outcome)
        return false;
    if (outcome->success)
        OnSucceeding();
    Finish(outcome->text, outcome->success);
    StopListening();
    return true;
}

void FeatureRequest::Trace()
{
    Query<FeatureRequest>::Trace();
    UpdateHandler::Trace();
}

TakeAttachmentRequest::TakeAttachmentRequest(GameSession* session, std::uint32_t letter, std::uint8_t item)
    : FeatureRequest(session), m_item(item)
{
    // The base constructor has already started listening, so the reply to this packet cannot slip
    // by unheard.
    opacket packet(kChannel);
    packet.WriteByte(2);
    packet.WriteMedium(letter);
    packet.WriteByte(item);
    session->Send(packet);
}

std::optional<FeatureRequest::Outcome> TakeAttachmentRequest::Read(ipacket& reply)
{
    switch (reply.ReadByte())
    {
    case 3:
        return FailedWith("@lang:Inventory/No Room");
    case 4:
        // The item tells several waiting requests apart: with 3 and 5 pending, the reply 4, 5 ends
        // only the request for 5.
        if (reply.ReadByte() != m_item)
            return std::nullopt;
        return Succeeded();
    case 11:
        return Succeeded();
    default:
        return std::nullopt;
    }
}

void TakeAttachmentRequest::OnSucceeding()
{
    EventArgs args;
    m_taken.Raise(this, args);
}

void TakeAttachmentRequest::Trace()
{
    FeatureRequest::Trace();
    GC::TraceMember(m_taken);
}

std::optional<FeatureRequest::Outcome> PurchaseRequest::Read(ipacket& reply)
{
    if (reply.ReadByte() != 34)
        return std::nullopt;
    switch (reply.ReadByte())
    {
    case 0:
        return FailedWith("@lang:Inventory/No Room");
    case 1:
        return FailedWith("@lang:Purchasing/Not Enough Money");
    case 2:
        return Succeeded();
    case 3:
        return FailedWith("@lang:Purchasing/No Longer For Sale");
    default:
        // An unlisted result still answers this request, so the default outcome ends it as a
        // failure with the general text.
        return Outcome{};
    }
}

std::optional<FeatureRequest::Outcome> SellRequest::Read(ipacket& reply)
{
    if (reply.ReadByte() != 33)
        return std::nullopt;
    switch (reply.ReadByte())
    {
    case 1:
        return FailedWith("@lang:Selling/Market/Cannot Afford Tax");
    case 3:
        return Succeeded();
    case 111:
        return FailedWith("@lang:Selling/Market/Cannot Afford Citizen Tax");
    case 120:
    case 121:
    case 122:
        // These codes bring their own failure text in the rest of the packet.
        return FailedWith(reply.ReadRestAsString());
    default:
        return Outcome{};
    }
}

std::optional<FeatureRequest::Outcome> SendMailRequest::Read(ipacket& reply)
{
    switch (reply.ReadByte())
    {
    case 5:
        return Succeeded();
    case 6:
        return FailedWith("@lang:Mail.Sending.CantSendToSelf");
    case 7:
        return FailedWith("@lang:Mail.Sending.CantAffordToSend");
    case 14:
        return FailedWith("@lang:Mail.Sending.RecipientNotFound");
    case 27:
        return FailedWith(reply.ReadRestAsString());
    default:
        // The first byte is shared with the replies to other requests, so an unlisted code is
        // passed on and not taken as a failure of this letter.
        return std::nullopt;
    }
}

} // namespace Corvanth
