// The interface language identifier taken from the locale environment.

#include "core/system/UiLanguage.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace Corvanth
{
namespace
{

// Each row carries its own environment and passes it to UiLanguageFromEnvironment through a lookup
// callback, so the real locale of the machine running the test plays no part.
TEST(UiLanguageTest, FirstUsableLocaleVariableNamesTheLanguage)
{
    struct Case
    {
        std::map<std::string, std::string> environment;
        std::uint16_t expected;
    };
    // LC_ALL=C.UTF-8 with LANG=nl_NL.UTF-8 gives 1043: a C locale is passed over and the search
    // goes on, while C alone ends at the fallback 1033, as does sv_SE. LANGUAGE is a
    // colon-separated list that outranks LC_ALL, so "nl_BE:de" yields 2067 from its first entry.
    const Case cases[] = {
        {{}, 1033},
        {{{"LANG", "nl_NL.UTF-8"}}, 1043},
        {{{"LANG", "nl_BE.UTF-8"}}, 2067},
        {{{"LANG", "nl"}}, 1043},
        {{{"LANG", "C.UTF-8"}}, 1033},
        {{{"LANG", "POSIX"}}, 1033},
        {{{"LANG", "de_DE.UTF-8@euro"}}, 1031},
        {{{"LANG", "fr_FR.UTF-8"}}, 1036},
        {{{"LANG", "es_ES"}}, 1034},
        {{{"LANG", "it_IT"}}, 1040},
        {{{"LANG", "en_GB.UTF-8"}}, 1033},
        {{{"LANG", "sv_SE.UTF-8"}}, 1033},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "nl_NL.UTF-8"}}, 1043},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "nl_NL.UTF-8"}}, 1031},
        {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "nl_NL.UTF-8"}}, 1036},
        {{{"LANGUAGE", "nl_BE:de"}, {"LC_ALL", "fr_FR"}}, 2067},
        {{{"LANGUAGE", ""}, {"LANG", "nl_NL"}}, 1043},
    };
    for (const Case& c : cases)
    {
        // An absent variable gives null, an empty one a pointer to "". The pointer stays valid
        // because the row's map outlives the call.
        const auto lookup = [&](const char* name) -> const char*
        {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::string described;
        for (const auto& [name, value] : c.environment)
            described += name + "=" + value + " ";
        EXPECT_EQ(UiLanguageFromEnvironment(lookup), c.expected) << described;
    }
}

} // namespace
} // namespace Corvanth
