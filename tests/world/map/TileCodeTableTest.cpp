/*
 * Checks how tile code arrays become shared, reference-counted lists. An array is filled code by
 * code and handed to Store, which points the caller's reference at the one list with those codes;
 * the low byte of the array's hash picks its bucket. Releasing the last reference takes the list
 * out again. The table is shared by the tests and threads here, so sizes and lock counts are
 * compared with a value read beforehand. The last test covers copying linked level records that
 * hold such references.
 */
#include "core/Exceptions.h"
#include "world/map/LevelChain.h"
#include "world/map/TileCodeList.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

using namespace std::string_literals;

// Order and repeats in the argument make no difference to the result, because Insert keeps the
// codes sorted and drops duplicates.
TileCodeArray ArrayOf(const std::vector<std::string>& codes)
{
    TileCodeArray array;
    for (const std::string& code : codes)
        array.Insert(TileCode(code));
    return array;
}

int BucketOf(const TileCodeArray& array)
{
    return static_cast<int>(array.Hash() & 0xFF);
}

TEST(TileCodeTableTest, EqualArraysShareOneList)
{
    TileCodeRef first;
    TileCodeRef second;
    TileCodeTable::Store(first, ArrayOf({"B\0"s, "W\x01\x02"}));
    TileCodeTable::Store(second, ArrayOf({"W\x01\x02", "B\0"s}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(TileCodeList::GetCount(first), 2u);
    // Shorter codes sort first, so the two bytes of B come before the three of W whatever the
    // insertion order. An index past the end or a null reference gives an empty code.
    EXPECT_EQ(TileCodeList::GetCode(first, 0), TileCode("B\0"s));
    EXPECT_TRUE(TileCodeList::GetCode(first, 5).IsEmpty());
    EXPECT_TRUE(TileCodeList::GetCode(TileCodeRef(), 0).IsEmpty());

    // Storing into a reference that already holds the list keeps it and its count.
    TileCodeTable::Store(second, ArrayOf({"B\0"s, "W\x01\x02"}));
    EXPECT_EQ(first->GetRefCount(), 2);

    // An empty array has no list: the reference becomes null and its share of the old list is
    // released, taking the count from 2 to 1.
    TileCodeTable::Store(second, TileCodeArray());
    EXPECT_FALSE(second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(TileCodeList::GetCount(second), 0u);
}

TEST(TileCodeTableTest, LastReleaseTakesTheListOutOfItsBucket)
{
    const TileCodeArray array = ArrayOf({"sPS77", "G\x09"});
    const int bucket = BucketOf(array);
    const std::size_t before = TileCodeTable::GetBucketSize(bucket);
    TileCodeRef reference;
    TileCodeTable::Store(reference, array);
    EXPECT_EQ(TileCodeTable::GetBucketSize(bucket), before + 1);
    reference.Reset();
    EXPECT_EQ(TileCodeTable::GetBucketSize(bucket), before);
    TileCodeTable::Store(reference, array);
    EXPECT_EQ(reference->GetRefCount(), 1);
}

TEST(TileCodeTableTest, ArraysSortAndHashLikeFnv1a)
{
    // With no bytes to mix in, the hash is the FNV-1a starting value.
    EXPECT_EQ(TileCodeArray().Hash(), 2166136261u);
    // FNV-1a of the bytes "a": (2166136261 ^ 0x61) * 16777619 mod 2^32.
    EXPECT_EQ(ArrayOf({"a"}).Hash(), 0xE40C292Cu);
    // The lengths do not enter the hash: "ab" and "a", "b" hash alike and stay two lists.
    const TileCodeArray joined = ArrayOf({"ab"});
    const TileCodeArray split = ArrayOf({"a", "b"});
    EXPECT_EQ(joined.Hash(), split.Hash());
    TileCodeRef one;
    TileCodeRef two;
    TileCodeTable::Store(one, joined);
    TileCodeTable::Store(two, split);
    EXPECT_NE(one.Get(), two.Get());

    // Four inserts leave three codes, as b counts once, and length goes before bytes: a, b, zz.
    TileCodeArray array = ArrayOf({"zz", "b", "a", "b"});
    ASSERT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array[0], TileCode("a"));
    EXPECT_EQ(array[2], TileCode("zz"));
    try
    {
        array.Insert(TileCode());
        ADD_FAILURE();
    }
    catch (const RuntimeException& failure)
    {
        EXPECT_STREQ(failure.what(), "Requirement not met.");
    }
    EXPECT_EQ(array.GetCount(), 3u);
    TileCodeArray copy;
    copy.CopyFrom(one);
    EXPECT_EQ(copy, joined);
    copy.CopyFrom(TileCodeRef());
    EXPECT_EQ(copy.GetCount(), 0u);
}

TEST(TileCodeTableTest, FieldsGiveSingleCodeLists)
{
    std::uint8_t field[15] = {'x', 1};
    TileCodeRef reference = TileCodeList::FromField(field);
    ASSERT_EQ(TileCodeList::GetCount(reference), 1u);
    EXPECT_EQ(TileCodeList::GetCode(reference, 0), TileCode("x\x01"));
    EXPECT_EQ(TileCodeList::FromField(field).Get(), reference.Get());

    const std::uint8_t zeros[15] = {};
    EXPECT_FALSE(TileCodeList::FromField(zeros));
    std::uint8_t untouched[15];
    // The fill value shows that a null reference leaves the buffer alone.
    std::memset(untouched, 0x5A, sizeof untouched);
    EXPECT_FALSE(TileCodeList::ToField(TileCodeRef(), untouched));
    EXPECT_EQ(untouched[0], 0x5A);
    EXPECT_EQ(untouched[14], 0x5A);

    TileCodeRef pair;
    TileCodeTable::Store(pair, ArrayOf({"Zq", "G\x03"}));
    // Of several codes only the first in order is written: both have two bytes and G sorts before
    // Z. The other 13 bytes are zeroed over the fill.
    ASSERT_TRUE(TileCodeList::ToField(pair, untouched));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(untouched), 15), "G\x03"s + std::string(13, '\0'));
}

// Replacing a reference's list by one in another bucket destroys the old list; that must happen
// after the new bucket's lock is let go.
TEST(TileCodeTableTest, StoringNeverHoldsTwoBucketLocks)
{
    TileCodeRef reference;
    const TileCodeArray first = ArrayOf({"sPS1"});
    TileCodeArray second = ArrayOf({"sPS2"});
    // The test needs two buckets. The codes differ only in their last byte, and multiplying by the
    // odd FNV prime keeps different low bytes different.
    ASSERT_NE(BucketOf(first), BucketOf(second));
    const std::uint64_t before = TileCodeTable::GetNestedLockCount();
    for (int round = 0; round < 10; ++round)
    {
        TileCodeTable::Store(reference, round % 2 ? first : second);
        EXPECT_EQ(reference->GetRefCount(), 1);
    }
    EXPECT_EQ(TileCodeTable::GetNestedLockCount(), before);
}

TEST(TileCodeTableTest, ListMissingFromItsBucketIsReportedWithoutThrowing)
{
    TileCodeRef reference;
    TileCodeTable::Store(reference, ArrayOf({"s an unlisted script"}));
    // Takes the list out behind the reference's back, so that the release finds no entry to
    // remove.
    TileCodeTable::Unlist(*reference);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(reference.Reset());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("This should be in the storage table!"), std::string::npos) << printed;
    EXPECT_EQ(GetLastErrorMessage(), "This should be in the storage table!");
}

// Eight threads store and release overlapping arrays, so that lists die on one thread while
// another looks them up, and old lists die in other buckets than the new ones.
TEST(TileCodeTableTest, EightThreadsShareAndReleaseListsSafely)
{
    std::vector<TileCodeArray> arrays;
    for (int n = 0; n < 6; ++n)
        arrays.push_back(
            ArrayOf({"sPS" + std::to_string(n), "G" + std::string(1, static_cast<char>(n + 1))}));
    const std::uint64_t nestedBefore = TileCodeTable::GetNestedLockCount();
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                TileCodeRef held[3];
                for (int round = 0; round < 4000; ++round)
                {
                    // 7 leaves remainder 1 when divided by 6, so this is array (round + t) % 6:
                    // each thread walks through all six, and threads 0 and 6 ask for the same one
                    // in the same round.
                    const TileCodeArray& array = arrays[static_cast<std::size_t>((round * 7 + t) % 6)];
                    // A slot is reused after three rounds, when the index has moved by 3 of 6, so
                    // the store replaces a different list unless the slot was reset.
                    TileCodeRef& reference = held[round % 3];
                    TileCodeTable::Store(reference, array);
                    if (!reference || reference->GetRefCount() < 1 || !(reference->GetCodes() == array))
                        faults.fetch_add(1);
                    if (round % 5 == 0)
                        reference.Reset();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(TileCodeTable::GetNestedLockCount(), nestedBefore);
    // Every list was released: none is left in the buckets.
    for (const TileCodeArray& array : arrays)
    {
        TileCodeRef reference;
        TileCodeTable::Store(reference, array);
        EXPECT_EQ(reference->GetRefCount(), 1);
    }
}

TEST(TileCodeTableTest, LevelChainsCopyAtMostSixteenRecords)
{
    std::vector<MapCellLevel> records(20);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        records[i].ground[0] = static_cast<std::uint16_t>(i + 1);
        records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    }
    TileCodeTable::Store(records[3].codes, ArrayOf({"H\x02"}));
    LevelChain chain;
    chain.CopyToArray(&records[0]);
    ASSERT_EQ(chain.GetCount(), 16u);
    EXPECT_EQ(chain[15].ground[0], 16);
    EXPECT_EQ(chain[3].codes.Get(), records[3].codes.Get());
    EXPECT_EQ(records[3].codes->GetRefCount(), 2);
    // If the copies still pointed at the original records, the walk below would count 20; 16 shows
    // that Relink joined the copies to each other and ended the chain.
    MapCellLevel* first = chain.Relink();
    int count = 0;
    for (MapCellLevel* level = first; level; level = level->next)
        ++count;
    EXPECT_EQ(count, 16);
    // Copying from null empties the chain and gives up its reference, so the list's count returns
    // to 1.
    chain.CopyToArray(nullptr);
    EXPECT_EQ(chain.GetCount(), 0u);
    EXPECT_EQ(chain.Relink(), nullptr);
    EXPECT_EQ(records[3].codes->GetRefCount(), 1);
}

} // namespace
} // namespace Corvanth::Testing
