#pragma once
// The user's interface language as a Windows language identifier (primary language in the low 10
// bits, sub-language above), taken from the locale environment. Any thread.

#include <cstdint>
#include <functional>

namespace Corvanth
{

// Reads a variable of the environment; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set and is not "C"
// or "POSIX" names the language; with none, 1033 (English, United States).
std::uint16_t UiLanguageFromEnvironment(const EnvironmentLookup& lookup);
// UiLanguageFromEnvironment over the process's environment.
std::uint16_t GetUserDefaultUILanguage();

} // namespace Corvanth
