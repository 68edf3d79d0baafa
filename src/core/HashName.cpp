/*
 * Folds a name into 32 bits by XORing each byte into one of four byte lanes, chosen by its index
 * modulo 4.
 */
#include "core/HashName.h"

#include "core/Exceptions.h"

namespace Corvanth
{

std::uint32_t HashName(const char* name)
{
    if (!name)
        ThrowNullPointerException("name");
    std::uint32_t hash = kHashNameStart;
    // Byte 4 lands in the same lane as byte 0. The unsigned char cast keeps bytes above 127 from
    // sign-extending into higher lanes.
    for (std::uint32_t index = 0; name[index] != '\0'; ++index)
        hash ^= static_cast<std::uint32_t>(static_cast<unsigned char>(name[index])) << (8 * (index % 4));
    return hash;
}

} // namespace Corvanth
