/*
 * Decodes a merchant's offer once, in the constructor, and afterwards answers by index from the
 * kept lines. A line pairs the server's code with an item and a price, and Buy sends back only
 * that code, so the list position never goes on the wire. GetItem, GetPrice and Buy share the
 * bounds check in At.
 */
#include "ClientNpcShopModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameViewHooks.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{

ClientNpcShopModel::ClientNpcShopModel(ClientGameSession& session, NetworkClient* client, ipacket& packet)
    : m_client(client)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    // Each read advances the packet, so the order here is the wire order and no read can be
    // dropped, even where its value is only stored.
    m_firstHeader = packet.ReadByte();
    m_secondHeader = packet.ReadShort();
    m_flag = packet.ReadByte() == 0;
    ipacket appearance = packet.ReadSubpacket();
    m_merchant = session.GetHooks().CreateAppearanceCreature(appearance, session.GetSprites(), m_merchantName);
    ObjectStorage* storage = session.GetSprites()->GetObjectStorage();
    SpriteBudget budget(packet, SpriteBudget::kItems);
    while (packet.HasMore() && budget.Take())
    {
        Line line;
        // The whole line is read before the item is made, so a line that fails below still leaves
        // the packet at the start of the next one.
        line.code = packet.ReadByte();
        const std::int32_t objectNumber = packet.ReadShort();
        const std::int32_t modifier = packet.ReadByte();
        const std::int32_t secondNumber = packet.ReadByte();
        const std::int64_t quantity = packet.ReadLong();
        line.price = packet.ReadLong();
        try
        {
            line.item = Model::ItemData::CreateFromLegacy(storage, objectNumber, modifier, secondNumber, quantity, 0,
                                                          -1, -1);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "shop: line of object %d left out: %s\n", objectNumber, error.what());
            continue;
        }
        // Indexes count kept lines only: if the second of three lines is left out, Buy(1) sends
        // the third line's code.
        if (line.item != nullptr)
            m_goods.push_back(line);
    }
}

const ClientNpcShopModel::Line& ClientNpcShopModel::At(int index) const
{
    if (index < 0 || index >= GetCount())
        ThrowArgumentOutOfRangeException("index");
    return m_goods[static_cast<std::size_t>(index)];
}

Model::ItemData* ClientNpcShopModel::GetItem(int index) const
{
    return At(index).item;
}

std::int64_t ClientNpcShopModel::GetPrice(int index) const
{
    return At(index).price;
}

void ClientNpcShopModel::Buy(int index)
{
    opacket packet(kBuyChannel);
    // At throws for a bad index before anything is sent.
    packet.WriteShort(static_cast<std::uint16_t>(At(index).code));
    NetworkClient::Send(m_client, packet);
}

void ClientNpcShopModel::Trace()
{
    GC::AddRoot(m_client);
    GC::AddRoot(m_merchant);
    for (const Line& line : m_goods)
        GC::AddRoot(line.item);
}

} // namespace Corvanth
