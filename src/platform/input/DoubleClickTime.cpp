/*
 * Reads the SDL hint afresh on each call and accepts it only if the whole text parses as an
 * unsigned number.
 */
#include "DoubleClickTime.h"

#include <SDL.h>
#include <charconv>
#include <cstring>

namespace Corvanth
{

std::uint32_t GetDoubleClickTime()
{
    constexpr std::uint32_t kDefaultMilliseconds = 500;
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    if (hint == nullptr || *hint == '\0')
        return kDefaultMilliseconds;
    std::uint32_t milliseconds = 0;
    const char* end = hint + std::strlen(hint);
    const auto [rest, error] = std::from_chars(hint, end, milliseconds);
    // "300ms" stops at the "m", so rest differs from end and 500 is returned; an overflowing
    // number sets error.
    if (error != std::errc() || rest != end)
        return kDefaultMilliseconds;
    return milliseconds;
}

} // namespace Corvanth
