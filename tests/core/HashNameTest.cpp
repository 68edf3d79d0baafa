/*
 * Checks the name hash, where byte i is XORed into byte lane i mod 4 of a 32-bit start value,
 * lowest lane first, and null throws.
 */
#include "core/HashName.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Corvanth;

TEST(HashNameTest, CombinesEachByteIntoItsLaneOfTheStartValue)
{
    struct Case
    {
        const char* name;
        std::uint32_t hash;
    };
    // An empty name leaves the start value, 0x14A4A2EA in hex; "ABCD" fills the lanes as
    // 0x44434241.
    const Case cases[] = {
        {"", 346333930u},
        {"A", 346333930u ^ 0x41u},
        {"ABCD", 0x14A4A2EAu ^ 0x44434241u},
        // The fifth byte wraps around to the lowest lane.
        {"ABCDE", 0x14A4A2EAu ^ 0x44434241u ^ 0x45u},
        // Bytes are unsigned.
        {"\xFF", 0x14A4A2EAu ^ 0xFFu},
        {"\x01\xFF", 0x14A4A2EAu ^ 0xFF01u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashName(c.name), c.hash) << c.name;
    EXPECT_THROW(HashName(nullptr), NullPointerException);
}
