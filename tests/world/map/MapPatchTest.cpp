#include "world/support/MapTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"
#include "support/map/SampleMap.h"
#include "world/map/Map.h"
#include "world/map/MapFile.h"
#include "world/map/MapSector.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace Corvanth::Testing
{
namespace
{

std::vector<std::uint8_t> BytesOf(const RefPtr<MemoryBuffer>& buffer)
{
    return {buffer->GetData(), buffer->GetData() + buffer->GetLength()};
}

TEST(MapPatchTest, SectorsRunColumnByColumn)
{
    struct Case
    {
        int sector, left, top;
    };
    const Case cases[] = {{0, 0, 0}, {33, 16, 16}, {1023, 496, 496}, {517, 256, 80}};
    for (const Case& item : cases)
    {
        EXPECT_EQ(MapSector::GetLeft(item.sector), item.left) << item.sector;
        EXPECT_EQ(MapSector::GetTop(item.sector), item.top) << item.sector;
        EXPECT_EQ(MapSector::FromCell(item.left + 15, item.top + 15), item.sector);
    }
    EXPECT_EQ(Map::FormatSectorKey(3, 517), "3:517");
    EXPECT_EQ(Map::FormatSectorKey(12345, 1000), "12345:1000");
}

TEST(MapPatchTest, MptPatchIsTheHeaderAndTheSectorsMapFileForm)
{
    MapGrid grid;
    grid.Reset(0, 0, 512, 512);
    const RefPtr<MemoryBuffer> empty = Map::EncodeNMSectorAsMPTPatch(517, grid, 4);
    const std::vector<std::uint8_t> bytes = BytesOf(empty);
    ASSERT_EQ(bytes.size(), 3u + 2048u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[2], 2);

    RandomCells random(5);
    const ReferenceWindow sector = random.Window(16, 16, true);
    StoreWindow(grid, sector, 256, 80);
    const std::vector<std::uint8_t> patch = BytesOf(Map::EncodeNMSectorAsMPTPatch(517, grid, 255));
    EXPECT_EQ(patch, EncodeMapBytes(sector, {255, 5, 2}));
}

TEST(MapPatchTest, MptPatchRefusesMapsAndSectorsItsHeaderCannotName)
{
    MapGrid grid;
    grid.Reset(0, 0, 512, 512);
    struct Case
    {
        int sector, map;
        const char* message;
    };
    const Case cases[] = {
        {517, 260, "mapNumber: Value out of range."},
        {517, -1, "mapNumber: Value out of range."},
        {1024, 4, "sector: Value out of range."},
        {-1, 4, "sector: Value out of range."},
    };
    for (const Case& item : cases)
    {
        try
        {
            Map::EncodeNMSectorAsMPTPatch(item.sector, grid, item.map);
            ADD_FAILURE() << item.message;
        }
        catch (const ArgumentOutOfRangeException& failure)
        {
            EXPECT_STREQ(failure.what(), item.message);
        }
    }
}

TEST(MapPatchTest, SectorPatchesMatchTheIndependentEncoder)
{
    for (unsigned seed = 11; seed <= 14; ++seed)
    {
        RandomCells random(seed);
        const ReferenceWindow sector = random.Window(16, 16, true);
        const std::vector<std::uint8_t> patch = EncodeSectorPatch(sector);
        MapGrid grid;
        grid.Reset(0, 0, 512, 512);
        ASSERT_TRUE(MapFile::DecodeSector(grid, patch.data(), patch.size(), 16, 32));
        ExpectSameWindow(ReadWindow(grid, 16, 16, 16, 32), sector, "sector patch");
        EXPECT_EQ(grid.GetHead(15, 32), nullptr);
        EXPECT_EQ(grid.GetHead(32, 32), nullptr);
    }
}

// The encoder makes the independent encoder's bytes for cells the map file's form holds (the
// sample map's sectors and random ones), and the reader of either gets the cells back.
TEST(MapPatchTest, EncodedSectorsMatchTheIndependentEncoderAndDecodeBack)
{
    MapGrid empty;
    empty.Reset(0, 0, 512, 512);
    EXPECT_EQ(BytesOf(MapFile::EncodeSector(empty, 256, 80).bytes), std::vector<std::uint8_t>(256, 0x01));

    const ReferenceWindow sample = MakeSampleMap();
    const std::vector<std::uint8_t> file = EncodeMapBytes(sample);
    MapGrid map;
    map.Reset(0, 0, 512, 512);
    MapFile::DecodeCells(map, 0, file.data(), file.size(), 512, 512, 0, 0);
    const std::vector<std::vector<std::uint8_t>> expected = EncodeAllSectorPatches(sample);
    MapGrid rebuilt;
    rebuilt.Reset(0, 0, 512, 512);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
    {
        const std::int32_t x0 = MapSector::GetLeft(sector);
        const std::int32_t y0 = MapSector::GetTop(sector);
        const MapFileImage patch = MapFile::EncodeSector(map, x0, y0);
        ASSERT_EQ(BytesOf(patch.bytes), expected[static_cast<std::size_t>(sector)]) << "sector " << sector;
        EXPECT_EQ(patch.droppedItems, 0u);
        ASSERT_TRUE(MapFile::DecodeSector(rebuilt, patch.bytes->GetData(), patch.bytes->GetLength(), x0, y0));
    }
    EXPECT_EQ(BytesOf(MapFile::EncodeCells(0, nullptr, rebuilt, 512, 512, 0, 0).bytes), file);

    for (unsigned seed = 61; seed <= 64; ++seed)
    {
        const ReferenceWindow sector = RandomCells(seed).Window(16, 16, true);
        MapGrid grid;
        grid.Reset(0, 0, 64, 64);
        StoreWindow(grid, sector, 32, 16);
        const std::vector<std::uint8_t> patch = BytesOf(MapFile::EncodeSector(grid, 32, 16).bytes);
        EXPECT_EQ(patch, EncodeSectorPatch(sector)) << "seed " << seed;
        ReferenceWindow decoded;
        ASSERT_TRUE(DecodeSectorPatch(patch.data(), patch.size(), decoded));
        ExpectSameWindow(decoded, sector, "independently decoded");
    }
}

// Cells the file's form cannot hold whole (more levels, more codes, bit 15, cells half outside the
// grid) come back from the patch as they come back from the map file, and the drops are counted
// alike.
TEST(MapPatchTest, EncodedSectorsKeepWhatTheMapFileKeeps)
{
    for (unsigned seed = 70; seed <= 75; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MapGrid grid;
        // With seed 75 the grid ends halfway through the sector.
        const std::int32_t width = seed == 75 ? 40 : 64;
        grid.Reset(0, 0, width, 64);
        RandomCells(seed).FillAny(grid, width, 64);
        const MapFileImage file = MapFile::EncodeCells(0, nullptr, grid, 16, 16, 32, 16);
        const MapFileImage patch = MapFile::EncodeSector(grid, 32, 16);
        EXPECT_EQ(patch.droppedItems, file.droppedItems);

        MapGrid fromFile;
        fromFile.Reset(0, 0, 64, 64);
        MapFile::DecodeCells(fromFile, 0, file.bytes->GetData(), file.bytes->GetLength(), 16, 16, 32, 16);
        MapGrid fromPatch;
        fromPatch.Reset(0, 0, 64, 64);
        ASSERT_TRUE(MapFile::DecodeSector(fromPatch, patch.bytes->GetData(), patch.bytes->GetLength(), 32, 16));
        ExpectSameWindow(ReadWindow(fromPatch, 16, 16, 32, 16), ReadWindow(fromFile, 16, 16, 32, 16), "patch");
    }
}

// A sector patch with one code, on level 1 of its cell (3, 4), decoded at (32, 48); and the size of
// the code's bucket in the shared table before any decoding.
struct OneCodePatch
{
    explicit OneCodePatch(std::string text) : code(std::move(text))
    {
        TileCodeArray array;
        array.Insert(TileCode(code));
        bucket = static_cast<int>(array.Hash() & 0xFF);
        before = BucketSize();
        ReferenceWindow sector(16, 16);
        sector.At(3, 4).resize(2);
        sector.At(3, 4)[1].code = code;
        sector.At(3, 4)[1].ground[0] = 7;
        patch = EncodeSectorPatch(sector);
    }

    bool DecodeInto(MapGrid& grid) const
    {
        return MapFile::DecodeSector(grid, patch.data(), patch.size(), 32, 48);
    }
    std::size_t BucketSize() const { return TileCodeTable::GetBucketSize(bucket); }

    std::string code;
    int bucket = 0;
    std::size_t before = 0;
    std::vector<std::uint8_t> patch;
};

// The decoders keep the room for their code lookups from call to call, but no code list: once
// the grid lets go of a decoded code, it leaves the shared table, and a later decoding of the same
// code finds it again.
TEST(MapPatchTest, DecodedCodesLiveOnlyInTheGrid)
{
    const OneCodePatch one("sPS913");
    MapGrid grid;
    for (int round = 0; round < 2; ++round)
    {
        grid.Reset(0, 0, 512, 512);
        ASSERT_TRUE(one.DecodeInto(grid));
        const MapCellLevel* level = grid.GetLevel(35, 52, 1);
        ASSERT_NE(level, nullptr) << round;
        EXPECT_EQ(std::string(TileCodeList::GetCode(level->codes, 0).GetView()), one.code) << round;
        EXPECT_EQ(level->codes->GetRefCount(), 1) << round;
        EXPECT_EQ(one.BucketSize(), one.before + 1) << round;
        grid.Reset(0, 0, 512, 512);
        EXPECT_EQ(one.BucketSize(), one.before) << round;
    }
}

// The grid remembers the code lists its records hold, so that the next patches need not ask the
// shared table for them; it must forget them whenever it lets go of codes, so that a code whose
// list is gone gets a new one.
TEST(MapPatchTest, DecodedCodesAreLookedUpAgainOnceTheGridLetsGoOfThem)
{
    const OneCodePatch one("sPS914");

    struct Case
    {
        const char* name;
        void (*letGo)(MapGrid& grid);
    };
    const Case cases[] = {
        {"reset", [](MapGrid& grid) { grid.Reset(0, 0, 64, 64); }},
        {"emptied", [](MapGrid& grid) { grid.SetCellLevels(35, 52, nullptr); }},
        {"replaced, then dropped by a growth",
         [](MapGrid& grid)
         {
             MapCellLevel plain;
             plain.ground[0] = 1;
             grid.SetCellLevels(35, 52, &plain);
             LevelChain chain;
             chain.SetCount(16);
             // Until a store finds the pool full and compacts it.
             for (std::size_t used = 0; grid.GetPoolUsed() > used;)
             {
                 used = grid.GetPoolUsed();
                 grid.SetCellLevels(0, 0, chain.Relink());
             }
         }},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        MapGrid grid;
        grid.Reset(0, 0, 64, 64);
        ASSERT_TRUE(one.DecodeInto(grid));
        ASSERT_EQ(one.BucketSize(), one.before + 1);
        item.letGo(grid);
        ASSERT_EQ(one.BucketSize(), one.before) << "the grid's last reference is gone";
        ASSERT_TRUE(one.DecodeInto(grid));
        const MapCellLevel* level = grid.GetLevel(35, 52, 1);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(one.BucketSize(), one.before + 1);
        EXPECT_EQ(level->codes->GetRefCount(), 1);
        EXPECT_EQ(std::string(TileCodeList::GetCode(level->codes, 0).GetView()), one.code);
    }
}

// The grid takes references to the lists it knows a batch at a time for the patches that follow;
// those it has not handed out go back when it lets go of its codes, each level keeping its own.
TEST(MapPatchTest, ReferencesTakenAheadGoBackWithTheGridsCodes)
{
    const OneCodePatch one("sPS915");
    MapGrid grid;
    grid.Reset(0, 0, 64, 64);
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(one.DecodeInto(grid));
    TileCodeRef held = grid.GetLevel(35, 52, 1)->codes;
    ASSERT_TRUE(held);
    grid.Reset(0, 0, 64, 64);
    EXPECT_EQ(held->GetRefCount(), 1);
    held.Reset();
    EXPECT_EQ(one.BucketSize(), one.before);
}

// A sector's cells go into the pool as SetCellLevels would store them one by one, whether they
// are stored in one run or cell by cell: the same records in use, capacity and cells, in grids
// that are new, that held cells before their reset, that have room reserved, that hold the
// sector's cells already and that hold cells around it.
TEST(MapPatchTest, DecodedSectorsFollowThePoolRuleOfSingleStores)
{
    RandomCells random(61);
    const std::vector<std::uint8_t> patch = EncodeSectorPatch(random.Window(16, 16, true));
    struct State
    {
        const char* name;
        void (*prepare)(MapGrid& grid);
    };
    const State states[] = {
        {"new", [](MapGrid& grid) { grid.Reset(16, 16, 32, 32); }},
        {"reset after holding cells",
         [](MapGrid& grid)
         {
             grid.Reset(16, 16, 32, 32);
             RandomCells(62).FillAny(grid, 32, 32);
             grid.Reset(16, 16, 32, 32);
         }},
        {"room reserved",
         [](MapGrid& grid)
         {
             grid.Reset(16, 16, 32, 32);
             grid.ReserveRecords(3000);
         }},
        {"holding the sector's cells",
         [](MapGrid& grid)
         {
             grid.Reset(16, 16, 32, 32);
             grid.ReserveRecords(3000);
             RandomCells(63).FillAny(grid, 32, 32);
         }},
        {"holding cells around it",
         [](MapGrid& grid)
         {
             grid.Reset(0, 0, 48, 48);
             RandomCells(64).FillAny(grid, 16, 48);
         }},
    };
    for (const State& state : states)
    {
        SCOPED_TRACE(state.name);
        MapGrid decoded;
        state.prepare(decoded);
        ASSERT_TRUE(MapFile::DecodeSector(decoded, patch.data(), patch.size(), 16, 16));
        MapGrid stored;
        state.prepare(stored);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
            {
                LevelChain chain;
                chain.CopyToArray(decoded.GetHead(16 + i, 16 + j));
                stored.SetCellLevels(16 + i, 16 + j, chain.Relink());
            }
        EXPECT_EQ(decoded.GetPoolUsed(), stored.GetPoolUsed());
        EXPECT_EQ(decoded.GetPoolCapacity(), stored.GetPoolCapacity());
        ExpectSameWindow(ReadWindow(decoded, 48, 48, 0, 0), ReadWindow(stored, 48, 48, 0, 0), "grid");
    }
}

TEST(MapPatchTest, SectorPatchStreamsDecodeByTheirFlags)
{
    using Stream = std::vector<std::uint8_t>;
    MapGrid grid;
    grid.Reset(0, 0, 32, 32);

    // 256 repeated empty slots: every cell becomes one empty level.
    Stream repeats(256, 0x01);
    MapCellLevel old;
    old.ground[0] = 5;
    grid.SetLevel(old, 3, 3, 2);
    ASSERT_TRUE(MapFile::DecodeSector(grid, repeats.data(), repeats.size(), 0, 0));
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            ASSERT_TRUE(grid.GetLevelCount(x, y) == 1 && grid.GetLevel(x, y, 0)->IsEmpty());

    // Cell 0 has entries, the other 255 repeat its slot (entries included); the 256 entries of
    // pass 0 are given once and repeated, with payload 0xB1 0x01 ("x" and the byte 1).
    Stream stream = {0x06, 0x07, 0x00, 0x08, 0x00};
    stream.insert(stream.end(), 255, 0x01);
    stream.insert(stream.end(), {0x08 | 0x10 | (2 << 6), 0x09, 0x00, 0xB1, 0x01});
    stream.insert(stream.end(), 255, 0x01);
    ASSERT_TRUE(MapFile::DecodeSector(grid, stream.data(), stream.size(), 16, 0));
    const MapCellLevel* level = grid.GetLevel(31, 15, 0);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->ground[0], 7);
    EXPECT_EQ(level->ground[1], 8);
    EXPECT_EQ(level->wall[0], 9 | (2 << 13));
    EXPECT_EQ(std::string(TileCodeList::GetCode(level->codes, 0).GetView()), "x\x01");

    struct PayloadCase
    {
        Stream payload;
        std::string code;
    };
    const PayloadCase payloads[] = {
        {{0x35, 'A', 'b', 'c', 'd', 'e', 'f'}, "Abcdef"},
        {{0xEF, 'X', 'P', 'Z', 'A', 'A', 'A', 'A', '1', '0', 'x', 'y', 'z', 'w', 'v', 'u'},
         "sXPZAAAA10xyzwv"},
        {{0xD1, 0x00}, "G"},
        {{0xF6, 0x2C, 0x01, 0xC8, 0x00, 0x01, 0x07}, std::string("W\x2C\x01\xC8\x00\x01\x07", 7)},
    };
    for (const PayloadCase& item : payloads)
    {
        Stream cells = {0x04, 0x00, 0x00};
        for (int c = 1; c < 256; ++c)
            cells.insert(cells.end(), {0x00, 0x00, 0x00});
        cells.push_back(0x08);
        cells.insert(cells.end(), item.payload.begin(), item.payload.end());
        ASSERT_TRUE(MapFile::DecodeSector(grid, cells.data(), cells.size(), 0, 16));
        const TileCode& code = TileCodeList::GetCode(grid.GetLevel(0, 16, 0)->codes, 0);
        EXPECT_EQ(std::string(code.GetView()), item.code);
        EXPECT_EQ(grid.GetLevelCount(0, 17), 1);
    }
    EXPECT_THROW(MapFile::DecodeSector(grid, nullptr, 0, 0, 0), NullPointerException);
}

TEST(MapPatchTest, ShortSectorPatchLeavesTheGridAlone)
{
    RandomCells random(21);
    ReferenceWindow sector = random.Window(16, 16, true);
    // Every cell climbs to level 5, so the stream has entries up to pass 4.
    for (ReferenceCell& cell : sector.cells)
    {
        cell.resize(6);
        cell[5].ground[0] = 3;
    }
    const std::vector<std::uint8_t> patch = EncodeSectorPatch(sector);
    MapGrid grid;
    grid.Reset(0, 0, 512, 512);
    MapCellLevel before;
    before.wall[0] = 77;
    grid.SetLevel(before, 20, 20, 0);
    const ReferenceWindow unchanged = ReadWindow(grid, 64, 64, 0, 0);
    for (std::size_t cut :
         {patch.size() - 1, patch.size() * 3 / 4, patch.size() / 2, std::size_t{10}, std::size_t{0}})
    {
        EXPECT_FALSE(MapFile::DecodeSector(grid, patch.data(), cut, 16, 16)) << cut;
        ExpectSameWindow(ReadWindow(grid, 64, 64, 0, 0), unchanged, "after a short patch");
    }
    EXPECT_TRUE(MapFile::DecodeSector(grid, patch.data(), patch.size(), 16, 16));
    EXPECT_EQ(grid.GetLevel(20, 20, 0)->wall[0], sector.At(4, 4)[0].wall[0]);
}

// Patch streams of every shape (encoded windows, then damaged: cut, bytes changed, or random
// bytes) decode as a plain byte-by-byte reader of the stream format reads them, into grids in
// every state: fresh, holding other cells, and covering the sector only in part.
TEST(MapPatchTest, SectorPatchesDecodeLikeAPlainReader)
{
    std::mt19937 random(31);
    auto pick = [&random](int low, int high)
    { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::vector<std::uint8_t>> streams;
    for (unsigned seed = 40; seed < 52; ++seed)
    {
        RandomCells cells(seed);
        const std::vector<std::uint8_t> patch = EncodeSectorPatch(cells.Window(16, 16, seed % 2 == 0));
        streams.push_back(patch);
        streams.emplace_back(patch.begin(), patch.begin() + pick(0, static_cast<int>(patch.size()) - 1));
        std::vector<std::uint8_t> changed = patch;
        for (int n = pick(1, 40); n > 0; --n)
            changed[static_cast<std::size_t>(pick(0, static_cast<int>(changed.size()) - 1))] =
                static_cast<std::uint8_t>(pick(0, 255));
        streams.push_back(changed);
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(pick(256, 6000)));
        for (std::uint8_t& byte : noise)
            byte = static_cast<std::uint8_t>(pick(0, 255));
        streams.push_back(noise);
    }

    for (std::size_t s = 0; s < streams.size(); ++s)
    {
        const std::vector<std::uint8_t>& stream = streams[s];
        ReferenceWindow expected;
        const bool complete = DecodeSectorPatch(stream.data(), stream.size(), expected);
        for (int state = 0; state < 3; ++state)
        {
            SCOPED_TRACE("stream " + std::to_string(s) + ", grid " + std::to_string(state));
            MapGrid grid;
            // The sector at (16, 16); the third grid ends at column 24, halfway through it.
            grid.Reset(0, 0, state == 2 ? 24 : 48, 48);
            if (state != 0)
                RandomCells(static_cast<unsigned>(s)).FillAny(grid, state == 2 ? 24 : 48, 48);
            const int inside = state == 2 ? 8 : 16;
            const ReferenceWindow before = ReadWindow(grid, inside, 16, 16, 16);
            const ReferenceWindow around = ReadWindow(grid, 16, 16, 0, 0);
            ASSERT_EQ(MapFile::DecodeSector(grid, stream.data(), stream.size(), 16, 16), complete);
            ReferenceWindow wanted = before;
            if (complete)
                for (int i = 0; i < inside; ++i)
                    for (int j = 0; j < 16; ++j)
                        wanted.At(i, j) = expected.At(i, j);
            ExpectSameWindow(ReadWindow(grid, inside, 16, 16, 16), wanted, "sector");
            ExpectSameWindow(ReadWindow(grid, 16, 16, 0, 0), around, "cells around it");
        }
    }
}

class VersionStoreTest : public ::testing::Test
{
protected:
    VersionStoreTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
    }

    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
};

TEST_F(VersionStoreTest, ClearingAMapRemovesEveryOneOfItsSectors)
{
    StorageObject* versions = Map::LoadPatchVersioning(m_storage);
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions, m_storage->Get("Maps/Patching/Versioning.Velmor.xml"));
    for (int sector = 0; sector < 1024; ++sector)
        versions->SetInteger(Map::FormatSectorKey(3, sector), sector + 1);
    versions->SetInteger("4:0", 9);
    versions->SetInteger("33:0", 8);

    Map::ClearSectorVersions(m_storage, -1);
    EXPECT_EQ(versions->GetIntegerCount(), 1026u);
    Map::ClearSectorVersions(m_storage, 3);
    EXPECT_EQ(versions->GetIntegerCount(), 2u);
    EXPECT_EQ(versions->GetInteger("4:0"), 9);
    EXPECT_EQ(versions->GetInteger("33:0"), 8);
    EXPECT_THROW(Map::LoadPatchVersioning(nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
