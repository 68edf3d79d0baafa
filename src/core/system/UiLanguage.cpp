/*
 * Turns the first usable locale name among four environment variables into a Windows language
 * identifier. The value is cut down to its language and region, which are then looked up in two
 * small tables. The variables are read through a function, so a caller can supply its own values.
 */
#include "core/system/UiLanguage.h"

#include <cstdlib>
#include <string_view>

namespace Corvanth
{
namespace
{

constexpr std::uint16_t kEnglishUnitedStates = 1033;
constexpr std::uint16_t kPrimaryEnglish = 9;

struct LanguageCode
{
    std::string_view iso639;
    std::uint16_t primary;
};

constexpr LanguageCode kLanguages[] = {
    {"en", 9}, {"nl", 19}, {"de", 7}, {"fr", 12}, {"es", 10}, {"it", 16},
};

struct RegionCode
{
    std::string_view locale;
    std::uint16_t sub;
};

constexpr RegionCode kRegions[] = {{"nl_NL", 1}, {"nl_BE", 2}};

// "nl_NL.UTF-8@euro" -> "nl_NL"; "nl" -> "nl".
std::string_view LocaleName(std::string_view value)
{
    const std::size_t end = value.find_first_of(".@");
    return value.substr(0, end);
}

// An unlisted language counts as English and an unlisted region as sub-language 1: nl_BE gives 19
// | 2 << 10 = 2067, de_AT gives 7 | 1 << 10 = 1031, and sv_SE gives 9 | 1 << 10 = 1033.
std::uint16_t IdentifierOf(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find('_'));
    std::uint16_t primary = kPrimaryEnglish;
    for (const LanguageCode& code : kLanguages)
        if (code.iso639 == language)
            primary = code.primary;
    std::uint16_t sub = 1;
    for (const RegionCode& region : kRegions)
        if (region.locale == locale)
            sub = region.sub;
    return static_cast<std::uint16_t>(primary | sub << 10);
}

} // namespace

std::uint16_t UiLanguageFromEnvironment(const EnvironmentLookup& lookup)
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* text = lookup(name);
        if (text == nullptr)
            continue;
        std::string_view value(text);
        // LANGUAGE is a colon-separated list of preferences.
        if (std::string_view(name) == "LANGUAGE")
            value = value.substr(0, value.find(':'));
        const std::string_view locale = LocaleName(value);
        // Checked after the encoding is cut off, so "C.UTF-8" is passed over just like "C".
        if (locale.empty() || locale == "C" || locale == "POSIX")
            continue;
        return IdentifierOf(locale);
    }
    return kEnglishUnitedStates;
}

std::uint16_t GetUserDefaultUILanguage()
{
    return UiLanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

} // namespace Corvanth
