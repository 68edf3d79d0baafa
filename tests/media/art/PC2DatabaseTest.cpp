/*
 * Covers the reader that finds named sections in a PC2 file. The file is opened at the first
 * FindSection, which looks the name up by hash key, reads the sections that share the key and
 * keeps them loaded until they are dropped. Around that path the tests fix how long a section is,
 * how names are compared, which malformed files are refused with which text, and that a failed
 * open or read leaves the database usable for another try.
 */
#include "media/art/PC2Database.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "support/ExpectThrowText.h"
#include "support/PC2File.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::ExpectThrowText;
using Testing::PC2File;
using Testing::PC2FileSection;

// The section must not be null; tests call this directly on a lookup result where they expect a
// hit.
std::string Payload(const PC2Section* section)
{
    const std::span<const std::uint8_t> payload = section->GetPayload();
    return std::string(payload.begin(), payload.end());
}

struct Database
{
    // The file is written after the database member has been constructed, which works because
    // construction only takes the path and the first lookup opens the file.
    explicit Database(const PC2File& file) { folder.dir.WriteFile("art.pc2", file.Bytes()); }

    // Must stay declared before database, whose initializer asks it for the path.
    DataFolder folder;
    PC2Database database{folder.PathOf("art.pc2")};
};

TEST(PC2DatabaseTest, SectionsAreReadOnceByNameAndForgottenWhenDropped)
{
    Database db(PC2File{1, false, {{"ANIMwalk", "anim"}, {"walkDIR3", "chain three"}, {"walkDIR0", ""}}});
    EXPECT_FALSE(db.database.IsOpen());
    const PC2Section* walk = db.database.FindSection("walkDIR3");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(db.database.IsOpen());
    EXPECT_EQ(walk->name, "walkDIR3");
    EXPECT_EQ(Payload(walk), "chain three");
    EXPECT_EQ(db.database.GetUnreadCount(), 2u);
    // Asked again it comes from the loaded sections.
    EXPECT_EQ(db.database.FindSection("walkDIR3"), walk);
    db.database.DropSection(walk);
    // A dropped section is gone for this database although the file still holds it, so whoever
    // drops one must already have taken what it needs.
    EXPECT_EQ(db.database.FindSection("walkDIR3"), nullptr);
    // An empty payload still gives a section, unlike an unknown name, which gives null.
    EXPECT_EQ(Payload(db.database.FindSection("walkDIR0")), "");
    EXPECT_EQ(Payload(db.database.FindSection("ANIMwalk")), "anim");
    EXPECT_EQ(db.database.FindSection("runDIR0"), nullptr);
    EXPECT_EQ(db.database.GetUnreadCount(), 0u);
}

TEST(PC2DatabaseTest, NamesWithOneKeyBothResolveAndNamesCompareOnTwentyFourCharacters)
{
    // Files store these keys in their table, so a change to the hash would make existing sections
    // impossible to find. The fixed numbers guard against that.
    EXPECT_EQ(HashName(""), 346333930u);
    EXPECT_EQ(HashName("a"), 346333835u);
    const std::string longName = "a_very_long_chain_name_ofDIR1"; // 29 characters
    // Each byte goes into the lane of its index modulo 4, so swapping bytes 0 and 4 keeps the key.
    ASSERT_EQ(HashName("abcdeDIR0"), HashName("ebcdaDIR0"));
    Database db(PC2File{1, false, {{"abcdeDIR0", "one"}, {"ebcdaDIR0", "two"}, {longName, "long"}}});
    const PC2Section* second = db.database.FindSection("ebcdaDIR0");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Payload(second), "two");
    // The first section was read on the way and stays loaded until asked for.
    EXPECT_EQ(db.database.GetLoadedCount(), 2u);
    EXPECT_EQ(Payload(db.database.FindSection("abcdeDIR0")), "one");
    // Both sections that share a key have been read by now, which leaves the long name as the one
    // unread.
    EXPECT_EQ(db.database.GetUnreadCount(), 1u);

    const PC2Section* stored = db.database.FindSection(longName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, longName.substr(0, 24));
    EXPECT_EQ(Payload(stored), "long");
    // Names that agree in their first 24 characters count as equal, so the added xyz changes
    // nothing. A shorter name is no match merely because it is a prefix.
    EXPECT_TRUE(PC2Database::NamesMatch(longName + "xyz", stored->name));
    EXPECT_FALSE(PC2Database::NamesMatch("a_very", stored->name));
}

TEST(PC2DatabaseTest, SectionLengthsFollowTheOffsetOrderWhateverTheTableOrder)
{
    PC2File file{1, true, {{"a", "aaaa"}, {"b", "bb"}, {"c", "c"}}};
    Database db(file);
    EXPECT_EQ(Payload(db.database.FindSection("c")), "c");
    EXPECT_EQ(Payload(db.database.FindSection("a")), "aaaa");
    // The last section runs to the end of the file, table included.
    const PC2Section* c = db.database.FindSection("c");
    // Earlier sections end where the next higher offset begins. The payload of c still reads as
    // one byte because its length comes from the section itself, not from these bytes.
    EXPECT_EQ(c->bytes->GetLength(), db.database.GetFileLength() - c->offset);

    // A payload that reaches into the next section is outside its own.
    PC2File overlapping{1, true, {{"a", "aaaa", std::nullopt, 32, 5}, {"b", "bb"}}};
    // Section a holds 4 payload bytes at offset 32 but claims 5, one more than lies before b.
    Database bad(overlapping);
    ExpectThrowText<BadImageFormatException>([&] { bad.database.FindSection("a"); },
                                             "PC2 section is corrupt.");
    // The failed section stays unread; the other one still reads.
    EXPECT_EQ(bad.database.GetUnreadCount(), 2u);
    EXPECT_EQ(Payload(bad.database.FindSection("b")), "bb");
}

TEST(PC2DatabaseTest, FaultyFilesFailWithTheirTexts)
{
    // Takes the bytes by value and returns the changed copy, so calls can be nested and good stays
    // intact. The header has the version at 0, the table offset at 4 and the table length at 8.
    auto withHeader = [](std::string bytes, std::size_t at, std::uint32_t value)
    {
        bytes.replace(at, 4, Testing::Le32Bytes(value));
        return bytes;
    };
    const std::string good = PC2File{1, false, {{"a", "x"}}}.Bytes();
    // Two sections 4 bytes apart: the first is too short to hold a section header.
    const std::string tiny = Testing::Le32Bytes(1) + Testing::Le32Bytes(56) + Testing::Le32Bytes(16) +
                             Testing::Le32Bytes(0) + std::string(40, 'n') +
                             Testing::Le32Bytes(HashName("n")) + Testing::Le32Bytes(16) +
                             Testing::Le32Bytes(HashName("m")) + Testing::Le32Bytes(20);
    const struct
    {
        const char* name;
        std::string bytes;
        const char* section;
        // A table entry is a 4-byte key and a 4-byte offset, so 12 is no valid table length, and
        // 16 runs 8 bytes past the end of the one-entry file. In 32 bits, 0xFFFFFFF8 + 16 wraps to
        // 8 and 0xFFFFFFFF + 2 wraps to 1, so both sums would look in range. The last 4 bytes of
        // good are the offset of its only section.
        const char* error;
    } cases[] = {
        {"15 bytes", good.substr(0, 15), "a", "File is too small to be a valid PC2 database."},
        {"version 0", withHeader(good, 0, 0), "a", "Invalid PC2 version."},
        {"version 2", withHeader(good, 0, 2), "a", "Unsupported PC2 version (too new)."},
        {"table length 12", withHeader(withHeader(good, 4, 16), 8, 12), "a",
         "Hash mapping table is an invalid length."},
        {"table past the end", withHeader(good, 8, 16), "a",
         "PC2 is incomplete - hash mapping table inaccessible."},
        {"table offset wraps", withHeader(withHeader(good, 4, 0xFFFFFFF8u), 8, 16), "a",
         "PC2 is incomplete - hash mapping table inaccessible."},
        {"section past the end", withHeader(good, static_cast<std::size_t>(good.size() - 4), 4096), "a",
         "PC2 is incomplete - hash data entry inaccessible."},
        {"section too small", tiny, "n", "Hash data entry is too small to be valid."},
        {"payload offset wraps", PC2File{1, false, {{"a", "x", std::nullopt, 0xFFFFFFFFu, 2}}}.Bytes(), "a",
         "PC2 section is corrupt."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        folder.dir.WriteFile("bad.pc2", c.bytes);
        PC2Database database(folder.PathOf("bad.pc2"));
        ExpectThrowText<BadImageFormatException>([&] { database.FindSection(c.section); }, c.error);
    }
}

TEST(PC2DatabaseTest, AFailedOpenIsTriedAgainOnTheNextRequest)
{
    DataFolder folder;
    PC2Database database(folder.PathOf("late.pc2"));
    EXPECT_THROW(database.FindSection("a"), FileNotFoundException);
    folder.dir.WriteFile("late.pc2", "short");
    EXPECT_THROW(database.FindSection("a"), BadImageFormatException);
    // A file that fails the header check must not count as open, or the next lookup would skip
    // opening and never see the valid file written below.
    EXPECT_FALSE(database.IsOpen());
    folder.dir.WriteFile("late.pc2", PC2File{1, false, {{"a", "now"}}}.Bytes());
    EXPECT_EQ(Payload(database.FindSection("a")), "now");
    EXPECT_THROW(PC2Database(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth
