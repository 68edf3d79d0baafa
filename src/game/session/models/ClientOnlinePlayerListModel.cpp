/*
 * Reads a whole packet of player records, sorts them once by name and then serves names and flag
 * bits by index. These lookups go through At, so an index means the sorted position, not the
 * packet position, and one out of range throws.
 */
#include "ClientOnlinePlayerListModel.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "net/wire/ipacket.h"

#include <algorithm>

namespace Corvanth
{

ClientOnlinePlayerListModel::ClientOnlinePlayerListModel(ipacket& packet)
{
    while (packet.HasMore())
    {
        Entry entry;
        entry.flags = packet.ReadByte();
        // The subpacket's whole content, read in place.
        entry.name = FromLatin1(packet.ReadLengthStringView());
        m_players.push_back(std::move(entry));
    }
    // Whole entries are sorted, which keeps the flags with their name.
    std::stable_sort(m_players.begin(), m_players.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

const ClientOnlinePlayerListModel::Entry& ClientOnlinePlayerListModel::At(int index) const
{
    if (index < 0 || index >= GetCount())
        ThrowArgumentOutOfRangeException("index");
    return m_players[static_cast<std::size_t>(index)];
}

std::u16string ClientOnlinePlayerListModel::GetName(int index) const
{
    return At(index).name;
}

} // namespace Corvanth
