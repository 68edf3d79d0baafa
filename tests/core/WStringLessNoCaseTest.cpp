#include "core/system/WStringLessNoCase.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace Corvanth;

TEST(WStringLessNoCaseTest, OrdersNamesIgnoringAsciiCase)
{
    struct Case
    {
        std::u16string a;
        std::u16string b;
        bool less;
    };
    const Case cases[] = {
        {u"apple", u"Banana", true},
        {u"Banana", u"apple", false},
        {u"ABC", u"abc", false},
        {u"abc", u"ABC", false},
        {u"ab", u"ABC", true},
        {u"", u"a", true},
        // Letters fold to lower case, so "_" (0x5F) sorts before "a" and after "Z".
        {u"_", u"a", true},
        {u"Z", u"_", false},
        // Only ASCII letters fold; other units compare by value.
        {u"\u00C9", u"\u00E9", true},
        {u"z", u"\u00E9", true},
    };
    WStringLessNoCase less;
    for (const Case& c : cases)
        EXPECT_EQ(less(c.a, c.b), c.less) << std::string(c.a.begin(), c.a.end());

    std::map<std::u16string, int, WStringLessNoCase> names;
    names[u"Guild"] = 1;
    names[u"GUILD"] = 2;
    names[u"bank"] = 3;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at(u"guild"), 2);
    EXPECT_EQ(names.begin()->first, u"bank");
}
