#pragma once
// Diagnostics on the standard error stream as UTF-8. Any thread may write; output of different
// threads may interleave between calls, never inside one call.

#include <string_view>

namespace Corvanth
{

class Console
{
public:
    Console() = delete;

    // A null text throws NullPointerException.
    static void Write(const char* text);
    static void Write(std::u16string_view text);
    // The text, then "\n".
    static void WriteLine(const char* text);
    static void WriteLine(std::u16string_view text);
    static void WriteLine();
};

} // namespace Corvanth
