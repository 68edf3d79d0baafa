/*
 * Collects the items of one packet and gives them out by index in packet order. The constructor
 * does the reading, and the session is used there without being kept.
 */
#include "ClientItemListModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/items/ItemData.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/ipacket.h"

namespace Corvanth
{

ClientItemListModel::ClientItemListModel(ClientGameSession& session, ipacket& packet)
{
    SpriteBudget budget(packet, SpriteBudget::kItems);
    // Ends at the end of the packet or when the budget refuses another record, whichever comes
    // first. A null from the reader is skipped, so indices count the items kept.
    while (packet.HasMore() && budget.Take())
        if (Model::ItemData* item = session.ReadItemRecord(packet))
            m_items.push_back(item);
}

Model::ItemData* ClientItemListModel::GetItem(int index) const
{
    // The vector's own indexing is unchecked, and a negative index would turn into a huge one in
    // the cast below.
    if (index < 0 || index >= GetCount())
        ThrowArgumentOutOfRangeException("index");
    return m_items[static_cast<std::size_t>(index)];
}

void ClientItemListModel::Trace()
{
    for (Model::ItemData* item : m_items)
        GC::AddRoot(item);
}

} // namespace Corvanth
