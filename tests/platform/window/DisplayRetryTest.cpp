// The display tests' retry of a start that could not open the X display (tests/support): only
// SDL's no-display failures are tried again, each retry is said on standard error, and the last
// attempt's failure reaches the caller.

#include "support/DisplayRetry.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using namespace std::chrono_literals;
using Testing::kDisplayAttempts;
using Testing::RetryWhileNoDisplay;

// The known texts are found inside longer messages too, so a prefix added by the caller of SDL
// does not hide them. "No displays!", which SdlDriver throws when the display count is zero, is
// not one of them and must not lead to a retry.
TEST(DisplayRetryTest, KnowsSdlsNoDisplayTexts)
{
    EXPECT_TRUE(Testing::IsNoDisplayError("x11 not available"));
    EXPECT_TRUE(
        Testing::IsNoDisplayError("SDL could not initialize (Corvanth.SdlDriver): x11 not available"));
    EXPECT_TRUE(Testing::IsNoDisplayError("SDL_Init failed: No available video device"));
    EXPECT_FALSE(Testing::IsNoDisplayError("No displays!"));
    EXPECT_FALSE(Testing::IsNoDisplayError(""));
}

TEST(DisplayRetryTest, ADisplaySlowToAnswerIsTriedAgainAndSaidOnStandardError)
{
    int attempts = 0;
    testing::internal::CaptureStderr();
    RetryWhileNoDisplay(
        "start",
        [&]
        {
            // Calls 1 and 2 throw and call 3 returns, which ends the retry with two attempts of
            // the five unused.
            if (++attempts < 3)
                throw std::runtime_error("SDL_Init failed: x11 not available");
        },
        1ms);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(attempts, 3);
    EXPECT_NE(said.find("start: the display"), std::string::npos) << said;
    EXPECT_NE(said.find("(SDL_Init failed: x11 not available); attempt 1 of 5, trying again in 1 ms"),
              std::string::npos)
        << said;
    // The wait doubles from the given 1 ms to 2 ms before the third attempt.
    EXPECT_NE(said.find("attempt 2 of 5, trying again in 2 ms"), std::string::npos) << said;
    EXPECT_NE(said.find("start: the display opened on attempt 3 of 5"), std::string::npos) << said;
}

TEST(DisplayRetryTest, OtherFailuresAreNotTriedAgain)
{
    int attempts = 0;
    testing::internal::CaptureStderr();
    // The exception must come out with its own type after a single call, and with nothing written
    // on standard error.
    EXPECT_THROW(RetryWhileNoDisplay(
                     "start",
                     [&]
                     {
                         ++attempts;
                         throw std::logic_error("No displays!");
                     },
                     1ms),
                 std::logic_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(attempts, 1);
}

TEST(DisplayRetryTest, TheLastAttemptsFailureReachesTheCaller)
{
    // The attempt number goes into each message, so the text that arrives tells which failure was
    // passed on: with five attempts it must end in 5, not 1.
    int attempts = 0;
    testing::internal::CaptureStderr();
    try
    {
        RetryWhileNoDisplay(
            "start", [&] { throw std::runtime_error("x11 not available " + std::to_string(++attempts)); },
            1ms);
        // Unlike FAIL, this does not return from the test, so the capture below is still ended.
        ADD_FAILURE() << "no throw";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), ("x11 not available " + std::to_string(kDisplayAttempts)).c_str());
    }
    // The text is dropped, but the call is needed: googletest allows one capture of standard error
    // at a time, and a later test could not start its own.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(attempts, kDisplayAttempts);
}

} // namespace
} // namespace Corvanth
