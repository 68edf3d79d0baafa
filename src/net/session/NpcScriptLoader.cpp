/*
 * Requests one NPC script by name and turns the reply into a record. The constructor subscribes
 * and sends; HandlePacket reads the fields in wire order, stores the record, finishes the query
 * and unsubscribes. The reads must keep their order, because each one starts where the last ended.
 */
#include "NpcScriptLoader.h"

#include "core/Text.h"
#include "GameSession.h"
#include "net/wire/NetworkClient.h"
#include "NpcScriptUpload.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

NpcScriptLoader::NpcScriptLoader(GameSession* session, std::u16string_view name) : UpdateHandler(session)
{
    // A constructor that threw after subscribing would leave its freed handler on the session.
    session->RequireClient();
    StartListening();
    opacket packet(kRequestChannel);
    packet.WriteString(ToLatin1(name), 16, ' ');
    session->Send(packet);
}

bool NpcScriptLoader::HandlePacket(NetworkPacketEventArgs& args)
{
    ipacket packet;
    if (!TakeReply(args, kReplyChannel, packet))
        return false;
    const std::uint8_t code = packet.ReadByte();
    if (code == 0)
    {
        NpcScriptInfo script;
        script.name = Trim(FromLatin1(packet.ReadString(16)));
        script.npcName = Trim(DecodeServerUtf8(packet.ReadString(16)));
        // The order of this list is the wire order of the seven shorts.
        for (std::int16_t* field : {&script.picture, &script.weapon, &script.shield, &script.helmet,
                                    &script.gauntlets, &script.boots, &script.armor})
            *field = static_cast<std::int16_t>(packet.ReadShort());
        script.sex = packet.ReadByte();
        script.cape = static_cast<std::int16_t>(packet.ReadShort());
        script.greaves = static_cast<std::int16_t>(packet.ReadShort());
        script.reserved = packet.ReadByte();
        // One 24-bit value holds all three colours, red in its low byte.
        const std::uint32_t colour = packet.ReadUInt24();
        // For example 0x804020 gives red 0x20, green 0x40 and blue 0x80.
        script.red = static_cast<std::uint8_t>(colour & 0xFF);
        script.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        script.blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        // Hue travels in thousandths, saturation and value in tenths: 120500 becomes 120.5 and 755
        // becomes 75.5.
        script.hue = static_cast<float>(packet.ReadMedium() / 1000.0);
        script.saturation = static_cast<float>(packet.ReadShort() / 10.0);
        script.value = static_cast<float>(packet.ReadShort() / 10.0);
        const std::uint16_t length = packet.ReadShort();
        script.script = DecodeServerUtf8(packet.ReadString(length));
        // Stored before the query finishes, since subscribers may call GetScript from the
        // Completed event. A failure code leaves the default record in place.
        m_script = std::move(script);
    }
    FinishWithCode(code, {{1, "No permission."}, {2, "Script not found."}});
    StopListening();
    return true;
}

void NpcScriptLoader::Trace()
{
    NpcScriptLoaderQuery::Trace();
    UpdateHandler::Trace();
}

} // namespace Corvanth
