/*
 * Tests a scan of raw XML text that tells whether elements nest deeper than a given limit, before
 * a recursive parser gets to see it. The table uses a limit of 3 and small texts, each aimed at
 * one way of miscounting tags; the second test uses the real limit and very deep input.
 */
#include "core/XmlNesting.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(XmlNesting, CountsEveryLevelThatTheParserWouldRecurseInto)
{
    // Most texts sit next to the limit, so one miscounted tag changes the answer. The siblings row
    // opens five elements but never more than three at once. In the '/>' row, ending the tag
    // inside the quotes would make all four elements look empty and the depth stay at zero. The
    // unfinished "<d" counts as the fourth level although its tag never closes.
    struct Case
    {
        const char* what;
        std::string text;
        bool deeperThanThree;
    } cases[] = {
        {"three levels", "<a><b><c/></b></a>", false},
        {"four levels", "<a><b><c><d></d></c></b></a>", true},
        {"siblings do not add up", "<a><b></b><b></b><b><c></c></b></a>", false},
        {"empty elements do not count", "<a><b/><b /><b x='1'/><b><c></c></b></a>", false},
        {"declaration, doctype and comments hold no elements",
         "<?xml version=\"1.0\"?><!DOCTYPE a><a><!-- <b><b><b><b> --><b/></a>", false},
        {"CDATA holds no elements", "<a><b><![CDATA[<c><d><e>]]></b></a>", false},
        {"a '<' in text before a blank is no element", "<a>1 < 2 < 3 < 4</a>", false},
        {"'/>' inside a quoted value is no empty element", Repeat("<a b=\"/>\">", 4), true},
        {"'>' inside a quoted value does not end the tag", Repeat("<a b='>' c=\"x\">", 4), true},
        {"a quote that is not a value opens nothing", Repeat("<a b=x\">", 4), true},
        {"unfinished tag", "<a><b><c><d", true},
        {"names may start with '_' or a non-ASCII byte", "<_a><\xC3\xA9><b><c></c></b></\xC3\xA9></_a>",
         true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(IsXmlNestedDeeperThan(test.text, 3), test.deeperThanThree) << test.what;
}

TEST(XmlNesting, HostileDepthIsFoundWithTheReadersLimit)
{
    // The elements are never closed, so the scan has to answer from the opening tags alone.
    EXPECT_TRUE(IsXmlNestedDeeperThan(Repeat("<a>", 40000), kMaxXmlNesting));
    EXPECT_TRUE(IsXmlNestedDeeperThan(Repeat("<a b=\"/>\">", 40000), kMaxXmlNesting));
    // The limit itself is still allowed; one level more, as in the next check, is too deep.
    EXPECT_FALSE(IsXmlNestedDeeperThan(Repeat("<a>", kMaxXmlNesting) + Repeat("</a>", kMaxXmlNesting),
                                       kMaxXmlNesting));
    EXPECT_TRUE(IsXmlNestedDeeperThan(Repeat("<a>", kMaxXmlNesting + 1), kMaxXmlNesting));
}

} // namespace
} // namespace Corvanth
