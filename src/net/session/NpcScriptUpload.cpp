/*
 * Packs an NPC script record into one packet, sends it and collects the server's answer. Send lets
 * Encode measure the record first: one that is too long fails the query at once, without
 * subscribing. Otherwise the object listens until HandlePacket claims the reply, stores its text
 * lines and finishes the query. The two text helpers here are shared with the script loader. Since
 * a query finishes only once, each object serves a single save.
 */
#include "NpcScriptUpload.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <cmath>

namespace Corvanth
{
namespace
{

// Name, NPC name, nine shorts, two bytes, three colour bytes, a medium and two shorts.
constexpr std::size_t kHeaderBytes = 16 + 16 + 9 * 2 + 2 + 3 + 3 + 2 * 2;

} // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // The early return guarantees that text[maxBytes] exists. With a limit of 16 and a two-byte
    // character at indexes 15 and 16, end drops to 15 and the character is left out whole.
    std::size_t end = maxBytes;
    // Back off continuation bytes so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::u16string DecodeServerUtf8(std::string_view bytes)
{
    // Only decoding errors become an empty text; other exceptions pass through.
    try
    {
        return DecodeUtf8(bytes.data(), bytes.size(), true);
    }
    catch (const UnicodeException&)
    {
        return {};
    }
}

NpcScriptUpload::NpcScriptUpload(GameSession* session) : UpdateHandler(session) {}

std::size_t NpcScriptUpload::Encode(const NpcScriptInfo& script, opacket& packet)
{
    const std::string body = ToUtf8(script.script);
    // The header takes 62 bytes, so the script body may have at most 32,704 bytes of UTF-8,
    // counted after conversion and not in characters.
    const std::size_t total = kHeaderBytes + body.size();
    if (total > kMaxPayload)
        return total;
    packet.Reset();
    packet.SetChannel(kRequestChannel);
    packet.WriteString(ToLatin1(script.name), 16, ' ');
    // Cut at a character boundary, so the server never sees half a character.
    packet.WriteString(CutUtf8(ToUtf8(script.npcName), 16), 16, ' ');
    // The field order must match the order in which the loader reads its reply.
    for (std::int16_t field : {script.picture, script.weapon, script.shield, script.helmet, script.gauntlets,
                               script.boots, script.armor})
        packet.WriteShort(static_cast<std::uint16_t>(field));
    packet.WriteByte(script.sex);
    packet.WriteShort(static_cast<std::uint16_t>(script.cape));
    packet.WriteShort(static_cast<std::uint16_t>(script.greaves));
    packet.WriteByte(script.reserved);
    packet.WriteByte(script.red);
    packet.WriteByte(script.green);
    packet.WriteByte(script.blue);
    // Adding 0.5 before the truncating cast rounds positive values to the nearest step: a
    // saturation of 75.26 gives 753.1 and is sent as 753. The signed cast comes first because
    // converting a negative floating-point value straight to unsigned is undefined.
    packet.WriteMedium(static_cast<std::uint32_t>(static_cast<std::int64_t>(script.hue * 1000.0 + 0.5)));
    packet.WriteShort(static_cast<std::uint16_t>(static_cast<std::int32_t>(script.saturation * 10.0 + 0.5)));
    packet.WriteShort(static_cast<std::uint16_t>(static_cast<std::int32_t>(script.value * 10.0 + 0.5)));
    packet.WriteBytes(body.data(), static_cast<std::uint32_t>(body.size()));
    return total;
}

void NpcScriptUpload::Send(const NpcScriptInfo& script)
{
    opacket packet(kRequestChannel);
    const std::size_t length = Encode(script, packet);
    // A body of 40,000 bytes makes 40,062 in total and is reported as 7,296 bytes too long.
    if (length > kMaxPayload)
    {
        std::u16string text = u"This script is {Bytes} byte(s) too long and cannot be saved.";
        ReplacePlaceholderUInt(text, u"Bytes", static_cast<unsigned>(length - kMaxPayload));
        Finish(ToUtf8(text), false);
        return;
    }
    // Refused before subscribing: an upload that sent nothing must not take a later reply.
    GetSession()->RequireClient();
    StartListening();
    GetSession()->Send(packet);
}

bool NpcScriptUpload::HandlePacket(NetworkPacketEventArgs& args)
{
    ipacket packet;
    if (!TakeReply(args, kReplyChannel, packet))
        return false;
    const std::uint8_t code = packet.ReadByte();
    // A failed compilation also carries text lines, so code 3 is read like success; other codes
    // leave the output unchanged.
    if (code == 0 || code == 3)
    {
        std::u16string output;
        // Separators go between lines only, and blank lines are kept: "a", "" and "b" become
        // "a\n\nb".
        for (bool first = true; packet.HasMore(); first = false)
        {
            ipacket line = packet.ReadSubpacket();
            if (!first)
                output += u'\n';
            output += DecodeServerUtf8(line.ReadRestAsString());
        }
        // Set before finishing, so that subscribers to either event can already read GetOutput.
        m_output = std::move(output);
    }
    FinishWithCode(code, {{1, "No permission."},
                          {2, "Bad script name."},
                          {3, "Compilation failed."},
                          {4, "Script may not be empty."}});
    StopListening();
    return true;
}

void NpcScriptUpload::Trace()
{
    NpcScriptUploadQuery::Trace();
    UpdateHandler::Trace();
}

} // namespace Corvanth
