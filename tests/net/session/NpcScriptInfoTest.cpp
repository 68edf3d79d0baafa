/*
 * Checks the plain rules behind NPC scripts and spawns without a session: when a script record
 * counts as empty, how a radius becomes a rectangle on the map, and how UTF-8 text is cut to a
 * byte limit and decoded.
 */
#include "net/session/NpcScriptInfo.h"

#include "net/session/NpcScriptUpload.h"
#include "net/session/SpawnInfo.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

TEST(NpcScriptInfoTest, EmptyRecordIgnoresNameCapeGreavesAndColours)
{
    NpcScriptInfo script;
    EXPECT_TRUE(script.IsEmpty());
    script.name = u"guard";
    script.cape = 3;
    script.greaves = 0;
    script.hue = 10.0f;
    script.red = 1;
    EXPECT_TRUE(script.IsEmpty());
    // Script text or a non-default sex is each enough on its own to make the record count.
    NpcScriptInfo withScript;
    withScript.script = u"x";
    EXPECT_FALSE(withScript.IsEmpty());
    NpcScriptInfo withSex;
    withSex.sex = 1;
    EXPECT_FALSE(withSex.IsEmpty());
}

TEST(SpawnInfoTest, RadiusRectangleStaysInsideTheMap)
{
    struct Case
    {
        std::int32_t x, y, radius;
        std::int32_t left, top, right, bottom;
    };
    // Coordinates are held within 0 to 511, and a radius below 1 acts as 1. In the last row -4
    // becomes 1, so x gives 2 to 4, while 599 and 601 are both pulled back to 511.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 1},
        {511, 511, 5, 506, 506, 511, 511},
        {100, 200, 10, 90, 190, 110, 210},
        {3, 600, -4, 2, 511, 4, 511},
    };
    for (const Case& c : cases)
    {
        SpawnInfo spawn;
        EXPECT_EQ(spawn.values, (std::array<std::int32_t, 12>{}));
        spawn.values[SpawnInfo::kCentreX] = c.x;
        spawn.values[SpawnInfo::kCentreY] = c.y;
        spawn.SetRadius(c.radius);
        EXPECT_EQ(spawn.values[SpawnInfo::kLeft], c.left);
        EXPECT_EQ(spawn.values[SpawnInfo::kTop], c.top);
        EXPECT_EQ(spawn.values[SpawnInfo::kRight], c.right);
        EXPECT_EQ(spawn.values[SpawnInfo::kBottom], c.bottom);
    }
}

TEST(NpcScriptInfoTest, Utf8IsCutAtACharacterBoundaryAndDecodedLeniently)
{
    EXPECT_EQ(CutUtf8("abc", 16), "abc");
    EXPECT_EQ(CutUtf8("0123456789abcde\xC3\xA9", 16), "0123456789abcde");
    EXPECT_EQ(CutUtf8("0123456789abcd\xC3\xA9", 16), "0123456789abcd\xC3\xA9");
    // Thirteen bytes plus a four-byte character make 17, so the whole character goes; fourteen
    // plus two above fit exactly.
    EXPECT_EQ(CutUtf8("0123456789abc\xF0\x9F\x98\x80", 16), "0123456789abc");
    EXPECT_EQ(DecodeServerUtf8("gr\xC3\xBC"), u"gr\u00FC");
    EXPECT_EQ(DecodeServerUtf8("\xC0\x80"), u"");
}

} // namespace
} // namespace Corvanth
