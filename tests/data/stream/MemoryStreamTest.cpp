/*
 * Covers the growth rules of MemoryBuffer and, on top of it, MemoryStream with the static Stream
 * helpers for reading and writing. The stream keeps a position and an error state: a seek out of
 * range sets the error, and reads then deliver nothing until it is cleared. Plain Read and Write
 * report how much they moved, while the exact helpers turn a shortfall into a FileException.
 */
#include "data/stream/MemoryStream.h"

#include "core/Exceptions.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>

using namespace Corvanth;

namespace
{

RefPtr<MemoryBuffer> BufferOf(std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data(bytes);
    return MakeRef<MemoryBuffer>(data.data(), static_cast<std::uint32_t>(data.size()));
}

// Returns void because FAIL() expands to a plain return, which a function with a result could not
// contain.
template <typename F>
void ExpectFileError(F&& action, const char* text)
{
    try
    {
        action();
        FAIL() << "no exception, expected " << text;
    }
    catch (const FileException& error)
    {
        EXPECT_STREQ(error.what(), text);
    }
}

} // namespace

TEST(MemoryBufferTest, ReserveGrowsByDoublingFromSixteen)
{
    struct Case
    {
        std::uint64_t first;
        std::uint64_t second;
        std::uint32_t expected;
    };
    // Capacity starts at 16 and doubles until the request fits: 17 gives 32, and a following 40
    // gives 64. A request that already fits changes nothing, and a request for 0 allocates
    // nothing.
    const Case cases[] = {{0, 0, 0}, {1, 0, 16}, {17, 0, 32}, {16, 16, 16}, {17, 40, 64}, {1, 33, 64}};
    for (const Case& c : cases)
    {
        MemoryBuffer buffer;
        buffer.Reserve(c.first);
        buffer.Reserve(c.second);
        EXPECT_EQ(buffer.GetCapacity(), c.expected) << c.first << " then " << c.second;
        EXPECT_EQ(buffer.GetData() == nullptr, buffer.GetCapacity() == 0);
        EXPECT_EQ(buffer.GetLength(), 0u);
    }
}

TEST(MemoryBufferTest, GrowthKeepsContentsAndRefusesMoreThanTwoGibibytes)
{
    MemoryBuffer buffer("abc", 3);
    // 3 + 18 = 21 bytes outgrow the first 16, so the old contents have to move into a block of 32.
    buffer.Append("defghijklmnopqrstu", 18);
    EXPECT_EQ(buffer.GetLength(), 21u);
    EXPECT_EQ(buffer.GetCapacity(), 32u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abcdefghijklmnopqrstu", 21), 0);
    EXPECT_THROW(buffer.Reserve(0x80000001u), std::bad_alloc);
    // Cut to 32 bits this length would be 16 and seem to fit, so the limit must be checked on the
    // full 64-bit value. The refused calls leave capacity and contents as they were.
    EXPECT_THROW(buffer.SetLength(0x100000010ull), std::bad_alloc);
    EXPECT_EQ(buffer.GetCapacity(), 32u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);
}

TEST(MemoryBufferTest, NullBytesAreRefused)
{
    EXPECT_THROW(MemoryBuffer(nullptr, 1), NullPointerException);
    EXPECT_NO_THROW(MemoryBuffer(nullptr, 0));
    MemoryBuffer buffer;
    // Append refuses null even for zero bytes, unlike the constructor.
    EXPECT_THROW(buffer.Append(nullptr, 0), NullPointerException);
    EXPECT_EQ(buffer.GetExternalSize(), 0u);
    buffer.SetLength(5);
    // The external size follows the allocated 16 bytes, not the length of 5.
    EXPECT_EQ(buffer.GetExternalSize(), 16u);
}

TEST(MemoryStreamTest, FixedWidthReadsAreLittleEndian)
{
    // Read in order: 34 12 is 0x1234, 00 00 80 3F is 0x3F800000 or 1.0f, FE is -2, then four bytes
    // for 0x12345678 and a string with a zero in the middle.
    auto stream = MakeRef<MemoryStream>(
        BufferOf({0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xFE, 0x78, 0x56, 0x34, 0x12, 'a', 0, 'b'}));
    EXPECT_EQ(Stream::ReadUInt16(*stream), 0x1234);
    EXPECT_EQ(Stream::ReadFloat(*stream), 1.0f);
    EXPECT_EQ(Stream::ReadInt8(*stream), -2);
    EXPECT_EQ(Stream::ReadUInt32(*stream), 0x12345678u);
    EXPECT_EQ(Stream::ReadString(*stream, 3), std::string("a\0b", 3));
    EXPECT_FALSE(stream->HasMore());
}

TEST(MemoryStreamTest, ShortReadThrowsAfterConsumingWhatWasThere)
{
    auto stream = MakeRef<MemoryStream>(BufferOf({1, 2, 3}));
    std::uint8_t bytes[4] = {};
    ExpectFileError([&] { Stream::ReadExactly(*stream, bytes, 4); }, "Unable to completely read.");
    // The three bytes present were copied and passed over before the throw, and the stream's own
    // error flag stays clear.
    EXPECT_EQ(stream->GetPosition(), 3);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_FALSE(stream->HasError());
    ExpectFileError(
        [&]
        {
            // Writing zero bytes succeeds. The seek to 9 in a 3-byte stream then sets the error,
            // so even one byte can't be written.
            Stream::WriteExactly(*stream, bytes, 0);
            stream->Seek(9, SeekOrigin::Begin);
            Stream::WriteExactly(*stream, bytes, 1);
        },
        "Unable to completely write.");
}

TEST(MemoryStreamTest, SeekingPastTheEndSetsTheErrorAndRewinds)
{
    auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>("0123456789", 10));
    // The position just behind the last byte is valid; only 11 and up is beyond the end.
    EXPECT_EQ(stream->Seek(10, SeekOrigin::Begin), 10);
    EXPECT_FALSE(stream->HasMore());
    EXPECT_FALSE(stream->HasError());
    EXPECT_EQ(stream->Seek(11, SeekOrigin::Begin), 0);
    EXPECT_TRUE(stream->HasError());
    char byte = 0;
    // Position 0 has data, but nothing is delivered while the error is set.
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_EQ(stream->Seek(-1, SeekOrigin::Begin), 0); // negative counts as beyond
    stream->ClearError();
    EXPECT_EQ(stream->Seek(-2, SeekOrigin::End), 8);
    EXPECT_EQ(stream->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '8');
    try
    {
        stream->Seek(0, static_cast<SeekOrigin>(3));
        FAIL();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "origin: Invalid argument.");
    }
    // The rejected origin left the position where the last read had put it, at 8 + 1.
    EXPECT_EQ(stream->GetPosition(), 9);
}

TEST(MemoryStreamTest, WritingPastTheEndExtendsTheBuffer)
{
    auto buffer = MakeRef<MemoryBuffer>("0123456789", 10);
    MemoryStream stream(buffer);
    // From position 8, two of the five bytes overwrite "89" and three extend the buffer, giving
    // 13.
    stream.Seek(8, SeekOrigin::Begin);
    EXPECT_EQ(stream.Write("abcde", 5), 5u);
    EXPECT_EQ(buffer->GetLength(), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->GetData()), 13), "01234567abcde");
    // Access is reported as read-only although Write works, so code that asks IsWritable first
    // won't write here.
    EXPECT_EQ(stream.GetAccess(), FileAccess::Read);
    EXPECT_FALSE(Stream::IsWritable(stream));
    EXPECT_EQ(stream.Read(nullptr, 0), 0u);
    EXPECT_THROW(stream.Read(nullptr, 1), NullPointerException);
    EXPECT_THROW(stream.Write(nullptr, 1), NullPointerException);
}

TEST(MemoryStreamTest, ConsumeWalksInPlaceAndStopsAtTheEnd)
{
    auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>("abcdef", 6));
    const std::uint8_t* first = stream->Consume(4);
    // Consume returns a pointer into the buffer itself, not to a copy.
    EXPECT_EQ(first, stream->GetData());
    ExpectFileError([&] { stream->Consume(3); }, "Cannot advance past the end.");
    // The refused step, 4 + 3 > 6, must not move the position, so the last two bytes can still be
    // consumed.
    EXPECT_EQ(stream->GetPosition(), 4);
    EXPECT_EQ(*stream->Consume(2), 'e');
}

TEST(MemoryStreamTest, CloseLeavesBytesThatOthersStillHold)
{
    for (const bool keepContents : {false, true})
    {
        auto buffer = MakeRef<MemoryBuffer>("abcd", 4);
        auto stream = MakeRef<MemoryStream>(buffer, keepContents);
        // The test still holds the buffer, so closing may drop only the stream's reference and not
        // clear the bytes, whichever flag was given. The closed stream then acts as empty.
        stream->Close();
        EXPECT_EQ(buffer->GetLength(), 4u);
        EXPECT_EQ(std::memcmp(buffer->GetData(), "abcd", 4), 0);
        EXPECT_EQ(stream->GetBuffer(), nullptr);
        EXPECT_EQ(stream->GetLength(), 0);
        char byte = 0;
        EXPECT_EQ(stream->Read(&byte, 1), 0u);
    }
}

TEST(MemoryStreamTest, ReadAllCopiesTheWholeStream)
{
    auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>("hello", 5));
    stream->Seek(3, SeekOrigin::Begin);
    // The result starts at the first byte even though the position is 3.
    RefPtr<MemoryBuffer> all = Stream::ReadAll(*stream);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(all->GetData()), all->GetLength()), "hello");
    auto empty = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>());
    // An empty stream still gives a buffer object, just one without any allocated data.
    RefPtr<MemoryBuffer> none = Stream::ReadAll(*empty);
    EXPECT_EQ(none->GetLength(), 0u);
    EXPECT_EQ(none->GetData(), nullptr);
    EXPECT_THROW(MemoryStream(nullptr), NullPointerException);
}
