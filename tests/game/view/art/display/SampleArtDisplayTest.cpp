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

namespace Corvanth
{
namespace
{

using Testing::ListedTileMap;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using Level = ListedTileMap::Level;

class SampleArtDisplayTest : public Testing::TileArtTest
{
protected:
    void SetUp() override
    {
        TileArtTest::SetUp();
        const std::filesystem::path sample = std::filesystem::path(VELMOR_SOURCE_DIR) / "data";
        std::filesystem::create_directories(data / "Data");
        std::filesystem::copy(sample / "Art", data / "Art", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(sample / "Data/Art.frc", data / "Data/Art.frc");
        ArtDatabase::Load();
    }

    // Writes the frame as "<name>.png" into $VELMOR_FRAME_DIR (the build folder's "test-frames"
    // when unset) and reads it back: the pixels checked are the ones saved.
    std::vector<std::uint32_t> SaveFrame(const std::string& name)
    {
        const char* folder = std::getenv("VELMOR_FRAME_DIR");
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
    const Case cases[] = {
        {{2, 0}, {}, SampleArtColors::kGrass},       {{3, 4}, {}, SampleArtColors::kDarkGrass},
        {{20, 0}, {}, SampleArtColors::kUpperFloor}, {{40, 7}, {}, SampleArtColors::kHouseFloor},
        {{500, 1}, {}, SampleArtColors::kRoad},      {{999, 0}, {}, SampleArtColors::kPond},
        {{}, {1, 1}, SampleArtColors::kWall},        {{}, {2, 0}, SampleArtColors::kStair},
        {{}, {4, 2}, SampleArtColors::kLampWall},
    };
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
        EXPECT_EQ(piece.source.left, variant * 64);
        EXPECT_EQ(piece.source.Height(), wall ? 64 : 32);
        // Each piece stands in its own column; half-size, so that the whole table fits.
        const RectI destination{x, x + 32, 8, 8 + piece.source.Height() / 2};
        manager->GetPainter()->DrawImage(piece.image, piece.blitter, destination, piece.source);
        drawn.emplace_back(destination, c.color);
        x += 34;
    }
    manager->PopProjection();
    const std::vector<std::uint32_t> frame = SaveFrame("tileart-sample-pieces");
    const auto at = [&](std::int32_t px, std::int32_t py) { return frame[std::size_t(py) * kWidth + px]; };
    for (const auto& [rectangle, color] : drawn)
    {
        EXPECT_EQ(at((rectangle.left + rectangle.right) / 2, (rectangle.top + rectangle.bottom) / 2),
                  color.Rgba());
        EXPECT_EQ(at(rectangle.left + 1, rectangle.bottom - 2), color.Rgba());
        EXPECT_EQ(at(rectangle.left + 1, rectangle.bottom + 2), Testing::Rgba(0, 0, 0, 255))
            << "nothing below the piece";
    }
}

TEST_F(SampleArtDisplayTest, TheSampleDoorOpensShutAndTheCodesWithoutArtGiveNothing)
{
    map->Set({1, 1, 0}, Level{{{1, 0}}, {{3, 0}}});
    CellArt* cellArt = Build({1, 1, 0});
    EXPECT_EQ(cellArt->GetGroundCount(), 0) << "ground code 1 has no art";
    ASSERT_EQ(cellArt->GetWallCount(), 1);
    auto* door = dynamic_cast<TwoStateWall*>(cellArt->GetWallAnimation(0));
    ASSERT_NE(door, nullptr);
    map->SetDoorState({1, 1, 0}, DoorState{0.0f, DoorMode::Closing});
    bool changed = false;
    door->Update(changed, 0.0f);
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return door->GetPlayer()->GetArchive() != nullptr; }));
    door->GetPlayer()->Advance(0.1f);
    EXPECT_EQ(door->GetPlayer()->GetCurrentStateName(), "shut");
    EXPECT_EQ(ArtDatabase::GetEntry(3003).wallFlags & ArtEntry::kWallTwoStateDoor,
              ArtEntry::kWallTwoStateDoor);
    EXPECT_NE(ArtDatabase::GetEntry(3002).wallFlags & ArtEntry::kWallStair, 0);
    EXPECT_EQ(ArtDatabase::GetEntry(3002).stairs[0].t, 96);
    EXPECT_EQ(ArtDatabase::GetEntry(3004).lights[5].radius, SampleArtColors::kLampRadius);
    EXPECT_EQ(ArtDatabase::GetEntry(3004).lights[5].direction, SampleArtColors::kLampDirection);
}

} // namespace
} // namespace Corvanth
