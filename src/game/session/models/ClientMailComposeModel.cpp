/*
 * Gathers the texts and items of one letter and writes them as a single packet. The setters only
 * store values, with CanAttach guarding what SetAttachment puts in a slot. Send then trims,
 * converts and cuts the texts and writes them in a fixed order. It leaves the fields as they are,
 * so another call would send the same letter again.
 */
#include "ClientMailComposeModel.h"

#include "ItemCells.h"
#include "ItemFees.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/session/NpcScriptUpload.h"
#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"
#include "world/sprites/Object.h"

#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kChannel = kChannelFeatureRequest;
constexpr std::uint8_t kSendLetter = 3;
// With subject and recipient both at 255 bytes, the message gets 32,767 - 10 - 255 - 255 = 32,247
// bytes, which fits its two-byte length.
constexpr std::size_t kPacketLimit = 32'767;
// Sub-code, four cell codes, two length bytes, the message length and the fifth cell code.
constexpr std::size_t kFixedBytes = 10;

} // namespace

ClientMailComposeModel::ClientMailComposeModel(ClientGameSession* session) : m_session(session)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
}

bool ClientMailComposeModel::CanAttach(GCObject* object) const
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    return ItemCells::IsInInventory(dynamic_cast<Object*>(object));
}

void ClientMailComposeModel::SetAttachment(int index, GCObject* item)
{
    if (index < 0 || index >= kSlotCount)
        ThrowArgumentOutOfRangeException("index");
    // Null empties the slot and must skip CanAttach, which throws on null.
    if (item != nullptr && !CanAttach(item))
        throw std::invalid_argument("item: Cannot mail item.");
    m_attachments[static_cast<std::size_t>(index)] = dynamic_cast<Object*>(item);
}

std::int64_t ClientMailComposeModel::GetPostage() const
{
    if (m_session->HasTag("Citizen"))
        return 0;
    std::int64_t postage = 0;
    // Empty slots reach GetFee as null, so it has to accept one.
    for (const Object* object : m_attachments)
        postage += ItemFees::GetFee(object);
    return postage;
}

GCObject* ClientMailComposeModel::Send(std::string& error)
{
    std::string recipient = ToLatin1(Trim(m_recipient));
    // Only the recipient is required; subject and message may be empty.
    if (recipient.empty())
    {
        error = "All fields must be filled out.";
        return nullptr;
    }
    // Latin-1 has one byte per character, so a plain resize can't split one. The UTF-8 texts need
    // CutUtf8.
    if (recipient.size() > kFieldLimit)
        recipient.resize(kFieldLimit);
    const std::string subject = CutUtf8(ToUtf8(Trim(m_subject)), kFieldLimit);
    const std::string message =
        CutUtf8(ToUtf8(Trim(m_message)), kPacketLimit - kFixedBytes - subject.size() - recipient.size());

    opacket packet(kChannel);
    packet.WriteByte(kSendLetter);
    for (std::size_t slot = 0; slot < 4; ++slot)
        packet.WriteByte(ItemCells::InventoryCodeOf(m_attachments[slot]));
    // All three lengths go before the texts, and the cuts above keep these two casts lossless.
    packet.WriteByte(static_cast<std::uint8_t>(subject.size()));
    packet.WriteByte(static_cast<std::uint8_t>(recipient.size()));
    packet.WriteShort(static_cast<std::uint16_t>(message.size()));
    packet.WriteBytes(subject.data(), static_cast<std::uint32_t>(subject.size()));
    packet.WriteBytes(recipient.data(), static_cast<std::uint32_t>(recipient.size()));
    packet.WriteBytes(message.data(), static_cast<std::uint32_t>(message.size()));
    // The fifth cell code follows the message, apart from the other four.
    packet.WriteByte(ItemCells::InventoryCodeOf(m_attachments[4]));
    // The request listens before the letter goes out, so that no answer can slip past it.
    auto* request = GC::New<SendMailRequest>(m_session);
    m_session->Send(packet);
    error.clear();
    return request;
}

void ClientMailComposeModel::Trace()
{
    PostOfficeModel::Trace();
    GC::AddRoot(m_session);
    for (Object* object : m_attachments)
        GC::AddRoot(object);
}

} // namespace Corvanth
