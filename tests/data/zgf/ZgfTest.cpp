/*
 * Checks the ZGF library's hashes, writer and reader against archives built in memory. The writer
 * tests read fields at fixed offsets of the finished image, while the reader tests open such an
 * image through the fixture, often after overwriting a few bytes to provoke a given error code.
 * The fixture pairs a context with the stream it reads, and the context must be destroyed before
 * that stream goes away. Further tests run the same calls over a stdio file and feed members to
 * the writer block by block from a callback.
 */
#include "data/zgf/Zgf.h"

#include "ZgfTestArchive.h"
#include "data/stream/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

// A context reading an archive image held by the fixture.
class ZgfReaderTest : public ::testing::Test
{
protected:
    // The destructor body runs before the members are destroyed, so the context is gone before the
    // stream it points to is released.
    ~ZgfReaderTest() override { zgf_destroy(&m_context); }

    // Returns the code of zgf_open unchecked, so that tests of damaged images can compare it. It
    // may be called repeatedly in one test.
    int Open(const std::string& image)
    {
        // The old context goes first because it still points to the stream replaced on the next
        // line. On the first call the pointer is null, which zgf_destroy has to accept.
        zgf_destroy(&m_context);
        m_stream = StreamOver(image);
        zgf_create(&m_context);
        ZgfUseStream(m_context, *m_stream);
        return zgf_open(m_context);
    }

    // Goes the whole way from name to index to open member to bytes. It uses EXPECT rather than
    // ASSERT because the fatal form cannot be used in a function that returns a value.
    std::string ReadMember(const char* name)
    {
        std::uint32_t index = 0;
        EXPECT_EQ(zgf_find(m_context, name, &index), 0) << name;
        ZgfMember* member = nullptr;
        EXPECT_EQ(zgf_member_open(m_context, index, &member), 0);
        std::uint32_t size = 0;
        zgf_entry_size(m_context, index, &size);
        // The buffer is sized from the entry table, so the read below must deliver exactly that
        // many bytes, zero for an empty member.
        std::string data(size, '\0');
        std::uint32_t got = 0;
        EXPECT_EQ(zgf_member_read(m_context, member, data.data(), size, &got), 0);
        EXPECT_EQ(got, size);
        zgf_member_close(m_context, &member);
        EXPECT_EQ(member, nullptr);
        return data;
    }

    // Owns the stream for as long as the context reads it, since the context is given only a plain
    // pointer.
    RefPtr<MemoryStream> m_stream;
    ZgfContext* m_context = nullptr;
};

// Overwrites bytes in place without changing the image's length. The caller names T explicitly
// because it decides how many bytes are replaced, and memcpy allows offsets that are not aligned.
// The offset and size must lie within the image.
template <typename T>
void Put(std::string& image, std::size_t offset, T value)
{
    std::memcpy(image.data() + offset, &value, sizeof(T));
}

} // namespace

TEST(ZgfHashTest, DefaultHashesMatchTheirDefinitions)
{
    // An empty input gives back the start value, 0 for sdbm and 5381 for djb2.
    EXPECT_EQ(zgf_hash_sdbm("", 0), 0u);
    EXPECT_EQ(zgf_hash_djb2("", 0), 5381u);
    EXPECT_EQ(zgf_hash_djb2("a", 1), 5381u * 33 + 'a');
    // One step multiplies by 65599 and adds the next character, so "ab" gives 97 * 65599 + 98 =
    // 6363201.
    EXPECT_EQ(zgf_hash_sdbm("ab", 2), 'a' * 65599u + 'b');
    // sdbm and djb2 stop at a zero byte, one-at-a-time covers the whole length.
    EXPECT_EQ(zgf_hash_sdbm("a\0b", 3), zgf_hash_sdbm("a", 1));
    EXPECT_EQ(zgf_hash_djb2("a\0b", 3), zgf_hash_djb2("a", 1));
    EXPECT_NE(zgf_hash_one_at_a_time("a\0b", 3), zgf_hash_one_at_a_time("a", 1));
    EXPECT_EQ(zgf_hash_one_at_a_time("a", 1), 0xCA2E9442u); // published value for "a"
}

TEST(ZgfWriterTest, ThreeMemberLayout)
{
    // The expected offsets below depend on these exact lengths: the first member has one byte of
    // data and a name of one letter.
    const std::string image = BuildZgfImage({{"a", "1"}, {"b", "22"}, {"c", ""}});
    std::uint32_t magic = 0;
    std::memcpy(&magic, image.data(), 4);
    EXPECT_EQ(magic, kZgfMagic);
    EXPECT_EQ(image.substr(0, 4), "ZGF1");
    // Byte 4 holds the header's own size and byte 5 the format version.
    EXPECT_EQ(static_cast<std::uint8_t>(image[4]), 32);
    EXPECT_EQ(static_cast<std::uint8_t>(image[5]), 2);
    std::uint16_t filterSize = 0;
    std::uint32_t slotCount = 0, entryCount = 0, tableOffset = 0, firstOffset = 0, metadata = 0;
    std::memcpy(&filterSize, image.data() + 6, 2);
    std::memcpy(&slotCount, image.data() + 8, 4);
    std::memcpy(&entryCount, image.data() + 12, 4);
    std::memcpy(&tableOffset, image.data() + 16, 4);
    EXPECT_EQ(filterSize, 16);
    // The slot count is twice the member count, rounded up to a power of two: 3 members need 6,
    // which becomes 8.
    EXPECT_EQ(slotCount, 8u);
    EXPECT_EQ(entryCount, 3u);
    EXPECT_EQ(tableOffset, 32u);
    // Tables span 32..223: 16 filter bytes, 8 slots and 3 entries of 16 bytes.
    std::memcpy(&firstOffset, image.data() + 32 + 16 + 8 * 16 + 4, 4);
    EXPECT_EQ(firstOffset, 224u);
    EXPECT_EQ(image.substr(224, 1), "1");
    // The metadata follows the member's single data byte directly, without padding, so it starts
    // at the odd offset 225 and has to be copied out.
    std::memcpy(&metadata, image.data() + 225, 4);
    // Type and length are 16 bits each with the type first, so read as one little-endian number
    // the length sits in the upper half.
    EXPECT_EQ(metadata, 1u | (1u << 16)); // type 1, length 1
    EXPECT_EQ(image[229], 'a');
}

TEST(ZgfWriterTest, SizesFollowTheMemberCount)
{
    struct Case
    {
        std::uint32_t members;
        std::uint16_t filterSize;
        std::uint32_t slotCount;
    };
    // Slots are the smallest power of two that is at least twice the count, so 17 members need 34
    // and get 64. The filter is the count rounded up to a power of two, but at least 16. For 32769
    // members that would be 65536, which its 16-bit field cannot hold, and the size is 16 instead.
    const Case cases[] = {
        {0, 16, 1}, {1, 16, 2}, {16, 16, 32}, {17, 32, 64}, {32768, 32768, 65536}, {32769, 16, 65536 * 2}};
    for (const Case& c : cases)
    {
        // No member is added, only the maximum is announced, so the image consists of the header
        // and the tables alone.
        const std::string image = BuildZgfImage({}, c.members);
        std::uint16_t filterSize = 0;
        std::uint32_t slotCount = 0;
        std::memcpy(&filterSize, image.data() + 6, 2);
        std::memcpy(&slotCount, image.data() + 8, 4);
        EXPECT_EQ(filterSize, c.filterSize) << c.members;
        EXPECT_EQ(slotCount, c.slotCount) << c.members;
        // The tables take their full size for the announced maximum even when no entry is used.
        // For 17 members that is 32 + 32 + 64 * 16 + 17 * 16 = 1360 bytes.
        EXPECT_EQ(image.size(), 32u + filterSize + slotCount * 16ull + c.members * 16ull);
    }
}

TEST_F(ZgfReaderTest, FindsEveryMemberAndItsName)
{
    ZgfMembers members;
    // Lengths run from 0 to 36 and the letter changes with the index, so empty members occur and a
    // mixed-up entry shows as wrong data.
    for (int i = 0; i < 300; ++i)
        members.emplace_back("Gui/Art/item" + std::to_string(i) + ".png",
                             std::string(i % 37, static_cast<char>('a' + i % 26)));
    std::uint32_t collisions = 0;
    ASSERT_EQ(Open(BuildZgfImage(members, 0, &collisions)), 0);
    EXPECT_GT(collisions, 0u); // the probing path is exercised
    EXPECT_EQ(zgf_entry_count(m_context), 300u);
    for (std::uint32_t i = 0; i < members.size(); ++i)
    {
        EXPECT_EQ(ReadMember(members[i].first.c_str()), members[i].second);
        std::uint32_t index = 0;
        // The name is fetched by the index the lookup gives, not by the loop counter, so the test
        // does not depend on the order of the entries.
        zgf_find(m_context, members[i].first.c_str(), &index);
        char* name = nullptr;
        ASSERT_EQ(zgf_entry_name(m_context, index, &name), 0);
        EXPECT_STREQ(name, members[i].first.c_str());
        zgf_free_name(m_context, &name);
        EXPECT_EQ(name, nullptr);
    }
    std::uint32_t index = 0;
    // The first name was never added, as the numbers end at 299. The second differs from a stored
    // name only in case, so lookups have to be case-sensitive.
    EXPECT_EQ(zgf_find(m_context, "Gui/Art/item300.png", &index), -1);
    EXPECT_EQ(zgf_find(m_context, "gui/art/item1.png", &index), -1);
    EXPECT_EQ(zgf_entry_present(m_context, 300), -1);
    // Preloaded, members come from memory with the same bytes.
    EXPECT_EQ(zgf_preload(m_context), 0);
    EXPECT_EQ(ReadMember("Gui/Art/item36.png"), members[36].second);
}

TEST_F(ZgfReaderTest, CollidingHomeSlotsProbeOnward)
{
    // Written for 2 members the archive has 4 slots: find two names whose home slots agree.
    const char* first = "a";
    std::string second = "b";
    // With 4 slots the home slot is the lowest two bits of the hash. The loop tries single letters
    // from 'b' on until those bits agree with the ones for "a". The fixed length of 1 holds
    // because both names are one letter long.
    for (char c = 'b';
         (zgf_hash_one_at_a_time(second.c_str(), 1) & 3) != (zgf_hash_one_at_a_time(first, 1) & 3); ++c)
        second = std::string(1, c);
    std::uint32_t collisions = 0;
    const std::string image = BuildZgfImage({{first, "first"}, {second, "second"}}, 2, &collisions);
    EXPECT_EQ(collisions, 1u);
    ASSERT_EQ(Open(image), 0);
    // One of the two members had to move on from the shared home slot, so finding both proves that
    // a lookup does not give up at a slot taken by another name.
    EXPECT_EQ(ReadMember(first), "first");
    EXPECT_EQ(ReadMember(second.c_str()), "second");
}

TEST_F(ZgfReaderTest, MemberReadsAndSeeksStayInsideTheMember)
{
    ASSERT_EQ(Open(BuildZgfImage({{"m", std::string(120, 'x')}})), 0);
    ZgfMember* member = nullptr;
    ASSERT_EQ(zgf_member_open(m_context, 0, &member), 0);
    char buffer[100];
    std::uint32_t got = 0;
    // From 90 only 30 of the 120 bytes remain. A read of 100 then succeeds with a short count, and
    // the next one succeeds with zero, so the end of a member is not an error.
    EXPECT_EQ(zgf_member_seek(m_context, member, 90), 0);
    EXPECT_EQ(zgf_member_read(m_context, member, buffer, 100, &got), 0);
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(zgf_member_read(m_context, member, buffer, 100, &got), 0);
    EXPECT_EQ(got, 0u);
    // The position just past the last byte is allowed, one further is refused, and the refused
    // seek leaves the position at 120.
    EXPECT_EQ(zgf_member_seek(m_context, member, 120), 0);
    EXPECT_EQ(zgf_member_seek(m_context, member, 121), -1);
    EXPECT_EQ(zgf_member_tell(m_context, member), 120u);
    EXPECT_EQ(zgf_member_close(m_context, &member), 0);
    // The first close cleared the pointer, so this one passes null and still has to succeed.
    EXPECT_EQ(zgf_member_close(m_context, &member), 0);
    EXPECT_EQ(zgf_member_open(m_context, 5, &member), -1);
}

TEST_F(ZgfReaderTest, BadHeadersGiveTheirCodes)
{
    const std::string good = BuildZgfImage({{"a", "1"}, {"b", "2"}});
    struct Case
    {
        const char* what;
        std::size_t offset;
        // Only the lowest `width` bytes are copied into the image, which relies on a little-endian
        // machine.
        std::uint32_t value;
        int width;
        int expected;
    };
    // Code -4 stands for a wrong magic or an unacceptable size field, -5 for the version and -1
    // for tables that do not fit the file. The wrong magic differs from the right one by one in
    // its first byte. The value 24 is no power of two, whereas 1 << 24 is one and fails only
    // because that many slots exceed the file.
    const Case cases[] = {
        {"magic", 0, 0x3146475B, 4, -4},
        {"version 1", 5, 1, 1, -5},
        {"header size 24", 4, 24, 1, -4},
        {"filter size 24", 6, 24, 2, -4},
        {"slot count 24", 8, 24, 4, -4},
        {"slot table past the file", 8, 1u << 24, 4, -1},
        {"entry table past the file", 12, 0xFFFFFFFFu, 4, -1},
        {"table offset past the file", 20, 0xFFFF, 2, -1},
    };
    for (const Case& c : cases)
    {
        std::string image = good;
        std::memcpy(image.data() + c.offset, &c.value, static_cast<std::size_t>(c.width));
        EXPECT_EQ(Open(image), c.expected) << c.what;
    }
    // One byte short of the 32-byte header. The next image has the whole header, but its tables,
    // which should reach 144, are cut off at 60.
    EXPECT_EQ(Open(good.substr(0, 31)), -1);
    EXPECT_EQ(Open(good.substr(0, 60)), -1);
}

TEST_F(ZgfReaderTest, EmptySlotTableOpensAndFindsNothing)
{
    std::string image = BuildZgfImage({{"a", "1"}});
    // Offsets 8 and 12 are the slot and entry counts. With no slots there is no home slot to
    // compute, so the lookup has to answer "not found" before it masks the hash.
    Put<std::uint32_t>(image, 8, 0);
    Put<std::uint32_t>(image, 12, 0);
    ASSERT_EQ(Open(image), 0);
    std::uint32_t index = 0;
    EXPECT_EQ(zgf_find(m_context, "a", &index), -1);
}

TEST_F(ZgfReaderTest, InconsistentTablesAreReported)
{
    // Entry index in the slot beyond the entry count.
    std::string image = BuildZgfImage({{"a", "1"}});
    const std::size_t slots = 32 + 16;
    // One member gives two slots. Both are patched, so the test need not know which of them the
    // name hashes to. Entry index 7 then points past the single entry.
    for (std::size_t slot = 0; slot < 2; ++slot)
        Put<std::uint32_t>(image, slots + slot * 16 + 8, 7);
    ASSERT_EQ(Open(image), 0);
    std::uint32_t index = 0;
    EXPECT_EQ(zgf_find(m_context, "a", &index), -3);

    // A member whose data runs past the archive, and a name item longer than its metadata.
    image = BuildZgfImage({{"a", "1"}, {"b", "2"}});
    // Two members have 4 slots, so the entries start at 32 + 16 + 64 = 112.
    const std::size_t entries = 32 + 16 + 4 * 16;
    // An entry begins with its data size, and its metadata size is at offset 12. Entry 0 now
    // claims 1000 bytes, which also pushes its metadata past the end, and entry 1 claims 200 bytes
    // of metadata. Opening still succeeds, since the damage is reported only when an entry is
    // used.
    Put<std::uint32_t>(image, entries, 1000);
    Put<std::uint16_t>(image, entries + 16 + 12, 200);
    ASSERT_EQ(Open(image), 0);
    ZgfMember* member = nullptr;
    EXPECT_EQ(zgf_member_open(m_context, 0, &member), -3);
    char* name = nullptr;
    EXPECT_EQ(zgf_entry_name(m_context, 0, &name), -3);
    EXPECT_EQ(zgf_entry_name(m_context, 1, &name), -3);
    std::string claimed = BuildZgfImage({{"name", "data"}});
    Put<std::uint16_t>(claimed, claimed.size() - 4 - 2, 9); // the name item claims 9 of 4 bytes
    ASSERT_EQ(Open(claimed), 0);
    EXPECT_EQ(zgf_entry_name(m_context, 0, &name), -3);
}

TEST(ZgfWriterTest, AddingBeyondTheMaximumWritesNothing)
{
    auto buffer = MakeRef<MemoryBuffer>();
    MemoryStream stream(buffer, true);
    ZgfContext* context = nullptr;
    ASSERT_EQ(zgf_create(&context), 0);
    ZgfUseStream(context, stream);
    ASSERT_EQ(zgf_write_begin(context, 1), 0);
    EXPECT_EQ(zgf_write_add(context, "a", "x", 1), 0);
    // Taken after the one allowed member, so any byte the refused call wrote would show as growth.
    const std::uint32_t length = buffer->GetLength();
    EXPECT_EQ(zgf_write_add(context, "b", "y", 1), -1);
    EXPECT_EQ(buffer->GetLength(), length);
    EXPECT_EQ(zgf_write_finish(context), 0);
    zgf_destroy(&context);
    EXPECT_EQ(context, nullptr);
    // The pointer was cleared by the first call, so destroying again has to be harmless.
    zgf_destroy(&context);
}

TEST(ZgfStdioTest, StdioCallbacksWriteAndReadAnArchive)
{
    // A temporary file is open for both writing and reading, so one handle serves the whole round
    // trip, and it is deleted when closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ZgfContext* context = nullptr;
    zgf_create(&context);
    zgf_use_stdio(context, file);
    EXPECT_EQ(zgf_get_user(context), file);
    ASSERT_EQ(zgf_write_begin(context, 2), 0);
    ASSERT_EQ(zgf_write_add(context, "one", "111", 3), 0);
    ASSERT_EQ(zgf_write_add(context, "two", "2", 1), 0);
    ASSERT_EQ(zgf_write_finish(context), 0);
    // The same context changes from writing to reading here, which is possible only after the
    // tables were completed by the finish call.
    ASSERT_EQ(zgf_open(context), 0);
    std::uint32_t index = 0;
    ASSERT_EQ(zgf_find(context, "one", &index), 0);
    ZgfMember* member = nullptr;
    ASSERT_EQ(zgf_member_open(context, index, &member), 0);
    char data[8] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(zgf_member_read(context, member, data, 8, &got), 0);
    EXPECT_EQ(std::string(data, got), "111");
    zgf_member_close(context, &member);
    // The context goes before the file its callbacks use.
    zgf_destroy(&context);
    std::fclose(file);
}

namespace
{

// Hands out a text block by block and counts the largest block asked for.
struct BlockSource
{
    std::string data;
    std::size_t position = 0;
    std::uint32_t largestBlock = 0;
    // The end position a block may not pass. The default is the largest possible value, so the
    // source fails only when its data runs out.
    std::size_t failAt = std::string::npos;
};

// Delivers the whole block or nothing: a refused request returns -1 and leaves the position
// unchanged.
int ReadBlock(void* source, void* buffer, std::uint32_t count)
{
    auto& input = *static_cast<BlockSource*>(source);
    // Recorded before the check, so a refused request counts too.
    input.largestBlock = std::max(input.largestBlock, count);
    if (input.position + count > input.failAt || input.position + count > input.data.size())
        return -1;
    std::memcpy(buffer, input.data.data() + input.position, count);
    input.position += count;
    return 0;
}

} // namespace

TEST(ZgfWriterTest, MembersAddedFromASourceGiveTheSameImageInFixedBlocks)
{
    // The large member needs three full blocks and a last one of 5 bytes, and the empty member
    // needs no data at all.
    const ZgfMembers members = {
        {"empty", ""}, {"small", "abc"}, {"large", std::string(3 * kZgfCopyBlockSize + 5, 'L')}};
    auto buffer = MakeRef<MemoryBuffer>();
    MemoryStream stream(buffer, true);
    ZgfContext* context = nullptr;
    zgf_create(&context);
    ZgfUseStream(context, stream);
    ASSERT_EQ(zgf_write_begin(context, static_cast<std::uint32_t>(members.size())), 0);
    std::uint32_t largestBlock = 0;
    for (const auto& [name, data] : members)
    {
        BlockSource source{data};
        ASSERT_EQ(zgf_write_add_from(context, name.c_str(), static_cast<std::uint32_t>(data.size()),
                                     ReadBlock, &source),
                  0);
        EXPECT_EQ(source.position, data.size());
        largestBlock = std::max(largestBlock, source.largestBlock);
    }
    ASSERT_EQ(zgf_write_finish(context), 0);
    zgf_destroy(&context);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength()),
              BuildZgfImage(members));
    // The largest request is exactly one block, which shows that the large member was neither read
    // whole nor in smaller pieces.
    EXPECT_EQ(largestBlock, kZgfCopyBlockSize);

    // A failing source fails the member, which is then not entered.
    zgf_create(&context);
    ZgfUseStream(context, stream);
    ASSERT_EQ(zgf_write_begin(context, 1), 0);
    // The limit lies one byte into the second block, so the first block is delivered and the
    // second refused. The writer thus fails after it has already taken part of the member.
    BlockSource failing{std::string(2 * kZgfCopyBlockSize, 'f'), 0, 0, kZgfCopyBlockSize + 1};
    EXPECT_EQ(zgf_write_add_from(context, "f", 2 * kZgfCopyBlockSize, ReadBlock, &failing), -1);
    EXPECT_EQ(zgf_write_add_from(context, "g", 1, nullptr, nullptr), -1);
    EXPECT_EQ(zgf_write_add(context, "h", "h", 1), 0); // the slot is still free
    zgf_destroy(&context);
}
