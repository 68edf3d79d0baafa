// The sample game art under data/ drawn through the tile art: each code's pieces show the colour
// the shared colour table names, and the door opens in its "shut" state.

#include "game/view/art/CellArt.h"
#include "game/view/art/TileAnimationPlayer.h"
#include "game/view/art/TwoStateWall.h"
#include "game/view/art/display/TileArtTestSupport.h"
#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "support/map/SampleArt.h"
#include "support/map/SampleArtColors.h"
#include "support/map/SampleMap.h"
#include "world/map/Map.h"

namespace Corvanth
{
namespace
{

using Testing::ListedTileMap;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using Level = ListedTileMap::Level;

// Copies the sample art into the test's data folder and checks that map codes lead to the right
// pieces, colours and table entries. The first test draws single pieces and checks the pixels of a
// saved frame, the second looks at the door and at the art entries, and the third prepares cells
// of the real sample map. Throughout, a ground code maps to art id 1000 + code and a wall code to
// 3000 + code, so ground 40 is 1040 and wall 3 is 3003. The variant selects a 64 pixel wide column
// within the image.
class SampleArtDisplayTest : public Testing::TileArtTest
{
protected:
    void SetUp() override
    {
        TileArtTest::SetUp();
        const std::filesystem::path sample = std::filesystem::path(VELMOR_SOURCE_DIR) / "data";
        // copy_file does not create missing parent folders, so the target folder has to exist
        // first.
        std::filesystem::create_directories(data / "Data");
        std::filesystem::copy(sample / "Art", data / "Art", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(sample / "Data/Art.frc", data / "Data/Art.frc");
        // Loaded last, once the art table and the images are in place.
        ArtDatabase::Load();
    }

    // Writes the frame as "<name>.png" into $VELMOR_FRAME_DIR (the build folder's "test-frames"
    // when unset) and reads it back: the pixels checked are the ones saved.
    std::vector<std::uint32_t> SaveFrame(const std::string& name)
    {
        const char* folder = std::getenv("VELMOR_FRAME_DIR");
        // An empty variable counts as unset and also leads to the build folder.
        const std::filesystem::path directory =
            folder && *folder ? std::filesystem::path(folder)
                              : std::filesystem::path(VELMOR_BINARY_DIR) / "test-frames";
        std::filesystem::create_directories(directory);
        auto frames = MakeRef<VirtualFileSystem>();
        frames->Mount(MakeRef<NativeFileSystem>(directory.string()));
        auto* loader = GC::New<ImageLoader>(frames);
        loader->SaveImage(name + ".png", Testing::MakeImage("rgba32", kWidth, kHeight, ReadFrame(*window)));
        RefPtr<BufferImage> saved;
        std::int32_t alphaMode = 0;
        loader->LoadImage(name + ".png", saved, ImageLoadOptions{}, alphaMode);
        return Testing::ReadColors(*saved);
    }
};

TEST_F(SampleArtDisplayTest, EachCodeDrawsItsColourInItsVariantsRectangle)
{
    struct Case
    {
        TileWord ground;
        TileWord wall;
        SampleArtColor color;
    };
    // Each case sets either a ground or a wall; the other word stays empty, and a wall tile of 0
    // marks a ground case.
    const Case cases[] = {
        {{2, 0}, {}, SampleArtColors::kGrass},       {{3, 4}, {}, SampleArtColors::kDarkGrass},
        {{20, 0}, {}, SampleArtColors::kUpperFloor}, {{40, 7}, {}, SampleArtColors::kHouseFloor},
        {{500, 1}, {}, SampleArtColors::kRoad},      {{999, 0}, {}, SampleArtColors::kPond},
        {{}, {1, 1}, SampleArtColors::kWall},        {{}, {2, 0}, SampleArtColors::kStair},
        {{}, {4, 2}, SampleArtColors::kLampWall},
    };
    // Opaque black is the background that the check below each piece expects to find untouched.
    const Color clear = Color::FromArgb(255, 0, 0, 0);
    GLContext::Require().Clear(clear.ToPacked());
    manager->PushOrthoProjection(false);
    std::vector<std::pair<RectI, SampleArtColor>> drawn;
    std::int32_t x = 4;
    for (const Case& c : cases)
    {
        const bool wall = c.wall.tile != 0;
        map->Set({1, 1, 0}, wall ? Level{{}, {c.wall}} : Level{{c.ground}, {}});
        CellArt* cellArt = Build({1, 1, 0});
        ASSERT_EQ(wall ? cellArt->GetWallCount() : cellArt->GetGroundCount(), 1) << errors;
        const TilePiece piece = wall ? cellArt->GetWallPiece(0) : cellArt->GetGroundPiece(0);
        const std::int32_t variant = wall ? c.wall.variant : c.ground.variant;
        // Variant 7 of code 40, for example, starts at 7 * 64 = 448. Walls are 64 pixels high and
        // ground pieces 32.
        EXPECT_EQ(piece.source.left, variant * 64);
        EXPECT_EQ(piece.source.Height(), wall ? 64 : 32);
        // Each piece stands in its own column; half-size, so that the whole table fits.
        const RectI destination{x, x + 32, 8, 8 + piece.source.Height() / 2};
        manager->GetPainter()->DrawImage(piece.image, piece.blitter, destination, piece.source);
        drawn.emplace_back(destination, c.color);
        // Pieces are 32 wide and step by 34, which leaves a gap of two pixels, so neighbours
        // cannot touch each other's sample points.
        x += 34;
    }
    manager->PopProjection();
    const std::vector<std::uint32_t> frame = SaveFrame("tileart-sample-pieces");
    // The frame is stored row by row, kWidth pixels to a row.
    const auto at = [&](std::int32_t px, std::int32_t py) { return frame[std::size_t(py) * kWidth + px]; };
    for (const auto& [rectangle, color] : drawn)
    {
        // Three samples per piece: the centre, a point just inside the lower left corner and one
        // just below it. For the first ground piece, which spans x 4 to 36 and y 8 to 24, these
        // are (20, 16), (5, 22) and (5, 26).
        EXPECT_EQ(at((rectangle.left + rectangle.right) / 2, (rectangle.top + rectangle.bottom) / 2),
                  color.Rgba());
        EXPECT_EQ(at(rectangle.left + 1, rectangle.bottom - 2), color.Rgba());
        EXPECT_EQ(at(rectangle.left + 1, rectangle.bottom + 2), Testing::Rgba(0, 0, 0, 255))
            << "nothing below the piece";
    }
}

TEST_F(SampleArtDisplayTest, TheSampleDoorOpensShutAndTheCodesWithoutArtGiveNothing)
{
    // Ground code 1 has no art and wall code 3 is the door, so one cell covers both cases.
    map->Set({1, 1, 0}, Level{{{1, 0}}, {{3, 0}}});
    CellArt* cellArt = Build({1, 1, 0});
    EXPECT_EQ(cellArt->GetGroundCount(), 0) << "ground code 1 has no art";
    ASSERT_EQ(cellArt->GetWallCount(), 1);
    auto* door = dynamic_cast<TwoStateWall*>(cellArt->GetWallAnimation(0));
    ASSERT_NE(door, nullptr);
    // The door state is set before Update, which passes it on to the player. Position 0 while
    // closing is the fully shut end.
    map->SetDoorState({1, 1, 0}, DoorState{0.0f, DoorMode::Closing});
    bool changed = false;
    door->Update(changed, 0.0f);
    // The archive arrives through work on the main thread, so the queue is drained until it is
    // there. The state name is read only after that and after one Advance.
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return door->GetPlayer()->GetArchive() != nullptr; }));
    door->GetPlayer()->Advance(0.1f);
    EXPECT_EQ(door->GetPlayer()->GetCurrentStateName(), "shut");
    // Comparing with the whole mask demands all of the door's bits; the stair check below is
    // content with one.
    EXPECT_EQ(ArtDatabase::GetEntry(3003).wallFlags & ArtEntry::kWallTwoStateDoor,
              ArtEntry::kWallTwoStateDoor);
    EXPECT_NE(ArtDatabase::GetEntry(3002).wallFlags & ArtEntry::kWallStair, 0);
    EXPECT_EQ(ArtDatabase::GetEntry(3002).stairs[0].t, 96);
    EXPECT_EQ(ArtDatabase::GetEntry(3004).lights[5].radius, SampleArtColors::kLampRadius);
    EXPECT_EQ(ArtDatabase::GetEntry(3004).lights[5].direction, SampleArtColors::kLampDirection);
}

TEST_F(SampleArtDisplayTest, TheSampleMapsTilesGetTheSampleArt)
{
    using Places = Testing::SampleMapPlaces;
    std::filesystem::create_directories(data / "Maps");
    // The map is placed under the data folder because it is loaded by its virtual path,
    // Maps/nm1.map.
    std::filesystem::copy_file(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Maps/nm1.map",
                               data / "Maps/nm1.map");
    auto* sampleMap = GC::New<Map>(manager->GetObjectStorage());
    ASSERT_TRUE(sampleMap->Load(MakeRef<Path>(fileSystem, "Maps/nm1.map")));
    auto* sampleSpace = GC::New<GridSpace>(sampleMap);
    sampleSpace->Initialize(sprites);
    // Fetches an image by art id through the same manager. The comparisons below are by identity,
    // so they rely on the manager returning the same object for the same path.
    const auto image = [&](std::int32_t artId)
    { return manager->GetImage("Art/Tiles/" + std::to_string(artId) + ".png"); };
    // What one map cell should yield. The length of groundIds is also the expected number of
    // levels: {1040, 1020} means ground code 40 on level 0 and code 20 on level 1.
    struct Case
    {
        std::int32_t x;
        std::int32_t y;
        std::vector<std::int32_t> groundIds; // one per level, 0 for no ground piece
        std::int32_t wallId;                 // on level 0; 0 for none, -1 for the door
        std::int32_t wallVariant;
    };
    const Case cases[] = {
        {0, 0, {0}, 0, 0},     // code 1 has no art
        {8, 0, {1002}, 0, 0},  //
        {16, 0, {1003}, 0, 0}, //
        {10, 256, {1500}, 0, 0},
        {300, 300, {1999}, 0, 0},
        {Places::kHouseLeft + 3, Places::kHouseTop + 3, {1040, 1020}, 0, 0},
        {Places::kHouseLeft, Places::kHouseTop + 1, {1040, 1020}, 3001, 1},
        {Places::kHouseLeft + 1, Places::kHouseTop, {1040, 1020}, 3001, 0},
        {Places::kStairX, Places::kStairY, {1040, 1020}, 3002, 0},
        {Places::kDoorX, Places::kDoorY, {1040, 1020}, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Preparing a cell must print nothing to the error stream apart from timings, which are
        // stripped before the comparison. Fetching the text also ends the capture, so the two
        // calls have to stay paired in each round.
        testing::internal::CaptureStderr();
        art->PrepareCell(sampleSpace, c.x, c.y);
        EXPECT_EQ(WithoutTimings(testing::internal::GetCapturedStderr()), "");
        const std::vector<CellArt*>& levels = art->GetCellArts();
        // A fatal check, because the loop below indexes groundIds by level.
        ASSERT_EQ(levels.size(), c.groundIds.size());
        for (std::size_t z = 0; z < levels.size(); ++z)
        {
            ASSERT_EQ(levels[z]->GetGroundCount(), c.groundIds[z] ? 1 : 0);
            if (c.groundIds[z])
            {
                EXPECT_EQ(levels[z]->GetGroundPiece(0).image, image(c.groundIds[z]));
            }
        }
        // The door's -1 counts as a wall here as well, since any id other than 0 does.
        ASSERT_EQ(levels[0]->GetWallCount(), c.wallId ? 1 : 0);
        // The door is recognised by its two-state animation, so no still image is compared for it.
        if (c.wallId == -1)
        {
            EXPECT_NE(dynamic_cast<TwoStateWall*>(levels[0]->GetWallAnimation(0)), nullptr);
        }
        else if (c.wallId)
        {
            EXPECT_EQ(levels[0]->GetWallPiece(0).image, image(c.wallId));
            // The house's left wall uses variant 1, so its source starts at 64; its top wall uses
            // variant 0 and starts at 0.
            EXPECT_EQ(levels[0]->GetWallPiece(0).source.left, c.wallVariant * 64);
            EXPECT_EQ(levels[0]->IsWallStair(0), c.wallId == 3002);
        }
    }
}

} // namespace
} // namespace Corvanth
