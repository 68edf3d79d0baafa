/*
 * Keeps the local view of one trade in step with the server. ReadPacket takes the incoming
 * records; a state record replaces the trade number, flags, stamp and partner offer and then
 * raises the events. The own offer is held locally and sent whole whenever a slot changes.
 * Outgoing requests carry the trade number, so nothing is sent while it is -1, as it is before the
 * first state record. The agreement flags change only in ReadState, never directly by Accept.
 */
#include "ClientTradeModel.h"

#include "ItemCells.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameViewHooks.h"
#include "game/session/world/SessionSprites.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/messages/MessageSink.h"
#include "world/sprites/Object.h"

#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kRequestChannel = kChannelUseSkill;
constexpr std::uint8_t kTradeRequest = 43;
constexpr std::uint8_t kRefresh = 0;
constexpr std::uint8_t kOffer = 1;
constexpr std::uint8_t kAgree = 2;
constexpr std::uint8_t kDisagree = 3;
constexpr std::uint8_t kCancel = 4;

// First bytes of incoming records. They are a separate set from the requests above: 4 is a cancel
// when sent but the trade's end when received.
constexpr std::uint8_t kEndedRecord = 4;
constexpr std::uint8_t kTextRecord = 5;
constexpr std::uint8_t kStateRecord = 250;
// A text record whose first byte is this carries no text to show.
constexpr std::uint8_t kSilentText = 33;

void CheckSlot(int index)
{
    if (index < 0 || index >= ClientTradeModel::kSlotCount)
        ThrowArgumentOutOfRangeException("index");
}

} // namespace

ClientTradeModel::ClientTradeModel(NetworkClient* client, ClientGameSession* session, MessageSink* statusSink)
    : m_client(client), m_session(session), m_statusSink(statusSink)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    if (session == nullptr)
        ThrowNullPointerException("session");
}

GCObject* ClientTradeModel::GetPartner() const
{
    return m_partner;
}

bool ClientTradeModel::CanTrade(GCObject* object) const
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    return ItemCells::IsInInventory(dynamic_cast<Object*>(object));
}

// Returns the item data of the offered object, while SetOwnItem takes the Object itself.
GCObject* ClientTradeModel::GetOwnItem(int index) const
{
    CheckSlot(index);
    const Object* object = m_ownOffer[static_cast<std::size_t>(index)];
    return object != nullptr ? object->GetItemData() : nullptr;
}

void ClientTradeModel::SetOwnItem(int index, GCObject* item)
{
    CheckSlot(index);
    // Null skips this test because it empties the slot.
    if (item != nullptr && !CanTrade(item))
        throw std::invalid_argument("object: Can't trade!");
    if (IsClosed())
        throw std::invalid_argument("Trading is closed.");
    Object*& slot = m_ownOffer[static_cast<std::size_t>(index)];
    auto* object = dynamic_cast<Object*>(item);
    // Setting the same object again neither raises the event nor sends the offer.
    if (slot == object)
        return;
    // The slot must change before the event and the send, since SendOffer reads the array and
    // handlers may ask for the new item.
    slot = object;
    EventArgs args;
    RaiseItemsChanged(args);
    SendOffer();
}

GCObject* ClientTradeModel::GetPartnerItem(int index) const
{
    CheckSlot(index);
    const auto slot = static_cast<std::size_t>(index);
    // The partner's list is empty until the first state record, so a valid slot can lie past its
    // end and then reads as null.
    return slot < m_partnerOffer.size() ? m_partnerOffer[slot] : nullptr;
}

void ClientTradeModel::Accept(bool accept)
{
    if (m_tradeNumber >= 0)
    {
        opacket packet(kRequestChannel);
        packet.WriteByte(kTradeRequest);
        packet.WriteByte(accept ? kAgree : kDisagree);
        packet.WriteByte(static_cast<std::uint8_t>(m_tradeNumber));
        // Only an agreement carries the stamp, which is the one from the last state record read.
        if (accept)
            packet.WriteMedium(m_stamp);
        NetworkClient::Send(m_client, packet);
    }
    Refresh();
}

void ClientTradeModel::Cancel()
{
    // This only asks; the model closes when the ended record reaches ReadPacket.
    SendRequest(kCancel);
}

void ClientTradeModel::Refresh()
{
    if (!IsClosed())
        SendRequest(kRefresh);
}

bool ClientTradeModel::ReadPacket(ipacket& packet)
{
    switch (packet.ReadByte())
    {
    case kEndedRecord:
        if (!IsClosed())
        {
            // The number is reset before Close, so a request made while Close runs finds no trade
            // and is dropped.
            m_tradeNumber = -1;
            Close();
        }
        RemoveAppearanceCreature(m_session->GetSprites(), m_partner);
        m_partner = nullptr;
        m_partnerAppearance.clear();
        return false;
    case kTextRecord:
        // The first byte is consumed even when there is no sink, and the text is whatever follows
        // it.
        if (packet.ReadByte() != kSilentText && m_statusSink != nullptr)
            SpriteOverheadText::Post(m_statusSink, FromLatin1(packet.ReadRestAsString()));
        return false;
    case kStateRecord:
        ReadState(packet);
        return true;
    default:
        return false;
    }
}

void ClientTradeModel::ReadState(ipacket& packet)
{
    m_tradeNumber = packet.ReadByte();
    // For example, flags of 5 have bits 0 and 2 set: the trade is initiated and the partner has
    // agreed, but the own side has not.
    const std::uint8_t flags = packet.ReadByte();
    m_initiated = (flags & 1) != 0;
    m_ownAgreed = (flags & 2) != 0;
    m_partnerAgreed = (flags & 4) != 0;
    m_partnerOffer.clear();
    // Each record is pushed whatever it yields, so that position i in the list stays slot i.
    for (int slot = 0; slot < GetPartnerSlotCount(); ++slot)
        m_partnerOffer.push_back(m_session->ReadItemRecord(packet));
    m_stamp = packet.ReadMedium();
    ipacket appearance = packet.ReadSubpacket();
    // Every state repeats the partner's looks (the trade's tick asks for one a second): the same
    // record keeps the same creature, and a replaced one leaves the manager once the window has
    // seen its successor.
    Model::Creature* const previous = m_partner;
    // Copied so that the next state can be compared with it after this packet is gone.
    const std::vector<std::uint8_t> looks(appearance.GetData(), appearance.GetData() + appearance.GetLength());
    if (m_partner == nullptr || looks != m_partnerAppearance)
    {
        std::u16string name;
        m_partner = m_session->GetHooks().CreateAppearanceCreature(appearance, m_session->GetSprites(), name);
        m_partnerAppearance = looks;
    }
    EventArgs updated;
    RaiseUpdated(updated);
    EventArgs changed;
    RaiseItemsChanged(changed);
    if (previous != m_partner)
        RemoveAppearanceCreature(m_session->GetSprites(), previous);
}

void ClientTradeModel::SendOffer()
{
    if (m_tradeNumber < 0)
        return;
    opacket packet(kRequestChannel);
    packet.WriteByte(kTradeRequest);
    packet.WriteByte(kOffer);
    packet.WriteByte(static_cast<std::uint8_t>(m_tradeNumber));
    // Every slot is sent each time, an empty one as 0. With only slot 1 filled, by the object at
    // cell (2, 1), the bytes are 0, 8, 0, 0.
    for (const Object* object : m_ownOffer)
        packet.WriteByte(ItemCells::InventoryCodeOf(object));
    NetworkClient::Send(m_client, packet);
}

void ClientTradeModel::SendRequest(std::uint8_t request)
{
    if (m_tradeNumber < 0)
        return;
    opacket packet(kRequestChannel);
    packet.WriteByte(kTradeRequest);
    packet.WriteByte(request);
    packet.WriteByte(static_cast<std::uint8_t>(m_tradeNumber));
    NetworkClient::Send(m_client, packet);
}

void ClientTradeModel::Trace()
{
    TradeModel::Trace();
    GC::AddRoot(m_client);
    GC::AddRoot(m_session);
    GC::AddRoot(m_partner);
    // The own offer holds plain pointers to world objects, so they are reported here like the
    // partner's items.
    for (Object* object : m_ownOffer)
        GC::AddRoot(object);
    for (Model::ItemData* item : m_partnerOffer)
        GC::AddRoot(item);
}

} // namespace Corvanth
