/*
 * Checks a guard that marks a caller-owned flag on entry, refuses a second entry while it is set,
 * and clears it when left or destroyed.
 */
#include "core/ReentryGuard.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

TEST(ReentryGuardTest, SecondEntryFailsAndGuardClearsOnExitAlsoByException)
{
    // The nonzero start proves that ClearCharBuffer really clears.
    char flag[1] = {7};
    EXPECT_EQ(ClearCharBuffer(flag), flag);
    EXPECT_EQ(flag[0], 0);
    try
    {
        ReentryGuard outer;
        outer.Enter(flag);
        ReentryGuard inner;
        inner.Enter(flag);
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Reentry is not allowed in this method.");
    }
    // Unwinding destroyed both guards, which released the flag.
    EXPECT_EQ(flag[0], 0);

    ReentryGuard again;
    again.Enter(flag);
    EXPECT_EQ(flag[0], 1);
    again.Leave();
    EXPECT_EQ(flag[0], 0);
}

} // namespace
} // namespace Corvanth
