/*
 * Checks reading and writing of map files: an index with one slot of 8 bytes per cell, followed by
 * chains of 24-byte entries for what the slot cannot hold. Cells go from a MapGrid through
 * EncodeCells to bytes and back through DecodeCells, while LoadNMMap and SaveNMMap add the file
 * around them. The expected bytes, cells and error texts mostly come from a second codec in the
 * test support, so the two implementations check each other. The remaining tests cover dropped
 * data, code reference counts and saves that fail part-way.
 */
#include "world/map/MapFile.h"

#include "world/support/MapTestSupport.h"
#include "core/Exceptions.h"
#include "data/vfs/FileSystem.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/FullDiskFileSystem.h"
#include "support/TempDir.h"
#include "support/map/SampleMap.h"
#include "world/map/Map.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>

namespace Corvanth::Testing
{
namespace
{

// 512 x 512 cells of 8 bytes, 2097152 in all; a full map file is at least this long.
constexpr std::uint64_t kIndexSize = 512 * 512 * 8;

// Writes the lowest byte first. The four bytes must already exist, since the access is not
// bounds-checked.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Gives each test an empty temporary folder mounted as the file system's root, so a path such as
// Maps/nm1.map names the same file for the loader and for the direct reads and writes here.
class MapFileTest : public ::testing::Test
{
protected:
    MapFileTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        std::filesystem::create_directories(m_folder / "Maps");
    }

    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        m_folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::uint8_t> ReadFile(const std::string& name)
    {
        const std::string text = TempDir::ReadFile(m_folder / name);
        return {text.begin(), text.end()};
    }

    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

TEST_F(MapFileTest, ShortFilesAndOutOfRangeEntriesFail)
{
    struct Case
    {
        std::size_t length;
        std::uint32_t firstOffset;
        const char* message;
    };
    const std::uint32_t end = kIndexSize;
    // An entry needs 24 whole bytes inside the file. With 24 bytes after the index, a start at end
    // + 1 runs one byte over and end + 24 starts at the very end of the file; in the last case
    // only 10 of the 24 bytes exist.
    const Case cases[] = {
        {0, 0, "Map file is empty!"},
        {kIndexSize - 1, 0, "Map file is too short. Corrupt file?"},
        {kIndexSize + 24, end + 1, "Map layer reference out of range. Corrupt file?"},
        {kIndexSize + 24, end + 24, "Map layer reference out of range. Corrupt file?"},
        {kIndexSize + 10, end, "Map layer reference out of range. Corrupt file?"},
    };
    for (const Case& item : cases)
    {
        std::vector<std::uint8_t> bytes(item.length, 0);
        if (item.length > kIndexSize)
        {
            // Cell (0, 0) is read whole before cell (0, 1) fails.
            bytes[4] = 7;
            // Slots run down a column first: slot x * 512 + y puts cell (0, 1) at byte 8. Bytes 4
            // and 5 of a slot are ground 0 of level 0, which is where the 7 went.
            Put32(bytes, 8, item.firstOffset);
        }
        WriteFile("Maps/nm2.map", bytes);
        MapGrid grid;
        try
        {
            Map::LoadNMMap(grid, *m_fileSystem, "Maps/nm2.map");
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // with the next case.
            ADD_FAILURE() << item.message;
        }
        catch (const BadImageFormatException& failure)
        {
            EXPECT_STREQ(failure.what(), item.message);
            EXPECT_EQ(GetLastErrorMessage(), item.message);
        }
        // The grid already has its full size when the load fails, and keeps the cells read up to
        // then.
        EXPECT_EQ(grid.GetWidth(), 512);
        EXPECT_EQ(grid.GetHeight(), 512);
        if (item.length > kIndexSize)
        {
            EXPECT_EQ(grid.GetLevel(0, 0, 0)->ground[0], 7);
        }
        EXPECT_EQ(grid.GetHead(0, 1), nullptr);
    }

    MapGrid grid;
    // A missing file also leaves a grid of full size, but without cells.
    EXPECT_THROW(Map::LoadNMMap(grid, *m_fileSystem, "Maps/nm404.map"), FileNotFoundException);
    EXPECT_EQ(grid.GetWidth(), 512);
    EXPECT_EQ(grid.GetHead(0, 0), nullptr);
}

TEST_F(MapFileTest, ZeroIndexGivesOneEmptyLevelPerCell)
{
    std::vector<std::uint8_t> bytes(kIndexSize, 0);
    MapGrid grid;
    grid.Reset(0, 0, 512, 512);
    MapFile::DecodeCells(grid, 0, bytes.data(), bytes.size(), 512, 512, 0, 0);
    int cells = 0;
    for (int x = 0; x < 512; ++x)
        for (int y = 0; y < 512; ++y)
            cells += grid.GetLevelCount(x, y) == 1 && grid.GetLevel(x, y, 0)->IsEmpty();
    EXPECT_EQ(cells, 262144);
}

TEST_F(MapFileTest, OffsetsFollowTheirLowTwentyEightBits)
{
    // A 1 x 1 window: index 8 bytes, then entries from byte 8.
    auto entryAt =
        [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t next, std::uint16_t wall)
    {
        if (bytes.size() < at + 24)
            bytes.resize(at + 24, 0);
        Put32(bytes, at, next);
        // The word at byte 20 is a wall of the level the entry belongs to; the one at byte 22 is
        // ground 0 of the level above. One entry therefore gives two levels. Only the low byte of
        // the wall is written, so values must stay below 256.
        bytes[at + 20] = static_cast<std::uint8_t>(wall);
        bytes[at + 22] = 1;
    };
    struct Case
    {
        const char* what;
        std::uint32_t slotOffset;
        int chained;
        int expectLevels;
    };
    // Only the low 28 bits locate an entry, and an offset below the end of the index, here 8,
    // means there is none. At most eight entries are followed. The eighth brings the ground of a
    // ninth level, so both the chain of nine and the entry that points to itself end at 9 levels.
    const Case cases[] = {
        {"offset inside the index", 4, 1, 1},     {"bit 28 set", 8 | 0x10000000u, 1, 2},
        {"high bits set", 8 | 0xF0000000u, 2, 3}, {"nine chained entries", 8, 9, 9},
        {"entry pointing to itself", 8, -1, 9},
    };
    for (const Case& item : cases)
    {
        std::vector<std::uint8_t> bytes(8, 0);
        Put32(bytes, 0, item.slotOffset);
        if (item.chained < 0)
            entryAt(bytes, 8, 8, 1);
        // Entry k lies at 8 + 24 * k and links to the next with bit 28 set; the last link is 0 and
        // ends the chain. With chained at -1 the loop does not run.
        for (int k = 0; k < item.chained; ++k)
            entryAt(bytes, 8 + 24 * k, k + 1 < item.chained ? (8 + 24 * (k + 1)) | 0x10000000u : 0,
                    static_cast<std::uint16_t>(k + 1));
        MapGrid grid;
        grid.Reset(0, 0, 1, 1);
        MapFile::DecodeCells(grid, 0, bytes.data(), bytes.size(), 1, 1, 0, 0);
        EXPECT_EQ(grid.GetLevelCount(0, 0), item.expectLevels) << item.what;
        if (item.expectLevels == 9 && item.chained == 9)
        {
            // Entry k carries wall k + 1, so wall 8 on level 7 comes from the eighth entry.
            EXPECT_EQ(grid.GetLevel(0, 0, 7)->wall[0], 8) << "the ninth entry is not read";
        }
    }
}

TEST_F(MapFileTest, GroundWordsKeepTwoVariantBits)
{
    struct Case
    {
        std::uint16_t memory;
        std::uint16_t stored;
        std::uint16_t readBack;
    };
    // Bits 13 and 14 in memory move to bits 14 and 15 in the file, and bit 15 in memory is lost.
    // So 0x2005 is stored as 0x4005, and 0x7FFF as 0xDFFF: 0x1FFF stays in place and 0x6000
    // becomes 0xC000.
    const Case cases[] = {
        {0x0005, 0x0005, 0x0005}, {0x2005, 0x4005, 0x2005}, {0x7FFF, 0xDFFF, 0x7FFF},
        {0x8005, 0x0005, 0x0005}, {0xFFFF, 0xDFFF, 0x7FFF},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(MapFile::GroundToStored(item.memory), item.stored) << item.memory;
        EXPECT_EQ(MapFile::GroundFromStored(item.stored), item.readBack) << item.memory;
    }
    // Bit 13 of a stored word is ignored.
    EXPECT_EQ(MapFile::GroundFromStored(0x2005), 0x0005);
    EXPECT_EQ(MapFile::GroundFromStored(0xFFFF), 0x7FFF);
}

// The client's writer and the independent codec of test support agree byte for byte, and each
// reads what the other wrote.
TEST_F(MapFileTest, WriterAndIndependentCodecAgreeBothWays)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        RandomCells random(seed);
        const ReferenceWindow cells = random.Window(16 + seed, 9, true);
        MapGrid grid;
        // The window sits inside a larger grid with a negative left edge, and is read back at yet
        // another place (120, 150), so that a mix-up of grid and window coordinates would show.
        // The two header bytes do the same for positions in the file.
        grid.Reset(-5, 3, 40, 40);
        StoreWindow(grid, cells, -5, 3);
        const std::vector<std::uint8_t> header = {0xAB, 0xCD};
        const MapFileImage image = MapFile::EncodeCells(2, header.data(), grid, cells.width, 9, -5, 3);
        EXPECT_EQ(image.droppedItems, 0u) << seed;
        const std::vector<std::uint8_t> bytes(image.bytes->GetData(),
                                              image.bytes->GetData() + image.bytes->GetLength());
        EXPECT_EQ(bytes, EncodeMapBytes(cells, header)) << seed;
        ExpectSameWindow(DecodeMapBytes(bytes.data(), bytes.size(), 2, cells.width, 9), cells,
                         "codec reads writer");

        const std::vector<std::uint8_t> theirs = EncodeMapBytes(cells, header);
        MapGrid read;
        read.Reset(100, 100, 200, 200);
        MapFile::DecodeCells(read, 2, theirs.data(), theirs.size(), cells.width, 9, 120, 150);
        ExpectSameWindow(ReadWindow(read, cells.width, 9, 120, 150), cells, "reader reads codec");
    }
}

// Map images of every shape (chains of any length that share entries, point back into the index,
// carry bits 28-31 or leave the file; entries of random bytes) decode as the plain reader of the
// independent codec reads them, or fail with its text, into grids in every state: fresh, holding
// other cells, with a pool too small to take the cells in place, and covering the window in part.
TEST_F(MapFileTest, ImagesDecodeLikeThePlainReader)
{
    // The seed is fixed, so a failing image comes up again on the next run with the same library.
    std::mt19937 random(5);
    auto pick = [&random](std::uint32_t low, std::uint32_t high)
    { return std::uniform_int_distribution<std::uint32_t>(low, high)(random); };
    constexpr int kWidth = 24;
    constexpr int kHeight = 20;
    constexpr std::uint32_t kIndexEnd = 8 * kWidth * kHeight;
    for (int image = 0; image < 24; ++image)
    {
        const std::uint32_t entryCount = pick(0, 1200);
        // Up to 30 bytes follow the last aligned entry, which may or may not be enough for one
        // more entry at an odd position.
        std::vector<std::uint8_t> bytes(kIndexEnd + 24 * entryCount + pick(0, 30));
        for (std::size_t i = kIndexEnd; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : 0);
        auto anyOffset = [&]() -> std::uint32_t
        {
            // One offset in four gets random bits 28 to 31, which the reader must ignore.
            const std::uint32_t high = pick(0, 3) == 0 ? pick(0, 15) << 28 : 0;
            switch (pick(0, 9))
            {
            case 0:
                return high | pick(0, kIndexEnd - 1);
            case 1:
                // Once in a while past the last whole entry (the image then fails).
                return high | (image % 4 == 0 ? pick(static_cast<std::uint32_t>(bytes.size()) - 23,
                                                     static_cast<std::uint32_t>(bytes.size()) + 50)
                                              : 0);
            default:
                return high | (entryCount == 0 ? 0 : kIndexEnd + 24 * pick(0, entryCount - 1));
            }
        };
        for (std::uint32_t c = 0; c < kWidth * kHeight; ++c)
        {
            Put32(bytes, 8 * c, anyOffset());
            for (int b = 4; b < 8; ++b)
                bytes[8 * c + b] = static_cast<std::uint8_t>(pick(0, 1) ? pick(0, 255) : 0);
        }
        for (std::uint32_t e = 0; e < entryCount; ++e)
        {
            std::uint8_t* entry = &bytes[kIndexEnd + 24 * e];
            Put32(bytes, kIndexEnd + 24 * e, anyOffset());
            // Payloads of every kind: a ground word, a wall word, a code, or nothing.
            switch (pick(0, 4))
            {
            case 0:
                entry[4] = '!';
                break;
            case 1:
                entry[4] = '&';
                break;
            case 2:
                // Clears bytes 4 to 18 only, so the entry has no code but keeps its wall word at
                // 20 and ground word at 22.
                std::fill(entry + 4, entry + 19, 0);
                break;
            default:
                break;
            }
        }

        std::string expectedError;
        ReferenceWindow expected;
        // The plain reader settles the outcome first, a window or an error text. The four grids
        // below must each come to the same one.
        try
        {
            expected = DecodeMapBytes(bytes.data(), bytes.size(), 0, kWidth, kHeight);
        }
        catch (const MapBytesError& error)
        {
            expectedError = error.what();
        }
        for (int state = 0; state < 4; ++state)
        {
            SCOPED_TRACE("image " + std::to_string(image) + ", grid " + std::to_string(state));
            MapGrid grid;
            // In state 3 the grid ends at column 14 while the window starts at 3, so only 11 of
            // its 24 columns fit and only those are compared.
            const int right = state == 3 ? 14 : 40;
            grid.Reset(0, 0, right, 40);
            if (state == 1)
                RandomCells(static_cast<unsigned>(image)).FillAny(grid, right, 40);
            if (state == 2)
                grid.SetLevel(MapCellLevel{}, 0, 0, 0);
            std::string error;
            try
            {
                MapFile::DecodeCells(grid, 0, bytes.data(), bytes.size(), kWidth, kHeight, 3, 5);
            }
            catch (const BadImageFormatException& failure)
            {
                error = failure.what();
            }
            ASSERT_EQ(error, expectedError);
            // After a failure only the text counts; the cells stored up to that point are not
            // compared.
            if (!error.empty())
                continue;
            const int inside = std::min(right - 3, kWidth);
            ReferenceWindow wanted(inside, kHeight);
            for (int i = 0; i < inside; ++i)
                for (int j = 0; j < kHeight; ++j)
                    wanted.At(i, j) = expected.At(i, j);
            ExpectSameWindow(ReadWindow(grid, inside, kHeight, 3, 5), wanted, "window");
        }
    }
}

// Written into images of every size, the entries land as the independent encoder puts them,
// whether or not the image has room for a whole cell's entries after the last one.
TEST_F(MapFileTest, ImagesOfEverySizeEncodeAsTheCodecDoes)
{
    RandomCells random(91);
    for (int height = 1; height <= 3; ++height)
    {
        const ReferenceWindow cells = random.Window(1, height, true);
        MapGrid grid;
        grid.Reset(0, 0, 1, height);
        StoreWindow(grid, cells, 0, 0);
        // Each extra header byte makes the image one byte longer. The range of 300 is wider than
        // the 8 * 24 = 192 bytes of entries that one cell can have, so the space left after an
        // entry takes many different values.
        for (std::uint32_t headerSize = 0; headerSize <= 300; ++headerSize)
        {
            const std::vector<std::uint8_t> header(headerSize, static_cast<std::uint8_t>(headerSize));
            const MapFileImage image = MapFile::EncodeCells(headerSize, header.data(), grid, 1, height, 0, 0);
            ASSERT_EQ(std::vector<std::uint8_t>(image.bytes->GetData(),
                                                image.bytes->GetData() + image.bytes->GetLength()),
                      EncodeMapBytes(cells, header))
                << height << " " << headerSize;
        }
    }
}

// Whatever a grid holds, both writers drop the same parts: the bytes stay equal.
TEST_F(MapFileTest, WriterMatchesTheCodecOnCellsTheFormatCannotHold)
{
    RandomCells random(77);
    MapGrid grid;
    grid.Reset(0, 0, 30, 30);
    random.FillAny(grid, 30, 30);
    const MapFileImage image = MapFile::EncodeCells(0, nullptr, grid, 30, 30, 0, 0);
    const std::vector<std::uint8_t> bytes(image.bytes->GetData(),
                                          image.bytes->GetData() + image.bytes->GetLength());
    const std::vector<std::uint8_t> theirs = EncodeMapBytes(ReadWindow(grid, 30, 30, 0, 0));
    // The sizes must match before the loop may index both. Comparing byte by byte then names the
    // first position that differs.
    ASSERT_EQ(bytes.size(), theirs.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], theirs[i]) << "byte " << i;
    // Without any dropped item the grid would have held nothing the format refuses, and the
    // comparison above would prove little.
    EXPECT_GT(image.droppedItems, 0u);
    // A null header is accepted with size 0, as above, but not when bytes are to be copied from
    // it.
    EXPECT_THROW(MapFile::EncodeCells(3, nullptr, grid, 1, 1, 0, 0), NullPointerException);
}

// The load takes the references of a code's levels a batch at a time and gives back what it did not
// hand out: afterwards the levels are the list's only holders.
TEST_F(MapFileTest, LoadedLevelsAreTheOnlyHoldersOfTheirCodes)
{
    // More levels with the code than one batch of references.
    ReferenceWindow cells(20, 10);
    for (ReferenceCell& cell : cells.cells)
    {
        cell.resize(1);
        cell[0].code = "sPS916";
    }
    const std::vector<std::uint8_t> bytes = EncodeMapBytes(cells);
    MapGrid grid;
    grid.Reset(0, 0, 20, 10);
    MapFile::DecodeCells(grid, 0, bytes.data(), bytes.size(), 20, 10, 0, 0);
    TileCodeRef held = grid.GetLevel(7, 3, 0)->codes;
    ASSERT_TRUE(held);
    // 200 levels hold the code, and the local reference makes 201. References taken in a batch and
    // not given back would raise this number, and would leave more than 1 after the Reset.
    EXPECT_EQ(held->GetRefCount(), 201);
    grid.Reset(0, 0, 20, 10);
    EXPECT_EQ(held->GetRefCount(), 1);
}

// A file the writer made is stable: read and written again, it gives the same bytes (codes that
// look like a ground or wall word aside: they read back as that word).
TEST_F(MapFileTest, WriterMadeFilesReencodeIdentically)
{
    RandomCells random(78);
    MapGrid grid;
    grid.Reset(0, 0, 30, 30);
    random.FillAny(grid, 30, 30, false);
    // This first pass may drop what the format cannot hold, so its count is not checked. What
    // comes back from the file must then fit whole, and the second pass drops nothing.
    const MapFileImage image = MapFile::EncodeCells(0, nullptr, grid, 30, 30, 0, 0);
    const std::vector<std::uint8_t> bytes(image.bytes->GetData(),
                                          image.bytes->GetData() + image.bytes->GetLength());
    MapGrid read;
    read.Reset(0, 0, 30, 30);
    MapFile::DecodeCells(read, 0, bytes.data(), bytes.size(), 30, 30, 0, 0);
    const MapFileImage again = MapFile::EncodeCells(0, nullptr, read, 30, 30, 0, 0);
    EXPECT_EQ(
        std::vector<std::uint8_t>(again.bytes->GetData(), again.bytes->GetData() + again.bytes->GetLength()),
        bytes);
    EXPECT_EQ(again.droppedItems, 0u);
}

TEST_F(MapFileTest, EncodingCountsWhatTheFormatDrops)
{
    struct Case
    {
        const char* what;
        std::vector<ReferenceLevel> levels;
        std::vector<std::string> extraCodes;
        std::uint64_t dropped;
    };
    auto ground = [](std::uint16_t g0, std::uint16_t g1 = 0, std::uint16_t g2 = 0)
    {
        ReferenceLevel level;
        level.ground[0] = g0;
        level.ground[1] = g1;
        level.ground[2] = g2;
        return level;
    };
    // On level 0 the third ground, the second wall and the code compete for one field of the
    // entry. The code wins, so this level loses two items.
    ReferenceLevel everything = ground(1, 2, 3);
    everything.wall[0] = 4;
    everything.wall[1] = 5;
    everything.code = "G\x05";
    ReferenceLevel variantOnly;
    // Sets only the variant bits, with no tile number below them; such a wall counts as one
    // dropped item.
    variantOnly.wall[0] = 3 << 13;
    // Every lost word or code counts as one. Of twelve levels with one ground each, the ninth
    // still fits and the last three are lost, giving 3. Two more codes on top of the full level
    // give 2 + 2 = 4. Bit 15 is counted for each ground word that has it, even though the rest of
    // the word is kept.
    const Case cases[] = {
        {"representable levels", {ground(1, 2, 3), ground(4, 5)}, {}, 0},
        {"twelve levels", std::vector<ReferenceLevel>(12, ground(5)), {}, 3},
        {"ninth level beyond its ground",
         {ground(1), ground(1), ground(1), ground(1), ground(1), ground(1), ground(1), ground(1),
          ground(1, 2, 3)},
         {},
         2},
        {"ground 2 above level 0", {ground(1), ground(1, 0, 9)}, {}, 1},
        {"level 0 keeps its code only", {everything}, {}, 2},
        {"codes after the first", {everything}, {"H\x01", "x\x01"}, 4},
        {"bit 15 of ground words", {ground(0x8001, 0x8002, 0x8003), ground(0x8004)}, {}, 4},
        {"a lone wall variant", {ground(1), variantOnly}, {}, 1},
    };
    for (const Case& item : cases)
    {
        MapGrid grid;
        grid.Reset(0, 0, 1, 1);
        for (std::size_t z = 0; z < item.levels.size(); ++z)
        {
            MapCellLevel level = LevelOf(item.levels[z]);
            if (!item.extraCodes.empty())
            {
                // The level's own code goes last, so the first extra code is the one that is kept.
                std::vector<std::string> codes = item.extraCodes;
                codes.push_back(item.levels[z].code);
                level.codes = CodesOf(codes);
            }
            grid.SetLevel(level, 0, 0, static_cast<std::int32_t>(z));
        }
        const MapFileImage image = MapFile::EncodeCells(0, nullptr, grid, 1, 1, 0, 0);
        EXPECT_EQ(image.droppedItems, item.dropped) << item.what;
        const std::vector<std::uint8_t> bytes(image.bytes->GetData(),
                                              image.bytes->GetData() + image.bytes->GetLength());
        EXPECT_EQ(bytes, EncodeMapBytes(ReadWindow(grid, 1, 1, 0, 0))) << item.what;
    }
}

TEST_F(MapFileTest, TwelveLevelsKeepEightAndTheNinthGround)
{
    MapGrid grid;
    // Cell (511, 511) uses the last slot of the index, so an index one cell too short would show
    // here as well.
    grid.Reset(0, 0, 512, 512);
    for (int z = 0; z < 12; ++z)
    {
        MapCellLevel level;
        level.ground[0] = static_cast<std::uint16_t>(10 + z);
        level.wall[0] = static_cast<std::uint16_t>(20 + z);
        grid.SetLevel(level, 511, 511, z);
    }
    // Levels 9 to 11 lose a ground and a wall each, and level 8 keeps its ground but loses its
    // wall.
    EXPECT_EQ(Map::SaveNMMap(grid, *m_fileSystem, "Maps/nm7.map"), 3u * 2 + 1);
    EXPECT_EQ(ReadFile("Maps/nm7.map").size(), kIndexSize + 8 * 24);
    MapGrid read;
    Map::LoadNMMap(read, *m_fileSystem, "Maps/nm7.map");
    ASSERT_EQ(read.GetLevelCount(511, 511), 9);
    EXPECT_EQ(read.GetLevel(511, 511, 7)->wall[0], 27);
    EXPECT_EQ(read.GetLevel(511, 511, 8)->ground[0], 18);
    EXPECT_EQ(read.GetLevel(511, 511, 8)->wall[0], 0);
}

TEST_F(MapFileTest, SavingReplacesTheFileWholeOrNotAtAll)
{
    MapGrid grid;
    grid.Reset(0, 0, 512, 512);
    MapCellLevel level;
    level.ground[0] = 42;
    grid.SetLevel(level, 3, 4, 0);
    Map::SaveNMMap(grid, *m_fileSystem, "Maps/nm1.map");
    const std::vector<std::uint8_t> saved = ReadFile("Maps/nm1.map");
    // A single ground on level 0 fits into the slot, so no entry follows the index.
    ASSERT_EQ(saved.size(), kIndexSize);
    EXPECT_EQ(saved[(3 * 512 + 4) * 8 + 4], 42);

    // The grid must differ from the saved file; otherwise a save that went through after all would
    // leave the same bytes and pass unnoticed.
    grid.SetLevel(level, 5, 5, 0);
    m_fileSystem->Mount(MakeRef<Testing::FullDiskFileSystem>("Maps/nm1.map", true));
    EXPECT_THROW(Map::SaveNMMap(grid, *m_fileSystem, "Maps/nm1.map"), FileException);
    EXPECT_EQ(ReadFile("Maps/nm1.map"), saved);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "Maps"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// A full map is written while it is encoded, many pieces of it before the last cell is reached:
// the file still has every byte in place, and a write that fails part-way (here at the file-size
// limit, after several pieces have gone) raises and leaves the previous file whole.
TEST_F(MapFileTest, LargeMapsAreWrittenWholeOrNotAtAll)
{
    std::mt19937 random(5);
    ReferenceWindow map(512, 512);
    for (ReferenceCell& cell : map.cells)
    {
        cell.resize(1 + random() % 4);
        for (ReferenceLevel& level : cell)
        {
            // The ground is never 0, so each level has content of its own.
            level.ground[0] = static_cast<std::uint16_t>(1 + random() % 999);
            if (random() % 20 == 0)
                level.code = "sPS" + std::to_string(random() % 1000);
            else if (random() % 3 == 0)
                level.wall[0] = static_cast<std::uint16_t>(1 + random() % 400);
        }
    }
    const std::vector<std::uint8_t> bytes = EncodeMapBytes(map);
    // Over 8 MiB of entries make sure that the file exceeds the 6 MiB limit set below and that the
    // writer has sent several pieces before it fails.
    ASSERT_GT(bytes.size(), kIndexSize + (8u << 20));
    WriteFile("Maps/nm1.map", bytes);
    MapGrid grid;
    Map::LoadNMMap(grid, *m_fileSystem, "Maps/nm1.map");
    Map::SaveNMMap(grid, *m_fileSystem, "Maps/nm2.map");
    EXPECT_TRUE(ReadFile("Maps/nm2.map") == bytes);

    // Changes the first cell, so that a completed second save would give other bytes than the file
    // already there.
    grid.SetLevel(MapCellLevel(), 0, 0, 0);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    limited.rlim_cur = 6u << 20;
    // By default SIGXFSZ ends the process. While it is ignored, the write past the limit fails
    // with an error that the writer can report, so this has to come before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string failure;
    try
    {
        Map::SaveNMMap(grid, *m_fileSystem, "Maps/nm2.map");
    }
    catch (const FileException& error)
    {
        failure = error.what();
    }
    // The limit and the signal handler apply to the whole process, so they are put back before any
    // check is made and before later tests write files.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(failure, "Error writing 'Maps/nm2.map'.");
    EXPECT_TRUE(ReadFile("Maps/nm2.map") == bytes);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "Maps"))
        files += entry.is_regular_file();
    // The two files are the written nm1.map and the earlier nm2.map.
    EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

// The sample map that the build makes for the data folder reads through the client's loader.
TEST_F(MapFileTest, SampleMapLoadsWithEveryFeature)
{
    const ReferenceWindow sample = MakeSampleMap();
    WriteFile("Maps/nm1.map", EncodeMapBytes(sample));
    MapGrid grid;
    Map::LoadNMMap(grid, *m_fileSystem, "Maps/nm1.map");
    using P = SampleMapPlaces;
    EXPECT_EQ(grid.GetLevel(P::kDoorX, P::kDoorY, 0)->wall[0], P::kDoorTile);
    EXPECT_EQ(grid.GetLevel(P::kStairX, P::kStairY, 0)->wall[0], P::kStairTile);
    EXPECT_EQ(grid.GetLevel(P::kHouseLeft + 1, P::kHouseTop + 1, 1)->ground[0], P::kUpperFloorTile);
    EXPECT_EQ(grid.GetLevel(300, 300, 0)->ground[0], 999);
    const std::vector<std::string>& codes = SampleMapCodes();
    for (std::size_t n = 0; n < codes.size(); ++n)
    {
        const TileCode& code =
            TileCodeList::GetCode(grid.GetLevel(P::kCodeX + static_cast<int>(n), P::kCodeY, 0)->codes, 0);
        std::string expected = codes[n];
        // Zero bytes at the end of a code cannot be told from the padding of its field, so they
        // are removed from the expected text too.
        while (!expected.empty() && expected.back() == '\0')
            expected.pop_back();
        EXPECT_EQ(std::string(code.GetView()), expected) << n;
    }
    const std::vector<std::uint8_t> bytes = ReadFile("Maps/nm1.map");
    // Beyond the single places above, the whole map is compared with what the independent codec
    // reads from the same bytes.
    ExpectSameWindow(ReadWindow(grid, 512, 512, 0, 0),
                     DecodeMapBytes(bytes.data(), bytes.size(), 0, 512, 512), "sample");
}

} // namespace
} // namespace Corvanth::Testing
