/*
 * Checks the conversion between a MemoryBuffer and hex text in both directions, including empty,
 * null and malformed input.
 */
#include "data/stream/MemoryBuffer.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <string>

using namespace Corvanth;

namespace
{

// Passing the length keeps zero bytes, which would otherwise end the string early.
std::string BytesOf(const MemoryBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

} // namespace

TEST(MemoryBufferHexTest, EncodesTheBuffersBytesAndRefusesNull)
{
    const MemoryBuffer bytes("\x00\xAB\x7F", 3);
    EXPECT_EQ(HexEncode(&bytes), "00ab7f");
    const MemoryBuffer empty;
    EXPECT_EQ(HexEncode(&empty), "");
    try
    {
        HexEncode(static_cast<const MemoryBuffer*>(nullptr));
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        ADD_FAILURE() << "a null buffer was encoded";
    }
    catch (const NullPointerException& failure)
    {
        EXPECT_STREQ(failure.what(), "buffer: Must not be null.");
    }
}

TEST(MemoryBufferHexTest, DecodesToANewCountedBuffer)
{
    // Either letter case is accepted. In "0g" the bad digit counts as zero, so the pair still
    // yields one byte, 00.
    const struct
    {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"00AB", std::string("\x00\xAB", 2)},
        {"00ab", std::string("\x00\xAB", 2)},
        {"0g", std::string("\x00", 1)},
        {"abc", "\xAB"}, // the odd last digit is ignored
        {"", ""},
    };
    for (const auto& c : cases)
    {
        RefPtr<MemoryBuffer> buffer = HexDecode(c.text);
        ASSERT_TRUE(buffer) << c.text;
        EXPECT_EQ(BytesOf(*buffer), c.bytes) << c.text;
        // The caller holds the only reference.
        EXPECT_EQ(buffer->GetRefCount(), 1) << c.text;
    }
    // Decoding, encoding and decoding again must give back the same five bytes.
    RefPtr<MemoryBuffer> again = HexDecode(HexEncode(HexDecode("c3a9e282ac").Get()));
    EXPECT_EQ(BytesOf(*again), "\xC3\xA9\xE2\x82\xAC");
}
