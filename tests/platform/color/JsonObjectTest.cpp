#include "platform/color/Json.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

TEST(JsonObjectTest, ParsesObjectsAndAnswersTypedMembers)
{
    JsonObject object;
    ASSERT_TRUE(object.Parse(R"({"n": 2.5, "i": -3, "u": 4294967295, "b": true, "s": "x"})"));
    EXPECT_EQ(object.GetNumber("n"), 2.5);
    EXPECT_EQ(object.GetNumber("b"), std::nullopt);
    EXPECT_EQ(object.GetNumber("missing", 7.0), 7.0);
    EXPECT_EQ(object.GetInt32Bits("i"), 0xFFFFFFFDu);
    EXPECT_EQ(object.GetInt32Bits("u"), 0xFFFFFFFFu);
    EXPECT_EQ(object.GetInt32Bits("n"), std::nullopt);
    EXPECT_FALSE(object.Parse("{\"n\": "));
    EXPECT_EQ(object.GetNumber("n"), 2.5);
}

// Found while writing the art database fuzzer, and confirmed by it: JsonCpp's reader throws,
// rather than failing, on nesting past its depth limit, so a deeply nested property text escaped
// ArtDatabase::Load as Json::RuntimeError.
TEST(JsonObjectTest, NestingPastTheReadersLimitIsNotJson)
{
    JsonObject object;
    ASSERT_TRUE(object.Parse(R"({"n": 1})"));
    for (const std::string& deep : {std::string(5000, '['), std::string(1100, '[') + std::string(1100, ']'),
                                    "{\"n\":" + std::string(2000, '[')})
    {
        EXPECT_FALSE(object.Parse(deep)) << deep.size();
        EXPECT_EQ(object.GetNumber("n"), 1.0);
    }
}

} // namespace
} // namespace Corvanth
