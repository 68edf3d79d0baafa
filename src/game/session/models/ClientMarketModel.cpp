/*
 * Fetches the listing of one market category and writes the purchases and sales made in it. Start
 * listens and sends the request; HandlePacket takes the matching reply, fills m_listings and
 * completes the query. Before that the list is empty and access by index throws. The category code
 * chosen at the start goes into each request and selects the reply. Buying and selling leave the
 * loaded listings unchanged.
 */
#include "ClientMarketModel.h"

#include "ItemCells.h"
#include "ItemFees.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/items/ItemData.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/sprites/Object.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kListing = 32;
constexpr std::uint8_t kSell = 33;
constexpr std::uint8_t kBuy = 34;

} // namespace

ClientMarketModel* ClientMarketModel::Start(ClientGameSession* session, std::string_view category)
{
    const std::uint8_t code = GetCategoryCode(category);
    auto* model = GC::New<ClientMarketModel>(session, code);
    // Listening begins before the request goes out, so the answer can't be missed.
    model->StartListening();
    opacket packet(kChannel);
    packet.WriteByte(kListing);
    packet.WriteByte(code);
    session->Send(packet);
    return model;
}

ClientMarketModel::ClientMarketModel(ClientGameSession* session, std::uint8_t category)
    : UpdateHandler(session), m_session(session), m_category(category)
{
}

const ClientMarketModel::Listing& ClientMarketModel::At(int index) const
{
    if (index < 0 || index >= GetCount())
        ThrowArgumentOutOfRangeException("index");
    return m_listings[static_cast<std::size_t>(index)];
}

Model::ItemData* ClientMarketModel::GetListingItem(int index) const
{
    return At(index).item;
}

GCObject* ClientMarketModel::GetItem(int index) const
{
    return At(index).item;
}

float ClientMarketModel::GetUnitPrice(int index) const
{
    // Prices are held in hundredths: 250 is shown as 2.5.
    return static_cast<float>(At(index).price) * 0.01f;
}

std::int64_t ClientMarketModel::GetPrice(int index, std::int64_t quantity) const
{
    // Single precision, as the market window has always shown it.
    const float total = GetUnitPrice(index) * static_cast<float>(quantity);
    // Rounds up to a whole amount: 250 hundredths times 3 is 7.5 and costs 8.
    return static_cast<std::int64_t>(std::ceil(total));
}

std::u16string ClientMarketModel::GetName(int index) const
{
    return At(index).seller;
}

GCObject* ClientMarketModel::Buy(int index, std::int64_t quantity)
{
    const Listing& listing = At(index);
    opacket packet(kChannel);
    packet.WriteByte(kBuy);
    packet.WriteByte(m_category);
    // The purchase names the listing by its number from the server, not by its index here.
    packet.WriteMedium(listing.number);
    // Clamped in 64 bits before the cast, so a huge quantity can't wrap to a small one; a negative
    // one goes out as 0.
    packet.WriteMedium(static_cast<std::uint32_t>(std::clamp<std::int64_t>(quantity, 0, 8'000'000)));
    m_session->Send(packet);
    return GC::New<PurchaseRequest>(m_session);
}

bool ClientMarketModel::CanSell(GCObject* object) const
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    const auto* item = dynamic_cast<const Object*>(object);
    // An object of another type becomes null in the cast. IsInInventory has to be false for null,
    // since the item is dereferenced right after.
    return ItemCells::IsInInventory(item) && item->GetItemData() != nullptr;
}

std::int64_t ClientMarketModel::GetListingTax(GCObject* object) const
{
    // A citizen gets the flat 2 before the object is looked at, even for null. For others null
    // throws in CanSell, and an object that can't be sold gives 0.
    if (m_session->HasTag("Citizen"))
        return 2;
    if (!CanSell(object))
        return 0;
    return ItemFees::GetFee(dynamic_cast<const Object*>(object));
}

GCObject* ClientMarketModel::Sell(GCObject* object, double price)
{
    if (!CanSell(object))
        throw std::invalid_argument("object: Can't sell!");
    // NaN has to be stopped here: it compares false with both limits, so the clamp would let it
    // through to the integer cast.
    if (std::isnan(price))
        throw ArgumentOutOfRangeException("price: Out of range.");
    // Clamped in double before the conversion, which would be undefined past the integer range.
    const double hundredths = std::floor(std::ceil(price * 100.0) + 0.00001);
    // Fractions of a hundredth round up: 1.234 becomes 123.4 and then 124. A price of 0 or less is
    // sent as 1.
    const auto value = static_cast<std::uint32_t>(
        std::clamp(hundredths, 1.0, static_cast<double>(kHundredthsLimit)));
    opacket packet(kChannel);
    packet.WriteByte(kSell);
    packet.WriteByte(m_category);
    packet.WriteByte(ItemCells::InventoryCodeOf(dynamic_cast<Object*>(object)));
    packet.WriteLong(value);
    m_session->Send(packet);
    return GC::New<SellRequest>(m_session);
}

bool ClientMarketModel::HandlePacket(NetworkPacketEventArgs& args)
{
    const ipacket& received = *args.GetPacket();
    // Only peeks, and checks the size before touching the two bytes. A reply for another category
    // is left to the model that asked for it.
    if (received.GetChannel() != kChannelFeatureReply || received.GetRemaining() < 2 ||
        received.GetReadPointer()[0] != kListing || received.GetReadPointer()[1] != m_category)
        return false;
    ipacket reply;
    CopyPacket(received, reply);
    // Skips the sub-code and category compared above.
    reply.ReadByte();
    reply.ReadByte();
    while (reply.HasMore())
    {
        Listing listing;
        listing.number = reply.ReadMedium(PacketForm::Compact);
        listing.price = static_cast<std::int32_t>(reply.ReadLong());
        // The subpacket's whole content, read in place.
        listing.seller = FromLatin1(reply.ReadLengthStringView());
        listing.item = m_session->ReadItemRecord(reply);
        m_listings.push_back(std::move(listing));
    }
    // Stopped before completion is announced, so a later listing of the same category can't be
    // appended. A reply without entries still completes the query, with a count of 0.
    StopListening();
    FinishDefault(true);
    return true;
}

void ClientMarketModel::Trace()
{
    MarketQuery::Trace();
    UpdateHandler::Trace();
    GC::AddRoot(m_session);
    for (const Listing& listing : m_listings)
        GC::AddRoot(listing.item);
}

} // namespace Corvanth
