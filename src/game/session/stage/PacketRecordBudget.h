#pragma once
// How many records of one packet the session acts on. A record may make a sprite or an item and
// look its object up in the data files, so a packet full of them could make the client allocate
// and work without end; past the bound the rest of the packet is dropped with one line on
// standard error.

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class PacketRecordBudget
{
public:
    // 256 records of the costliest kind (an item record of an object the data files lack, or a
    // legacy particle system) stay well below 16 MiB.
    static constexpr std::size_t kRecordsPerPacket = 256;

    PacketRecordBudget(std::uint8_t channel, std::size_t limit = kRecordsPerPacket)
        : m_channel(channel), m_limit(limit)
    {
    }

    // True while another record may be read; the first time the bound is reached, false and
    // the line, then false.
    bool Take();

private:
    std::uint8_t m_channel;
    std::size_t m_limit;
    std::size_t m_taken = 0;
};

} // namespace Corvanth
