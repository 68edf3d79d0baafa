#pragma once
// printf-style formatting into a caller's buffer that neither allocates nor takes a lock, so a
// crash handler may use it inside a signal handler. Understands the flags "0" and "-", a width,
// the length modifiers "l", "ll", "z" and "I64", and the conversions d, i, u, x, X, s, c and %;
// anything else is copied as it stands. Any thread.

#include <cstdarg>
#include <cstddef>

namespace Corvanth
{

// Writes at most size - 1 characters and a terminating zero; the number of characters written.
std::size_t FormatSignalSafe(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t FormatSignalSafeV(char* buffer, std::size_t size, const char* format, std::va_list arguments);

// The whole text written to the descriptor, retrying after interruptions; false on a failure.
bool WriteSignalSafe(int descriptor, const char* text, std::size_t length);

} // namespace Corvanth
