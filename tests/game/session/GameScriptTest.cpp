// The test game server's script format, which every end-to-end test of the session relies on.

#include "gameserver/GameScript.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Kind = GameScriptStep::Kind;

TEST(GameScriptTest, StepsAreReadInOrderAndScrambledPayloadsScrambledOnce)
{
    // Spaces between hex groups do not split a payload, so "0300 09" is the three bytes 3, 0, 9.
    const GameScript script = GameScript::Parse("# greeting\n"
                                                "send 65 0300 09\n"
                                                "\n"
                                                "send-scrambled 83 000102\n"
                                                "expect 4\n"
                                                "expect 100 44   # the mask request\n"
                                                "wait 250\n");
    const std::vector<GameScriptStep>& steps = script.GetSteps();
    // Seven lines give five steps, because the comment line and the blank line produce none. The
    // assertion stops the test here, before a shorter list could be indexed past its end.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, Kind::Send);
    EXPECT_EQ(steps[0].channel, 65);
    EXPECT_EQ(steps[0].payload, (ScriptBytes{3, 0, 9}));
    // The step holds the payload already scrambled: 00 01 02 is stored as 1, 3, 1.
    EXPECT_EQ(steps[1].payload, (ScriptBytes{1, 3, 1}));
    EXPECT_EQ(steps[2].kind, Kind::Expect);
    // With a channel alone the payload is left out of the match. With bytes given it counts, and
    // the trailing comment is not read as part of them: hex 44 is 68.
    EXPECT_FALSE(steps[2].matchPayload);
    EXPECT_TRUE(steps[3].matchPayload);
    EXPECT_EQ(steps[3].payload, (ScriptBytes{68}));
    EXPECT_EQ(steps[4].kind, Kind::Wait);
    EXPECT_EQ(steps[4].milliseconds, 250);
}

TEST(GameScriptTest, UnreadableLinesNameTheirNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Line numbers start at 1. "123" is refused although its digits are valid, since an odd count
    // does not form whole bytes.
    const Case cases[] = {
        {"send 256 00", "game script line 1: send needs a channel 0-255"},
        {"send\n", "game script line 1: send needs a channel 0-255"},
        {"expect 4\nsend 1 0g", "game script line 2: not hexadecimal: 0g"},
        {"send 1 123", "game script line 1: not hexadecimal: 123"},
        {"wait -1", "game script line 1: wait needs milliseconds"},
        {"jump 3", "game script line 1: unknown step jump"},
    };
    for (const Case& test : cases)
    {
        try
        {
            GameScript::Parse(test.text);
            // Reached only when Parse returns without throwing.
            ADD_FAILURE() << test.text;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), test.error);
        }
    }
}

TEST(GameScriptTest, BuildersWriteTheCodecsForms)
{
    // A small value takes one byte with the top bit set, 0x80 | 5. 258 is 0x0102 and takes two
    // bytes, high byte first, with the top bit clear.
    EXPECT_EQ(CompactShort(5), (ScriptBytes{0x85}));
    EXPECT_EQ(CompactShort(258), (ScriptBytes{0x01, 0x02}));
    EXPECT_EQ(ChatValue(u"Ab"), (ScriptBytes{'s', 2, 'A', 'b'}));
    // U+0416 does not fit in one byte, so the tag becomes 'S' and the character goes low byte
    // first. The count is of characters, not bytes.
    EXPECT_EQ(ChatValue(u"\u0416"), (ScriptBytes{'S', 1, 0x16, 0x04}));
    EXPECT_EQ(ChatNumber(300), (ScriptBytes{'i', 0x2C, 0x01}));
    EXPECT_EQ(Subpacket(Latin1("ab")), (ScriptBytes{0x82, 'a', 'b'}));
    EXPECT_EQ(Hex({0x0A, 0xFF}), "0aff");
}

} // namespace
} // namespace Corvanth
