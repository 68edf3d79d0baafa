/*
 * Repeats a start action while the text of its exception points to a missing display, and passes
 * other failures on at once.
 */
#include "support/DisplayRetry.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

namespace Corvanth::Testing
{

bool IsNoDisplayError(std::string_view message)
{
    // SDL_VideoInit's words when the named driver (SDL_VIDEODRIVER=x11) found no display, and
    // when no driver was named and none could start.
    return message.find("x11 not available") != std::string_view::npos ||
           message.find("No available video device") != std::string_view::npos;
}

void RetryWhileNoDisplay(std::string_view what, const std::function<void()>& start,
                         std::chrono::milliseconds firstDelay)
{
    std::chrono::milliseconds delay = firstDelay;
    for (int attempt = 1;; ++attempt)
    {
        try
        {
            start();
            if (attempt > 1)
                std::cerr << what << ": the display opened on attempt " << attempt << " of "
                          << kDisplayAttempts << '\n';
            return;
        }
        catch (const std::exception& error)
        {
            // The attempt check comes first, so the last failure leaves even when its text
            // matches. The bare throw keeps the exception's original type for the caller.
            if (attempt >= kDisplayAttempts || !IsNoDisplayError(error.what()))
                throw;
            const char* display = std::getenv("DISPLAY");
            std::cerr << what << ": the display " << (display ? display : "(DISPLAY not set)")
                      << " could not be opened (" << error.what() << "); attempt " << attempt << " of "
                      << kDisplayAttempts << ", trying again in " << delay.count() << " ms\n";
        }
        std::this_thread::sleep_for(delay);
        // Doubling after the sleep makes the first wait exactly firstDelay: with 100 ms, a start
        // that succeeds on the third attempt has waited 100 + 200 = 300 ms.
        delay *= 2;
    }
}

} // namespace Corvanth::Testing
