/*
 * Pins the wire format of ipacket and opacket byte by byte: number forms, strings, subpackets,
 * chat values and scrambling. Most tests either build a reader over literal bytes or write into an
 * opacket and compare what it holds, and some send the output of one into the other. Bad input is
 * mostly clamped, cut or zero-filled and reported on standard output, so the tests capture that
 * stream around the calls and compare the messages. Each capture must be ended before the next one
 * starts.
 */
#include "core/Exceptions.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

ipacket Packet(const Bytes& bytes)
{
    return ipacket(1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Copies the bytes into a vector, so that a whole packet is compared at once and a mismatch is
// printed in full.
Bytes Written(const opacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetLength());
}

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    // The search resumes behind the match, so occurrences do not overlap: two copies of the line
    // in a row count as 2.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

const char* const kMissingByte =
    "ipacket error: Packet is too short. Unable to read even a single byte more.\n";

// A missing byte counts as zero and does not end the read, so a two-byte short reports twice and a
// four-byte long four times.
TEST(PacketCodecTest, EmptyPacketYieldsZeroWithOneReportPerMissingByte)
{
    ipacket packet;
    testing::internal::CaptureStdout();
    EXPECT_EQ(packet.ReadShort(), 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), kMissingByte), 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(packet.ReadLong(), 0u);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), kMissingByte), 4);
}

// The captureless lambdas convert to one plain function pointer type, which lets readers of
// different widths share a table. The report is stored without the "ipacket error: " prefix and
// the line break, which the loop adds.
struct ReadCase
{
    const char* name;
    Bytes bytes;
    std::uint32_t (*read)(ipacket&);
    std::uint32_t expected;
    const char* report; // nullptr: nothing may be reported
};

TEST(PacketCodecTest, NumberReadersDecodeAndClamp)
{
    // Plain shorts are little-endian: 0x34 0x12 is 0x1234, or 4660. In compact form a set top bit
    // marks a one-byte value, 0xFF being 127; otherwise two bytes follow with the high one first,
    // 0x00 0x80 being 128. A signed short is 16383 minus the raw value: 0x4000 is 16384 and gives
    // -1, and 0x7FFF gives -16384. The 100000 added there keeps the result positive for the
    // unsigned column. The compact int32 has its highest part first and the rest little-endian, so
    // 0x81 0x02 0x03 is 65536 + 768 + 2. Words have no clamp at 32767.
    const ReadCase cases[] = {
        {"plain short",
         {0x34, 0x12},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(); },
         4660,
         nullptr},
        {"plain short max",
         {0xFF, 0x7F},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(); },
         32767,
         nullptr},
        {"plain short over",
         {0x00, 0x80},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(); },
         32767,
         "Received a Velmor short >= 32,768."},
        {"compact 0",
         {0x80},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(PacketForm::Compact); },
         0,
         nullptr},
        {"compact 127",
         {0xFF},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(PacketForm::Compact); },
         127,
         nullptr},
        {"compact 128",
         {0x00, 0x80},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(PacketForm::Compact); },
         128,
         nullptr},
        {"compact max",
         {0x7F, 0xFF},
         [](ipacket& p) -> std::uint32_t { return p.ReadShort(PacketForm::Compact); },
         32767,
         nullptr},
        {"signed -1",
         {0x00, 0x40},
         [](ipacket& p) -> std::uint32_t { return std::uint32_t(p.ReadSignedShort() + 100000); },
         99999,
         nullptr},
        {"signed min",
         {0xFF, 0x7F},
         [](ipacket& p) -> std::uint32_t { return std::uint32_t(p.ReadSignedShort() + 100000); },
         100000 - 16384,
         nullptr},
        {"medium max", {0xF4, 0x00, 0x12}, [](ipacket& p) { return p.ReadMedium(); }, 8000000, nullptr},
        {"medium over",
         {0xF4, 0x24, 0x12},
         [](ipacket& p) { return p.ReadMedium(); },
         8000000,
         "Received a Velmor medium > 8,000,000."},
        {"compact medium",
         {0x81, 0x02},
         [](ipacket& p) { return p.ReadMedium(PacketForm::Compact); },
         258,
         nullptr},
        {"long max", {0xFA, 0x00, 0x00, 0x00}, [](ipacket& p) { return p.ReadLong(); }, 2000000000, nullptr},
        {"long over",
         {0xFF, 0x00, 0x00, 0x00},
         [](ipacket& p) { return p.ReadLong(); },
         2000000000,
         "Received a Velmor long > 2,000,000,000."},
        {"uint24", {0x01, 0x02, 0x03}, [](ipacket& p) { return p.ReadUInt24(); }, 0x030201, nullptr},
        {"int32 compact 3 bytes",
         {0x81, 0x02, 0x03},
         [](ipacket& p) { return p.ReadInt32Form(PacketForm::Compact); },
         65536 + 3 * 256 + 2,
         nullptr},
        {"int32 compact 4 bytes",
         {0x01, 0x02, 0x03, 0x04},
         [](ipacket& p) { return p.ReadInt32Form(PacketForm::Compact); },
         16777216u + 4 * 65536 + 3 * 256 + 2,
         nullptr},
        {"word", {0xFF, 0xFF}, [](ipacket& p) -> std::uint32_t { return p.ReadWord(); }, 65535, nullptr},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ipacket packet = Packet(c.bytes);
        // The capture is restarted for each case, so a message cannot be credited to the wrong
        // one.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.read(packet), c.expected);
        const std::string output = testing::internal::GetCapturedStdout();
        if (c.report == nullptr)
            EXPECT_EQ(output, "");
        else
            EXPECT_EQ(output, std::string("ipacket error: ") + c.report + "\n");
        // Clamping changes the value but not the bytes consumed; a reader that stopped short would
        // put the following field out of step.
        EXPECT_FALSE(packet.HasMore());
    }
}

// The same table scheme as for reading: the report lacks the prefix and the line break, and null
// means that the writer must stay silent.
struct WriteCase
{
    const char* name;
    void (*write)(opacket&);
    Bytes expected;
    const char* report;
};

TEST(PacketCodecTest, NumberWritersEncodeAndClamp)
{
    // Negative arguments arrive as large unsigned numbers: -1 becomes 65535 and is clamped to
    // 32767, and -5 becomes 4294967291 and is clamped to 8,000,000. Chat text is trimmed at both
    // ends and stays one byte per character when it is ASCII; otherwise 1, 0, 0 precedes
    // little-endian UTF-16 units. A leading U+0001 in the text itself is dropped, as the wide form
    // also begins with byte 1. Length prefixes are compact and count bytes, not characters: the
    // euro sign is 0x83 and three bytes.
    const WriteCase cases[] = {
        {"compact 127", [](opacket& p) { p.WriteShortForm(127, PacketForm::Compact); }, {0xFF}, nullptr},
        {"compact 128",
         [](opacket& p) { p.WriteShortForm(128, PacketForm::Compact); },
         {0x00, 0x80},
         nullptr},
        {"plain short -1",
         [](opacket& p) { p.WriteShort(static_cast<std::uint16_t>(-1)); },
         {0xFF, 0x7F},
         "Velmor shorts must be < 32,768."},
        {"medium max", [](opacket& p) { p.WriteMedium(8000000); }, {0xF4, 0x00, 0x12}, nullptr},
        {"medium negative",
         [](opacket& p) { p.WriteMedium(static_cast<std::uint32_t>(-5)); },
         {0xF4, 0x00, 0x12},
         "Velmor mediums must be <= 8,000,000."},
        {"long max", [](opacket& p) { p.WriteLong(2000000000); }, {0xFA, 0x00, 0x00, 0x00}, nullptr},
        {"long over",
         [](opacket& p) { p.WriteLong(2000000001); },
         {0xFA, 0x00, 0x00, 0x00},
         "Velmor longs must be <= 2,000,000,000."},
        {"uint32", [](opacket& p) { p.WriteUInt32(0x04030201); }, {0x01, 0x02, 0x03, 0x04}, nullptr},
        {"padded string", [](opacket& p) { p.WriteString("ab", 4, ' '); }, {'a', 'b', ' ', ' '}, nullptr},
        {"cut string",
         [](opacket& p) { p.WriteString("abcdef", 3); },
         {'a', 'b', 'c'},
         "String contains more ANSI chars than the field allows. Truncating."},
        {"chat ascii", [](opacket& p) { p.WriteChatText(u"  hi\n"); }, {'h', 'i'}, nullptr},
        {"chat wide",
         [](opacket& p) { p.WriteChatText(u"h\u00e9"); },
         {0x01, 0x00, 0x00, 'h', 0x00, 0xE9, 0x00},
         nullptr},
        {"chat leading 1", [](opacket& p) { p.WriteChatText(u"\u0001x"); }, {'x'}, nullptr},
        {"length string", [](opacket& p) { p.WriteLengthString("ok"); }, {0x82, 'o', 'k'}, nullptr},
        {"utf8 string", [](opacket& p) { p.WriteUtf8String(u"\u20ac"); }, {0x83, 0xE2, 0x82, 0xAC}, nullptr},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        opacket packet;
        testing::internal::CaptureStdout();
        c.write(packet);
        // The capture is ended before the bytes are compared, so a failing comparison does not
        // leave it open.
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Written(packet), c.expected);
        if (c.report == nullptr)
            EXPECT_EQ(output, "");
        else
            EXPECT_EQ(output, std::string("opacket error: ") + c.report + "\n");
    }
}

TEST(PacketCodecTest, FixedWideStringIsTwelveUnitsPaddedOrCut)
{
    opacket packet;
    packet.WriteFixedWideString(u"ab");
    // Twelve units of two bytes make 24, whatever the text's length. 'b' is at index 2 because
    // each unit is written low byte first.
    ASSERT_EQ(packet.GetLength(), 24u);
    EXPECT_EQ(packet.GetData()[0], 'a');
    EXPECT_EQ(packet.GetData()[2], 'b');
    EXPECT_EQ(packet.GetData()[23], 0);
    testing::internal::CaptureStdout();
    // Without the reset the long text would land behind the first field, and the reader below
    // would get the padded "ab" again.
    packet.Reset();
    packet.WriteFixedWideString(u"abcdefghijklmnop");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opacket error: String contains more Unicode chars than the field allows. Truncating.\n");
    // The sixteen letters are cut to the first twelve, a to l, and read back as one full field
    // with no padding.
    ipacket back(0, packet.GetData(), packet.GetLength());
    EXPECT_EQ(back.ReadWideChars(12), u"abcdefghijkl");
}

// Only NULs at the end of the field are padding; one between other characters belongs to the text.
TEST(PacketCodecTest, NarrowFieldsCutTrailingNulsOnly)
{
    ipacket packet = Packet({'a', 'b', 0, 0, 0});
    EXPECT_EQ(packet.ReadString(5), "ab");
    packet = Packet({0, 0, 0, 0, 0});
    EXPECT_EQ(packet.ReadString(5), "");
    packet = Packet({'x', 0, 'y', 0});
    // The explicit length is needed because a plain literal would end at the inner NUL and compare
    // as "x".
    EXPECT_EQ(packet.ReadRestAsString(), std::string("x\0y", 3));
    packet = Packet({1, 2, 3, 'a', 'b'});
    packet.ReadUInt24();
    testing::internal::CaptureStdout();
    // Three of the five bytes are gone, so a request for 5 returns the 2 that are left and stops
    // at the end of the packet.
    EXPECT_EQ(packet.ReadString(5), "ab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(packet.GetRemaining(), 0u);
}

TEST(PacketCodecTest, SubpacketCutShortIsZeroFilledToItsLength)
{
    // 0x8A is a compact length of 10, but only four bytes follow. The subpacket still has the
    // declared length, with indices 4 to 9 zero, so its readers can rely on that length.
    ipacket packet = Packet({0x8A, 1, 2, 3, 4});
    ipacket sub = packet.ReadSubpacket();
    EXPECT_EQ(sub.GetLength(), 10u);
    // The parent was built with 1 as its first argument; the subpacket does not take that over.
    EXPECT_EQ(sub.GetChannel(), 0);
    EXPECT_EQ(sub.GetData()[3], 4);
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(sub.GetData()[i], 0);
    EXPECT_FALSE(packet.HasMore());

    opacket out;
    // A subpacket and a length string have the same layout, a compact length and then the bytes,
    // so one can be read as the other.
    out.WriteSubpacket("hey", 3);
    ipacket in(0, out.GetData(), out.GetLength());
    EXPECT_EQ(in.ReadLengthString(), "hey");
}

TEST(PacketCodecTest, LoadClampsDeclaredLengthAndRejectsNullData)
{
    std::vector<std::uint8_t> big(40000, 7);
    ipacket packet;
    testing::internal::CaptureStdout();
    // 32767 is the largest value a short can carry, and a longer load is cut to it with a message.
    // Null data is a caller's error instead and throws.
    packet.Load(40000, 40000, big.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ipacket error: Packet length was above the maximum. The packet was truncated.\n");
    EXPECT_EQ(packet.GetLength(), 32767u);
    EXPECT_THROW(packet.Load(1, 1, nullptr), NullPointerException);
    opacket out;
    EXPECT_THROW(out.WriteBytes(nullptr, 1), NullPointerException);
    EXPECT_THROW(out.WriteSubpacket(nullptr, 1), NullPointerException);
}

TEST(PacketCodecTest, WritersStopAtTheSizeLimit)
{
    std::vector<std::uint8_t> bytes(40000, 1);
    opacket packet;
    testing::internal::CaptureStdout();
    packet.WriteBytes(bytes.data(), 32000);
    // After 32000 bytes there is room for 767 more, so 233 of these 1000 are dropped: a write that
    // does not fit is cut, not refused as a whole.
    packet.WriteBytes(bytes.data(), 1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opacket error: Packet is too long. Write will be truncated.\n");
    EXPECT_EQ(packet.GetLength(), 32767u);
    testing::internal::CaptureStdout();
    // On a full packet nothing is added, and the single-byte and the block writer each have their
    // own message.
    packet.WriteByte(1);
    packet.WriteBytes(bytes.data(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opacket error: Packet is too long to write even a single byte more.\n"
              "opacket error: Packet is too long to write more.\n");
    EXPECT_EQ(packet.GetLength(), 32767u);

    opacket sub;
    testing::internal::CaptureStdout();
    // Two cuts happen here: the subpacket is first shortened to its own limit, and then the length
    // prefix has already used some of the room, so the shortened data still does not fit.
    sub.WriteSubpacket(bytes.data(), 40000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opacket error: Subpacket is too long. Truncating.\n"
              "opacket error: Packet is too long. Write will be truncated.\n");
    EXPECT_EQ(sub.GetLength(), 32767u);
}

TEST(PacketCodecTest, ChatValuesByTag)
{
    struct ChatCase
    {
        const char* name;
        Bytes bytes;
        std::u16string expected;
        std::string output;
    };
    // The first byte is the tag. 'I' is a long, whose third payload byte holds the lowest eight
    // bits, so 0x30 gives 48; 'i' is a plain short, 0x3039 being 12345. 'S' counts UTF-16 units,
    // so 'k' followed by 0x20 is the single unit U+206B, and 's' counts one-byte characters. 'X'
    // and the short behind it are skipped until a value is found.
    const ChatCase cases[] = {
        {"long", {'I', 0x00, 0x00, 0x30, 0x00}, u"48", ""},
        {"short", {'i', 0x39, 0x30}, u"12345", ""},
        {"wide", {'S', 2, 'o', 0, 'k', 0x20}, u"o\u206b", ""},
        {"latin1 keeps nuls", {'s', 3, 0xE9, 0, 0}, std::u16string(u"\u00e9\0\0", 3), ""},
        {"skipped prefixes", {'X', 1, 0, 'X', 2, 0, 'i', 7, 0}, u"7", ""},
        {"unknown at start", {'?'}, u"", "ipacket error: Unrecognized chat token type.\n"},
    };
    for (const ChatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ipacket packet = Packet(c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(packet.ReadChatValue(), c.expected);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
    // The unknown tag is stepped back over, so it can be read again.
    ipacket packet = Packet({'?'});
    // Captured and thrown away, just to keep the expected message out of the test's own output.
    testing::internal::CaptureStdout();
    packet.ReadChatValue();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(packet.GetReadPosition(), 0u);
    // The trying form tells an unknown tag from an empty text.
    ipacket twoValues = Packet({'s', 0, 'X', 1, 0, '?'});
    testing::internal::CaptureStdout();
    EXPECT_EQ(twoValues.TryReadChatValue(), std::optional<std::u16string>(u""));
    EXPECT_EQ(twoValues.TryReadChatValue(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ipacket error: Unrecognized chat token type.\n");
    // The empty text takes bytes 0 and 1 and the skipped prefix 2 to 4. Only the unknown tag is
    // given back, so the position is 5 and not 2.
    EXPECT_EQ(twoValues.GetReadPosition(), 5u);
}

TEST(PacketCodecTest, LongChainOfSkippedChatPrefixesIsReadWithoutRecursion)
{
    opacket out;
    // Fills the packet with 10920 prefixes of three bytes, 32760 in total. The closing value
    // brings it to 32763, still under the limit of 32767. A reader that called itself for each
    // prefix would nest that deep.
    while (out.GetLength() + 3 <= 32760)
    {
        out.WriteByte('X');
        out.WriteShort(0);
    }
    out.WriteByte('i');
    out.WriteShort(9);
    ipacket packet(0, out.GetData(), out.GetLength());
    EXPECT_EQ(packet.ReadChatValue(), u"9");
}

TEST(PacketCodecTest, ScrambleTwiceRestoresAndUsesIndexPlusOne)
{
    opacket out;
    // Zero bytes make the scrambled data show the mask itself. With 300 of them the mask, index
    // plus one in eight bits, wraps: index 255 gives 0 and index 256 gives 1 again.
    out.WriteFill(0, 300);
    out.Scramble();
    EXPECT_EQ(out.GetData()[0], 1);
    EXPECT_EQ(out.GetData()[255], 0);
    EXPECT_EQ(out.GetData()[256], 1);
    ipacket in(0, out.GetData(), out.GetLength());
    in.Unscramble();
    // An assertion stops at the first wrong byte, where an expectation could print up to 300
    // failures.
    for (std::uint32_t i = 0; i < in.GetLength(); ++i)
        ASSERT_EQ(in.GetData()[i], 0);
}

TEST(PacketCodecTest, Raw16CopiesWhatIsLeftWithoutReport)
{
    ipacket packet = Packet({0xAB});
    // Preset to all ones, so the result shows that the byte with no data is set to zero: 0x00AB,
    // not 0xFFAB.
    std::uint16_t value = 0xFFFF;
    testing::internal::CaptureStdout();
    packet.ReadRaw16(&value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(value, 0x00AB);
    EXPECT_EQ(packet.GetRemaining(), 0u);
}

TEST(PacketCodecTest, Utf8StringIsDecodedLeniently)
{
    ipacket packet = Packet({0x84, 'a', 0xE2, 0x82, 0xAC});
    EXPECT_EQ(packet.ReadUtf8String(), u"a\u20ac");
    // A three-byte sequence cut after two bytes at the end of the field is dropped, and the text
    // before it is kept.
    packet = Packet({0x83, 'a', 0xE2, 0x82});
    EXPECT_EQ(packet.ReadUtf8String(), u"a");
}

TEST(PacketCodecTest, Utf8StringThatDecodingRefusesIsReportedNotThrown)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // 0xC0 0x80 is an overlong form of NUL, which UTF-8 forbids. The second case is refused too,
    // although the cut three-byte sequence in the test before merely loses its tail.
    const Case cases[] = {
        {"overlong", {0x82, 0xC0, 0x80}},
        {"cut four-byte sequence", {0x83, 'a', 0xF0, 0x9F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ipacket packet = Packet(c.bytes);
        testing::internal::CaptureStdout();
        // Declared outside the macro so that the result can still be checked after the call.
        std::u16string text;
        EXPECT_NO_THROW(text = packet.ReadUtf8String());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, u"");
        // Searching back from position 0 can match only at the start, so this checks the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(output.rfind("ipacket error: ", 0), 0u) << output;
        // The refused field is still consumed, so reading can go on with whatever follows it.
        EXPECT_FALSE(packet.HasMore());
    }
}

} // namespace
} // namespace Corvanth
