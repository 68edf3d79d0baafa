/*
 * Copies one letter out of its packet and lets its items be requested slot by slot.
 * RequestAttachment ties the request's Taken event to OnTaken, which empties the slot and raises
 * Changed. Until then GetAttachment still returns the item.
 */
#include "ClientMailMessageModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/wire/ipacket.h"

namespace Corvanth
{

ClientMailMessageModel::ClientMailMessageModel(ClientGameSession* session, std::uint32_t letter, ipacket& reply)
    : m_session(session), m_letter(letter)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    // The lengths lead the packet, but their texts follow the item records, so they are held until
    // then.
    const std::uint8_t senderLength = reply.ReadByte();
    const std::uint8_t subjectLength = reply.ReadByte();
    const std::uint16_t bodyLength = reply.ReadShort();
    // Five records are read whatever they hold, because the sender text starts right after the
    // fifth.
    for (Model::ItemData*& item : m_items)
        item = session->ReadItemRecord(reply);
    m_sender = FromLatin1(reply.ReadStringView(senderLength));
    m_subject = FromUtf8Lenient(reply.ReadStringView(subjectLength), true);
    m_body = FromUtf8Lenient(reply.ReadStringView(bodyLength), true);
    m_date = std::string(reply.ReadStringView(reply.ReadByte()));
}

GCObject* ClientMailMessageModel::GetAttachment(int index) const
{
    if (index < 0 || index >= kSlotCount)
        ThrowArgumentOutOfRangeException("index");
    return m_items[static_cast<std::size_t>(index)];
}

GCObject* ClientMailMessageModel::RequestAttachment(int index)
{
    if (index < 0 || index >= kSlotCount)
        ThrowArgumentOutOfRangeException("index");
    // The check above limits the index to 0..4, so the cast to a byte loses nothing.
    auto* request = GC::New<TakeAttachmentRequest>(m_session, m_letter, static_cast<std::uint8_t>(index));
    request->Taken().Subscribe<&ClientMailMessageModel::OnTaken>(this);
    return request;
}

void ClientMailMessageModel::OnTaken(TakeAttachmentRequest* sender, EventArgs&)
{
    // GetItem has to give the slot index the request was made with. The slot is cleared before
    // Changed, so listeners already see it empty.
    m_items[sender->GetItem()] = nullptr;
    EventArgs args;
    RaiseChanged(args);
}

void ClientMailMessageModel::Trace()
{
    MailMessageModel::Trace();
    GC::AddRoot(m_session);
    for (Model::ItemData* item : m_items)
        GC::AddRoot(item);
}

} // namespace Corvanth
