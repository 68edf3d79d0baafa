/*
 * Sends a byte buffer to the game server as a start packet, data packets and an end packet, then
 * waits for one reply. Start subscribes the object to the session before sending, so the reply
 * finds it listening. HandlePacket claims that reply, finishes the query with its status byte and
 * then unsubscribes.
 */
#include "GmUpload.h"

#include "core/Exceptions.h"
#include "GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <algorithm>

namespace Corvanth
{

GmUpload::GmUpload(GameSession* session) : UpdateHandler(session) {}

void GmUpload::Start(std::uint8_t kind, std::uint16_t id, std::span<const std::uint8_t> bytes)
{
    GameSession* session = GetSession();
    // Refused before subscribing: an upload that sent nothing must not take a later reply.
    session->RequireClient();
    StartListening();
    opacket start(kStartChannel);
    start.WriteByte(kind);
    start.WriteShort(id);
    session->Send(start);
    // 2,500 bytes go out as 1,024, 1,024 and 452; an empty buffer sends only the start and end
    // packets.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes)
    {
        const std::size_t count = std::min(kChunkBytes, bytes.size() - offset);
        const std::uint8_t* chunk =
            CheckBufferRange(static_cast<std::int64_t>(offset), count, bytes.data(), bytes.size());
        opacket data(kDataChannel);
        data.WriteBytes(chunk, static_cast<std::uint32_t>(count));
        session->Send(data);
    }
    session->Send(opacket(kEndChannel));
}

bool GmUpload::HandlePacket(NetworkPacketEventArgs& args)
{
    ipacket reply;
    if (!TakeReply(args, kReplyChannel, reply))
        return false;
    FinishWithCode(reply.ReadByte(), {{1, "No permission."}});
    StopListening();
    return true;
}

void GmUpload::Trace()
{
    GmUploadQuery::Trace();
    UpdateHandler::Trace();
}

} // namespace Corvanth
