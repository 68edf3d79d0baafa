/*
 * Turns one window's raw counters into rates, dividing by 60,000,000 microseconds or 60 seconds:
 * 120 packets give 2.0.
 */
#include "NetStats.h"

namespace Corvanth
{

void NetStats::ToRates(float* values) const
{
    values[0] = static_cast<float>(callbackMicroseconds / 60000000.0);
    values[1] = static_cast<float>(bytesReceived / 60.0);
    values[2] = static_cast<float>(packetsReceived / 60.0);
    values[3] = static_cast<float>(bytesSent / 60.0);
    values[4] = static_cast<float>(packetsSent / 60.0);
}

} // namespace Corvanth
