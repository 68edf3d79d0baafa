#pragma once
// The channel-69 requests of the guild models: a sub-code byte, then (for a request about one
// guild) the guild number as a plain short and the request's bytes. Main thread only.

#include "core/Exceptions.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

namespace Corvanth
{

class NetworkClient;
class ipacket;

class GuildRequests
{
public:
    static constexpr std::uint8_t kChannel = kChannelGuildRequest;

    GuildRequests() = delete;

    static void Send(NetworkClient* client, std::uint8_t subCode, std::initializer_list<std::uint8_t> bytes);
    static void SendForGuild(NetworkClient* client, std::uint8_t subCode, std::uint16_t guild,
                             std::initializer_list<std::uint8_t> bytes);
    // A length byte and that many Latin-1 bytes, widened.
    static std::u16string ReadName(ipacket& packet);
};

} // namespace Corvanth

namespace Corvanth
{

// The entry at an index of an ordered map, in key order; "index: Value out of range." when the
// index is not below the size.
template <typename Map>
typename Map::const_iterator OrderedEntryAt(const Map& entries, int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        ThrowArgumentOutOfRangeException("index");
    return std::next(entries.begin(), index);
}

} // namespace Corvanth
