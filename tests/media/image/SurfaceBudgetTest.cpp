/*
 * Pins the byte limit for one decoded surface and the exact text of the refusal.
 * CheckDecodedSurface is called right at the limit, just above it, with empty sides and with sides
 * whose product overflows 64 bits.
 */
#include "media/image/SurfaceBudget.h"

#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

TEST(SurfaceBudgetTest, OneGibibyteIsTheLimitOfEverySurface)
{
    EXPECT_EQ(kDecodedSurfaceBudget, std::uint64_t(1) << 30);
    // The largest PNG (16384 x 16384 at 4 bytes a pixel) takes all of it.
    EXPECT_NO_THROW(CheckDecodedSurface(16384, 16384, 4, "PNG 'a.png'"));
    EXPECT_NO_THROW(CheckDecodedSurface(1u << 30, 1, 1, "exactly"));
    // The extra row adds 16384 x 4 = 65536 bytes to a full 1024 MiB. The message says 1025 because
    // a started MiB is rounded up.
    ExpectThrowText<BadImageFormatException>(
        [] { CheckDecodedSurface(16384, 16385, 4, "PNG 'a.png'"); },
        "PNG 'a.png' is too large: 16384 x 16385 pixels of 4 bytes take 1025 MiB, more than the 1024 MiB "
        "that one decoded surface may take.");
    ExpectThrowText<BadImageFormatException>(
        [] { CheckDecodedSurface((1u << 30) + 1, 1, 1, "one byte over"); },
        "one byte over is too large: 1073741825 x 1 pixels of 1 bytes take 1025 MiB, more than the 1024 "
        "MiB that one decoded surface may take.");
}

TEST(SurfaceBudgetTest, EmptySurfacesPassAndHugeOnesAreCountedWithoutOverflow)
{
    EXPECT_NO_THROW(CheckDecodedSurface(0, 0xFFFFFFFFu, 4, "empty"));
    EXPECT_NO_THROW(CheckDecodedSurface(0xFFFFFFFFu, 0, 4, "empty"));
    // A row alone past the budget, and a product that 64 bits cannot hold.
    ExpectThrowText<BadImageFormatException>(
        [] { CheckDecodedSurface(1u << 30, 1, 4, "wide"); },
        "wide is too large: 1073741824 x 1 pixels of 4 bytes take 4096 MiB, more than the 1024 MiB that "
        "one decoded surface may take.");
    // The size is 2^68 - 2^37 + 16 bytes, which would wrap in 64 bits. The message must still give
    // the true figure: 2^48 - 2^17 MiB, rounded up by one.
    ExpectThrowText<BadImageFormatException>(
        [] { CheckDecodedSurface(0xFFFFFFFFu, 0xFFFFFFFFu, 16, "everything"); },
        "everything is too large: 4294967295 x 4294967295 pixels of 16 bytes take 281474976579585 MiB, "
        "more than the 1024 MiB that one decoded surface may take.");
}

} // namespace
} // namespace Corvanth
