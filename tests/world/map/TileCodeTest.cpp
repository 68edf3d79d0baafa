/*
 * Pins the byte form of tile codes: a leading letter or prefix names the kind, and the getter of
 * that kind reads the rest. Lights, warps and scripts are written and read back or compared byte
 * by byte, which shows where values are rounded, cut or clamped. Other tests cover the fixed
 * 15-byte field form, the ordering, and the guards that keep a code whole when its bytes are
 * replaced. Codes may hold zero bytes, so comparisons go by length and not by a terminator.
 */
#include "world/map/TileCode.h"

#include "core/Exceptions.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth::Testing
{
namespace
{

using namespace std::string_literals;

std::string Bytes(const TileCode& code)
{
    return std::string(code.GetView());
}

TEST(TileCodeTest, LightsEncodeToLettersAndRangeText)
{
    struct Case
    {
        TileLight light;
        std::string code;
        TileLight decoded;
    };
    // Each colour becomes one letter from A to Z and reads back rounded: 128 gives N, index 13,
    // and 13 * 255 / 25 = 132.6 returns as 132. Colours are clamped to 0..255 and the range to 99.
    // The range text has at most four characters and is cut, not rounded, so 12.79 is written as
    // 12.7.
    const Case cases[] = {
        {{255, 128, 0, 7.5f}, "sXPZNAAA7.50", {255, 132, 0, 7.5f}},
        {{0, 0, 0, 0.0f}, "sXP", {}},
        {{4, 5, 249, 12.75f}, "sXPABZAA12.7", {0, 10, 255, 12.7f}},
        {{300, -5, 14, 150.0f}, "sXPZABAA99", {255, 0, 10, 99.0f}},
        {{0, 0, 0, 3.0f}, "sXPAAAAA3", {0, 0, 0, 3.0f}},
        // Ranges read back from a code, a float just below their text, keep that text.
        {{255, 0, 0, 94.7f}, "sXPZAAAA94.7", {255, 0, 0, 94.7f}},
        {{255, 0, 0, 12.79f}, "sXPZAAAA12.7", {255, 0, 0, 12.7f}},
        {{255, 0, 0, 0.07f}, "sXPZAAAA0.07", {255, 0, 0, 0.07f}},
    };
    for (const Case& item : cases)
    {
        const TileCode code = TileCode::FromLight(item.light);
        EXPECT_EQ(Bytes(code), item.code);
        EXPECT_EQ(TileLight::FromCode(code), item.decoded) << item.code;
        EXPECT_EQ(code.IsInert(), item.decoded.IsNone()) << item.code;
    }
    // Saving a light again and again keeps its range.
    TileLight saved{255, 0, 0, 94.75f};
    // The first save cuts 94.75 to 94.7. Cutting the float itself, which lies just below 94.7,
    // would lose a tenth with each further save.
    for (int save = 0; save < 5; ++save)
        saved = TileLight::FromCode(TileCode::FromLight(saved));
    EXPECT_EQ(saved.range, 94.7f);
    const std::string malformed[] = {"sXPAAAAA", "sXPZZ", "sX", "sPSZZAAA5", "sXPZ\0AAAA5"s};
    // A missing range, too few letters, another prefix or a zero byte among the letters gives the
    // default light.
    for (const std::string& text : malformed)
        EXPECT_EQ(TileLight::FromCode(TileCode(text)), TileLight{}) << text;
    EXPECT_EQ(TileLight::FromCode(TileCode("sXPZAAAA10")), (TileLight{255, 0, 0, 10.0f}));
    EXPECT_EQ(TileLight::FromCode(TileCode("sXPZAAAA x")).range, 0.0f);
}

TEST(TileCodeTest, KindsGettersAndInertness)
{
    struct Case
    {
        std::string bytes;
        bool inert;
        int guildHall;
        int house;
        int wallModifier;
        int particles;
        std::u16string script;
    };
    // A getter asked for another kind returns 0, -1 or an empty script. G and H with no number or
    // zero are inert, yet x alone is a wall modifier of 0. Particle digits are read up to the
    // first other character, so sPS012x gives 12, and 1000 is still read but inert. Script text
    // ends at a zero byte and is trimmed.
    const Case cases[] = {
        {"", true, 0, 0, -1, -1, u""},
        {"B\0"s, false, 0, 0, -1, -1, u""},
        {"G", true, 0, 0, -1, -1, u""},
        {"G\0"s, true, 0, 0, -1, -1, u""},
        {"G\x05", false, 5, 0, -1, -1, u""},
        {"H\0"s, true, 0, 0, -1, -1, u""},
        {"H\xC8", false, 0, 200, -1, -1, u""},
        {"x", false, 0, 0, 0, -1, u""},
        {"x\x01", false, 0, 0, 1, -1, u""},
        {"y\0"s, false, 0, 0, -1, -1, u""},
        {"sPS", true, 0, 0, -1, -1, u""},
        {"sPS012x", false, 0, 0, -1, 12, u""},
        {"sPS999", false, 0, 0, -1, 999, u""},
        {"sPS1000", true, 0, 0, -1, 1000, u""},
        {"s  Door Script \0junk"s, false, 0, 0, -1, -1, u"Door Script"},
        {"s   ", true, 0, 0, -1, -1, u""},
        {"s%3", false, 0, 0, -1, -1, u"%3"},
        {"sX", false, 0, 0, -1, -1, u"X"},
        {"W\0\0\0\0\0\0"s, true, 0, 0, -1, -1, u""},
        {"*", false, 0, 0, -1, -1, u""},
    };
    for (const Case& item : cases)
    {
        const TileCode code(item.bytes);
        EXPECT_EQ(code.IsInert(), item.inert) << item.bytes;
        EXPECT_EQ(code.GetGuildHall(), item.guildHall) << item.bytes;
        EXPECT_EQ(code.GetHouse(), item.house) << item.bytes;
        EXPECT_EQ(code.GetWallModifier(), item.wallModifier) << item.bytes;
        EXPECT_EQ(code.GetParticleSystem(), item.particles) << item.bytes;
        EXPECT_EQ(code.GetScript(), item.script) << item.bytes;
    }
}

TEST(TileCodeTest, SettersWriteTheWholeCode)
{
    // Starts long so that bytes left over from the old code would show.
    TileCode code("something long enough for the heap");
    code.SetBank();
    EXPECT_EQ(Bytes(code), "B\0"s);
    code.SetGuildHall(7);
    EXPECT_EQ(Bytes(code), "G\x07");
    code.SetHouse(0);
    EXPECT_EQ(Bytes(code), "H\0"s);
    code.SetWallModifier(255);
    EXPECT_EQ(Bytes(code), "x\xFF");
    code.SetParticles(12);
    EXPECT_EQ(Bytes(code), "sPS12");
    for (int outside : {1000, -1})
    {
        code.SetParticles(outside);
        EXPECT_EQ(Bytes(code), "sPS");
    }
    // Spaces at the ends go and the one inside stays; U+00EF fits in the single byte EF, while
    // U+4E2D does not and becomes a question mark.
    code.SetScript(u"  Na\u00EFve \u4E2D ");
    EXPECT_EQ(Bytes(code), "sNa\xEFve ?");
    EXPECT_TRUE(code.IsScript());
}

TEST(TileCodeTest, WarpsKeepTheLowBytesOfMapAndLevel)
{
    const TileCode code = TileCode::FromWarp({300, 1000, 2, 7});
    // 1000 is 0x3E8 and is stored low byte first as E8 03; 300 is 0x12C and keeps only 2C, which
    // reads back as 44.
    EXPECT_EQ(Bytes(code), "W\xE8\x03\x02\x00\x2C\x07"s);
    EXPECT_EQ(code.GetWarp(), (TileWarp{44, 1000, 2, 7}));
    EXPECT_FALSE(code.IsInert());
    EXPECT_EQ(TileCode("W\xE8\x03").GetWarp(), (TileWarp{0, 1000, 0, 0}));
    EXPECT_EQ(TileCode("G\x01").GetWarp(), TileWarp{});
}

TEST(TileCodeTest, FieldFormDropsTrailingZeros)
{
    struct Case
    {
        std::string code;
        std::string field;
        std::string readBack;
    };
    const Case cases[] = {
        {"B\0"s, "B" + std::string(14, '\0'), "B"},
        {"", std::string(15, '\0'), ""},
        {"s\0x"s, "s\0x"s + std::string(12, '\0'), "s\0x"s},
        {"sAbcdefghijklmnopqrs", "sAbcdefghijklmn", "sAbcdefghijklmn"},
        {"sXPZNAAA7.50", "sXPZNAAA7.50\0\0\0"s, "sXPZNAAA7.50"},
    };
    for (const Case& item : cases)
    {
        std::uint8_t field[TileCode::kFieldSize];
        std::memset(field, 0xAA, sizeof field);
        TileCode(item.code).ToField(field);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(field), sizeof field), item.field) << item.code;
        EXPECT_EQ(Bytes(TileCode::FromField(field)), item.readBack) << item.code;
    }
}

TEST(TileCodeTest, OrderIsLengthThenUnsignedBytes)
{
    EXPECT_LT(TileCode("z"), TileCode("AA"));
    // As signed characters 0x80 would be negative and sort first.
    EXPECT_LT(TileCode("A\x7F"), TileCode("A\x80"));
    EXPECT_EQ(TileCode("B\0"s), TileCode("B\0"s));
    EXPECT_NE(TileCode("B\0"s), TileCode("B"));
}

TEST(TileCodeTest, SetBytesRefusesItsOwnStorageAndNull)
{
    const std::string lengths[] = {"G\x05", "s a script name far past twelve bytes"};
    for (const std::string& text : lengths)
    {
        TileCode code(text);
        try
        {
            // The source lies inside the code's own storage, which the call is about to replace.
            // It is refused for a short and a long code alike, and the old bytes stay.
            code.SetBytes(2, code.GetBytes() + 1);
            ADD_FAILURE() << text;
        }
        catch (const RuntimeException& failure)
        {
            EXPECT_STREQ(failure.what(), "Requirement not met.");
        }
        EXPECT_EQ(Bytes(code), text);
        EXPECT_THROW(code.SetBytes(3, nullptr), NullPointerException);
        EXPECT_EQ(Bytes(code), text);
        code.Assign(code);
        EXPECT_EQ(Bytes(code), text);
    }
    TileCode code;
    // Null is accepted when no bytes are asked for.
    code.SetBytes(0, nullptr);
    EXPECT_TRUE(code.IsEmpty());

    TileCode longCode("a script name of twenty");
    TileCode copy = longCode;
    TileCode moved = std::move(longCode);
    EXPECT_EQ(copy, moved);
    copy = TileCode("short");
    EXPECT_EQ(Bytes(copy), "short");
}

} // namespace
} // namespace Corvanth::Testing
