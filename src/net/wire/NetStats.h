#pragma once
// Traffic counters of one sixty-second window, kept per connection and per channel by the
// transport. Plain value; belongs to the thread that pumps its host.

#include <cstdint>

namespace Corvanth
{

struct NetStats
{
    std::uint32_t callbackMicroseconds = 0;
    std::uint32_t bytesReceived = 0;
    std::uint32_t packetsReceived = 0;
    std::uint32_t bytesSent = 0;
    std::uint32_t packetsSent = 0;

    // The window as five rates: the callback time as a fraction of the window, the rest per second.
    void ToRates(float* values) const;
};

} // namespace Corvanth
