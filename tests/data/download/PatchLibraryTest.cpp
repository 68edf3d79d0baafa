/*
 * Checks a use counter that starts the library for its first user and shuts it down with its last.
 * The helper functions are driven directly on local counters, while the second test goes through
 * the library's own shared count. Calls must pair up: a release at zero throws, and so does
 * completing an initialization that is not pending.
 */
#include "data/download/PatchLibrary.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace Corvanth
{
namespace
{

TEST(PatchLibraryTest, GuardCountsUsersAndRefusesMisuse)
{
    std::uint32_t counter = 0;
    EXPECT_TRUE(BeginInitialization(counter));
    EXPECT_EQ(counter, 0u);
    CompleteInitialization(counter);
    EXPECT_EQ(counter, 1u);
    // A counter already above zero just gains a user: 1 becomes 2, and false tells the caller to
    // skip the real start-up.
    EXPECT_FALSE(BeginInitialization(counter));
    EXPECT_EQ(counter, 2u);
    EXPECT_THROW(CompleteInitialization(counter), std::logic_error);
    EXPECT_FALSE(EndInitialization(counter));
    EXPECT_TRUE(EndInitialization(counter));
    try
    {
        EndInitialization(counter);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Not initialized.");
    }

    counter = std::numeric_limits<std::uint32_t>::max();
    try
    {
        BeginInitialization(counter);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Initialized too many times.");
    }
    std::uint32_t busy = 3;
    try
    {
        CompleteInitialization(busy);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Called CompleteInitialization at the wrong time.");
    }
}

TEST(PatchLibraryTest, SecondReleaseShutsDownAndThirdIsRefused)
{
    // The count is shared and may already hold other users, so the test compares against the
    // starting value.
    std::uint32_t before = PatchLibrary::GetUseCount();
    PatchLibrary::Initialize();
    PatchLibrary::Initialize();
    EXPECT_EQ(PatchLibrary::GetUseCount(), before + 2);
    EXPECT_TRUE(PatchLibrary::IsInitialized());
    PatchLibrary::Release();
    PatchLibrary::Shutdown();
    EXPECT_EQ(PatchLibrary::GetUseCount(), before);
    if (before == 0)
    {
        EXPECT_FALSE(PatchLibrary::IsInitialized());
        try
        {
            PatchLibrary::Release();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Not initialized.");
        }
    }
}

} // namespace
} // namespace Corvanth
