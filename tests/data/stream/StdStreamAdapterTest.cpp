/*
 * Checks StdStreamAdapter, which puts a standard iostream over a Stream, and BinaryReader, which
 * takes typed values from such an adapter. Reads fill a block from the target and are served from
 * there; writes collect until a flush, a full block or the adapter's destruction. The reader
 * follows the adapter's byte-swap flag for single values, and short data makes it throw while the
 * iostream stays in its failed state until cleared.
 */
#include "data/stream/StdStreamAdapter.h"

#include "core/Exceptions.h"
#include "data/stream/BinaryReader.h"
#include "data/stream/MemoryStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

// A writable stream over a string that counts the calls made on it.
class RecordingStream : public Stream
{
public:
    // The default access makes the adapter treat the target as writable.
    explicit RecordingStream(std::string bytes, std::uint32_t access = FileAccess::OpenOrCreate)
        : m_bytes(std::move(bytes)), m_access(access)
    {
    }

    std::uint32_t Read(void* destination, std::uint32_t count) override
    {
        reads.push_back(count);
        // The count is cut to what is left, so a read at the end delivers 0 and is still recorded.
        const auto n =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_bytes.size() - m_position));
        m_bytes.copy(static_cast<char*>(destination), n, m_position);
        m_position += n;
        readSizes.push_back(n);
        return n;
    }
    std::uint32_t Write(const void* source, std::uint32_t count) override
    {
        writes.push_back(count);
        // The string must grow first, so that the replace below covers exactly count existing
        // bytes and overwrites instead of inserting.
        if (m_bytes.size() < m_position + count)
            m_bytes.resize(m_position + count);
        m_bytes.replace(m_position, count, static_cast<const char*>(source), count);
        m_position += count;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin) override
    {
        m_position = static_cast<std::size_t>(offset);
        return offset;
    }
    std::uint32_t GetAccess() const override { return m_access; }
    std::int64_t GetLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t GetPosition() override { return static_cast<std::int64_t>(m_position); }
    void ClearError() override {}
    bool HasError() const override { return false; }
    bool HasMore() override { return m_position < m_bytes.size(); }
    void Close() override {}
    void Flush() override {}

    const std::string& Bytes() const { return m_bytes; }

    // The amounts asked for are kept apart from the amounts delivered, since the last block of a
    // file is usually shorter than the request.
    std::vector<std::uint32_t> reads;
    std::vector<std::uint32_t> readSizes;
    std::vector<std::uint32_t> writes;

private:
    std::string m_bytes;
    std::size_t m_position = 0;
    std::uint32_t m_access;
};

RefPtr<StdStreamAdapter> AdapterOver(const std::string& bytes)
{
    return MakeRef<StdStreamAdapter>(
        MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
}

} // namespace

TEST(StdStreamAdapterTest, ReadsInSixteenKibibyteBlocksUntilTheEnd)
{
    std::string bytes(40000, '\0');
    // A changing pattern shows up bytes that are lost or shifted at a block border, which equal
    // bytes would hide.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    auto target = MakeRef<RecordingStream>(bytes);
    auto adapter = MakeRef<StdStreamAdapter>(target);
    std::string all(40000, '\0');
    adapter->read(all.data(), 40000);
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(adapter->get(), std::char_traits<char>::eof());
    // 16384 + 16384 + 7232 = 40000. There is no fourth entry of 0, so the end must be recognised
    // without another read of the target.
    EXPECT_EQ(target->readSizes, (std::vector<std::uint32_t>{16384, 16384, 7232}));
    EXPECT_EQ(adapter->GetLength(), 40000u);
}

TEST(StdStreamAdapterTest, PositioningMovesTheGetArea)
{
    auto adapter = AdapterOver("0123456789");
    adapter->seekg(3);
    EXPECT_EQ(adapter->get(), '3');
    adapter->seekg(-2, std::ios_base::end);
    EXPECT_EQ(adapter->get(), '8');
    // After '8' the reader stands at 9, and 9 - 4 = 5. The target itself may already be at 10
    // because the block was read ahead, so the offset must count from the reader's place in the
    // get area.
    adapter->seekg(-4, std::ios_base::cur);
    EXPECT_EQ(adapter->tellg(), 5);
    EXPECT_EQ(adapter->get(), '5');
    // Reading '5' leaves the reader at 6, with "6789" still buffered.
    EXPECT_EQ(adapter->rdbuf()->in_avail(), 4);
    std::string word;
    *adapter >> word;
    EXPECT_EQ(word, "6789");
}

TEST(StdStreamAdapterTest, WritesStayPendingUntilFlushOrDestruction)
{
    auto target = MakeRef<RecordingStream>("");
    {
        auto adapter = MakeRef<StdStreamAdapter>(target);
        adapter->write("0123456789", 10);
        EXPECT_TRUE(target->writes.empty());
        adapter->flush();
        EXPECT_EQ(target->Bytes(), "0123456789");
        // The two bytes written after this seek are not flushed by hand; they reach the target
        // when the block ends and the adapter is destroyed.
        adapter->seekp(2);
        *adapter << "ab";
    }
    EXPECT_EQ(target->Bytes(), "01ab456789");
    // Exactly two writes: neither the flush nor the destruction sends an empty one.
    EXPECT_EQ(target->writes, (std::vector<std::uint32_t>{10, 2}));
    // Read-only targets have no put area: a write fails the stream instead of throwing.
    auto readOnly = AdapterOver("xyz");
    readOnly->write("abc", 3);
    readOnly->flush();
    EXPECT_TRUE(readOnly->bad());
    // An adapter without a target behaves like an empty stream.
    auto none = MakeRef<StdStreamAdapter>();
    EXPECT_EQ(none->GetLength(), 0u);
    EXPECT_EQ(none->get(), std::char_traits<char>::eof());
}

TEST(StdStreamAdapterTest, LongWritesGoThroughInBlocks)
{
    auto target = MakeRef<RecordingStream>("");
    auto adapter = MakeRef<StdStreamAdapter>(target);
    // More than two blocks of 16384, so the put area has to be emptied on the way. Only the
    // resulting bytes are checked, not how they were divided into writes.
    const std::string text(40000, 'w');
    adapter->write(text.data(), static_cast<std::streamsize>(text.size()));
    adapter->flush();
    EXPECT_EQ(target->Bytes(), text);
    EXPECT_TRUE(adapter->good());
}

TEST(BinaryReaderTest, ValuesAreLittleEndianUnlessSwapped)
{
    // In order: 34 12 twice, once plain and once swapped, the single byte 07, the float 00 00 80
    // 3F, and 01 02 03 04, which gives 0x01020304 only when swapped.
    auto adapter = AdapterOver(std::string("\x34\x12\x34\x12\x07\x00\x00\x80\x3F\x01\x02\x03\x04", 13));
    BinaryReader reader(*adapter);
    EXPECT_EQ(reader.readUInt16(), 0x1234);
    // The flag sits on the adapter and changes after the reader was built, so the reader must
    // consult it at each read instead of keeping a copy.
    adapter->SetSwapBytes(true);
    EXPECT_EQ(reader.readUInt16(), 0x3412);
    EXPECT_EQ(reader.readByte(), 7);
    adapter->SetSwapBytes(false);
    EXPECT_EQ(reader.readFloat(), 1.0f);
    adapter->SetSwapBytes(true);
    EXPECT_EQ(reader.readInt32(), 0x01020304);
}

TEST(BinaryReaderTest, ArraysSwapByTheirArgument)
{
    const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // Each array read takes 8 bytes, so the doubled string gives both the same input.
    auto adapter = AdapterOver(bytes + bytes);
    adapter->SetSwapBytes(true); // ignored by the arrays
    BinaryReader reader(*adapter);
    std::uint32_t words[2] = {};
    reader.readUInt32Array(words, 2, true);
    EXPECT_EQ(words[0], 0x01020304u);
    EXPECT_EQ(words[1], 0x05060708u);
    std::uint16_t halves[4] = {};
    // Without swapping, 01 02 reads as 0x0201, although the adapter's flag is still set.
    reader.readUInt16Array(halves, 4, false);
    EXPECT_EQ(halves[0], 0x0201);
    EXPECT_EQ(halves[3], 0x0807);
}

TEST(BinaryReaderTest, FixedStringsKeepZeroBytes)
{
    auto adapter = AdapterOver(std::string("ab\0\0\1", 5));
    BinaryReader reader(*adapter);
    // The length is fixed at 4, so zeros are contents and not an end mark; the byte behind them,
    // 1, is left for readBool.
    EXPECT_EQ(reader.readFixedString(4), std::string("ab\0\0", 4));
    EXPECT_TRUE(reader.readBool());
}

TEST(BinaryReaderTest, ShortDataThrowsTheOperationsTextAndStaysFailed)
{
    struct Case
    {
        const char* text;
        void (*read)(BinaryReader&);
    };
    // Each case runs over the three bytes "abc" and asks for more: a fourth byte, a second 16-bit
    // value with one byte left, or a single item of four bytes or more. The text must name the
    // operation that failed.
    const Case cases[] = {
        {"readByte() couldn't read.",
         [](BinaryReader& r)
         {
             r.readByte();
             r.readByte();
             r.readByte();
             r.readByte();
         }},
        {"readInt16() couldn't read.",
         [](BinaryReader& r)
         {
             r.readInt16();
             r.readInt16();
         }},
        {"readUInt16() couldn't read.",
         [](BinaryReader& r)
         {
             r.readUInt16();
             r.readUInt16();
         }},
        {"readInt32() couldn't read.", [](BinaryReader& r) { r.readInt32(); }},
        {"readUInt32() couldn't read.", [](BinaryReader& r) { r.readUInt32(); }},
        {"readFloat() couldn't read.", [](BinaryReader& r) { r.readFloat(); }},
        {"readBlock() couldn't read.",
         [](BinaryReader& r)
         {
             char b[12];
             r.readBlock(b, 12);
         }},
        {"readFixedString() couldn't read.", [](BinaryReader& r) { r.readFixedString(4); }},
        {"readUInt16Array() couldn't read.",
         [](BinaryReader& r)
         {
             std::uint16_t v[2];
             r.readUInt16Array(v, 2, false);
         }},
        {"readUInt32Array() couldn't read.",
         [](BinaryReader& r)
         {
             std::uint32_t v[1];
             r.readUInt32Array(v, 1, false);
         }},
    };
    for (const Case& c : cases)
    {
        // A new adapter for each case, because a failed one would make the next case fail at its
        // first read.
        auto adapter = AdapterOver("abc");
        BinaryReader reader(*adapter);
        try
        {
            c.read(reader);
            FAIL() << c.text;
        }
        catch (const FileException& error)
        {
            EXPECT_STREQ(error.what(), c.text);
        }
        EXPECT_THROW(reader.readByte(), FileException) << "the failure is sticky";
        // The state has to be cleared first, since seekg does nothing on a stream whose fail bit
        // is set. After that the reader works again from the start.
        adapter->clear();
        adapter->seekg(0);
        EXPECT_EQ(reader.readByte(), 'a');
    }
}
