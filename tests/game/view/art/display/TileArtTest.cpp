// Tile art over real art databases, PNG files and PC3 archives in a temporary data folder, with
// the pictures in textures of a real window.

#include "core/Exceptions.h"
#include "game/view/art/CellArt.h"
#include "game/view/art/TileAnimationPlayer.h"
#include "game/view/art/TileKeyframeRenderer.h"
#include "game/view/art/TwoStateWall.h"
#include "game/view/art/display/TileArtTestSupport.h"
#include "game/view/frame/GameAudio.h"
#include "media/animation/TransitionTable.h"
#include "platform/image/Image.h"
#include "support/ExpectThrowText.h"
#include "support/map/SampleArt.h"

#include <optional>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::ListedTileMap;
using Testing::Rgba;

using Level = ListedTileMap::Level;

using TileArtPiecesTest = Testing::TileArtTest;

// Exercises TileArt from art database rows to finished pieces. A test writes pictures or archives,
// queues rows with Entry and Behavior, then calls LoadArt, which must come before cell art is
// built because it writes and loads the database. Tile words set in the map are then turned into a
// CellArt through Build, BuildCellArt or PrepareCell, and the test reads its pieces, lights,
// players and two-state walls. Build also leaves the captured error stream in the shared errors
// string. Later tests check door states, event sounds and refused null arguments.
TEST_F(TileArtPiecesTest, CodesNameTheirArtIdsAndUnusableEntriesGiveNoPiece)
{
    // Every picture exists, so only the rules leave a tile out.
    for (const char* name : {"g1", "g2", "g4", "g1000", "w0", "w5"})
        WriteImage(std::string("Art/") + name + ".png", 256, 64, Rgba(10, 20, 30, 255));
    // Entries 1001, 2000 and 3000 are complete, with a real picture and a usable size, so a
    // missing piece for ground 1, ground 1000 or wall 0 comes from the code itself and not from
    // missing data. Entries 1004 and 1005 share a good picture and fail by their size alone.
    Entry(1001, "Art/g1.png", 32, 16);
    Entry(1002, "Art/g2.png", 32, 16);
    Entry(1004, "Art/g4.png", 0, 16);
    Entry(1005, "Art/g4.png", 32, -1);
    Entry(2000, "Art/g1000.png", 32, 16);
    Entry(3000, "Art/w0.png", 32, 32);
    Entry(3005, "Art/w5.png", 32, 32);
    LoadArt();
    struct Case
    {
        const char* what;
        Level level;
        const char* groundImage; // the only ground piece's picture, or null for none
        const char* wallImage;
    };
    // A ground code reads entry 1000 + code and a wall code reads 3000 + code: ground 2 gives
    // 1002, wall 5 gives 3005, and ground 1000 lands on 2000. Ground 7 would need 1007, which was
    // not added. The last case mixes skipped and kept tiles, so the kept ones must move up to
    // index 0.
    const Case cases[] = {
        {"ground 2 reads 1002", {{{2, 0}}, {}}, "Art/g2.png", nullptr},
        {"ground 1 is skipped", {{{1, 0}}, {}}, nullptr, nullptr},
        {"ground 0 is skipped", {{{0, 0}}, {}}, nullptr, nullptr},
        {"ground 1000 reads the empty entry", {{{1000, 0}}, {}}, nullptr, nullptr},
        {"a width of 0", {{{4, 0}}, {}}, nullptr, nullptr},
        {"no height", {{{5, 0}}, {}}, nullptr, nullptr},
        {"no entry", {{{7, 0}}, {}}, nullptr, nullptr},
        {"wall 5 reads 3005", {{}, {{5, 0}}}, nullptr, "Art/w5.png"},
        {"wall 0 is skipped", {{}, {{0, 0}}}, nullptr, nullptr},
        {"ground 1 skipped, ground 2 kept, wall 5",
         {{{1, 0}, {2, 0}}, {{0, 0}, {5, 0}}},
         "Art/g2.png",
         "Art/w5.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set replaces the whole level of the cell, so nothing of the previous case's tiles
        // remains.
        map->Set({1, 1, 0}, c.level);
        CellArt* cellArt = Build({1, 1, 0});
        // Leaving out a skipped code, an unusable size or an absent entry is silent, unlike a
        // picture that fails to load.
        EXPECT_EQ(errors, "");
        // The counts are asserted before piece 0 is read, since an index past the end throws.
        ASSERT_EQ(cellArt->GetGroundCount(), c.groundImage ? 1 : 0);
        ASSERT_EQ(cellArt->GetWallCount(), c.wallImage ? 1 : 0);
        if (c.groundImage)
        {
            const TilePiece piece = cellArt->GetGroundPiece(0);
            // Image and blitter are compared as pointers: a still piece uses the manager's own
            // picture and its blitter for the identity matrix.
            EXPECT_EQ(piece.image, manager->GetImage(c.groundImage));
            EXPECT_EQ(piece.blitter, manager->GetBlitter(Matrix4::Identity()));
            EXPECT_EQ(cellArt->GetGroundAnimation(0), nullptr);
            EXPECT_FALSE(piece.HasLight());
            EXPECT_FALSE(piece.IsAnimated());
        }
        if (c.wallImage)
        {
            EXPECT_EQ(cellArt->GetWallPiece(0).image, manager->GetImage(c.wallImage));
            EXPECT_EQ(cellArt->GetWallAnimation(0), nullptr);
            EXPECT_FALSE(cellArt->IsWallStair(0));
        }
    }
}

TEST_F(TileArtPiecesTest, VariantsDrawTheirPartOfThePicture)
{
    // At 32 pixels per tile the ground picture holds variants 0 to 7, and at 64 pixels the wall
    // picture also holds 0 to 7, so the variants used below all fit.
    WriteImage("Art/ground.png", 256, 16, Rgba(1, 2, 3, 255));
    WriteImage("Art/wall.png", 512, 64, Rgba(1, 2, 3, 255));
    Entry(1002, "Art/ground.png", 32, 16);
    Entry(3001, "Art/wall.png", 64, 64);
    LoadArt();
    // Variant 3 is listed before variant 0, which shows that pieces keep the order of the map's
    // words and are not sorted by variant.
    map->Set({2, 2, 0}, Level{{{2, 3}, {2, 0}}, {{1, 1}}});
    CellArt* cellArt = Build({2, 2, 0});
    ASSERT_EQ(cellArt->GetGroundCount(), 2);
    // RectI takes left, right, top, bottom. The left edge is variant * width: variant 3 of 32
    // pixels covers 96 to 128, and wall variant 1 of 64 pixels covers 64 to 128.
    EXPECT_EQ(cellArt->GetGroundPiece(0).source, (RectI{96, 128, 0, 16}));
    EXPECT_EQ(cellArt->GetGroundPiece(1).source, (RectI{0, 32, 0, 16}));
    EXPECT_EQ(cellArt->GetWallPiece(0).source, (RectI{64, 128, 0, 64}));
    EXPECT_EQ(cellArt->GetGroundPiece(0).image, cellArt->GetGroundPiece(1).image) << "one picture per file";
}

TEST_F(TileArtPiecesTest, ABrokenTileIsReportedOncePerCodeAndVariantAndLeftOut)
{
    // Two variants of 32 pixels: variant 3 reaches past the right edge.
    WriteImage("Art/narrow.png", 64, 16, Rgba(1, 2, 3, 255));
    Entry(1008, "Art/narrow.png", 32, 16);
    Entry(1006, "Art/absent.png", 32, 16);
    Entry(1009, "Art/narrow.png", 1 << 30, 16);
    LoadArt();
    struct Case
    {
        TilePosition cell;
        TileWord ground;
        const char* errors;
        std::int32_t pieces;
    };
    // The cases depend on their order, because the same TileArt remembers what it has reported.
    // Code 8 variant 3 is reported at 10, 12 and stays silent at 11, 12. Variant 3 would cover 96
    // to 128 of a 64 pixel picture, while variant 1 covers 32 to 64 and just fits. Code 6 is
    // reported again for variant 2, so the memory is kept per variant and not per file.
    const Case cases[] = {
        {{10, 12, 0}, {8, 3}, "File not found loading tile at 10, 12, 0:\n  Using an invalid offset.\n\n", 0},
        {{11, 12, 0}, {8, 3}, "", 0},
        {{10, 12, 0}, {8, 1}, "", 1},
        {{1, 2, 0},
         {6, 0},
         "File not found loading tile at 1, 2, 0:\n  File 'Art/absent.png' was not found.\n\n",
         0},
        {{1, 3, 0}, {6, 0}, "", 0},
        {{1, 3, 0},
         {6, 2},
         "File not found loading tile at 1, 3, 0:\n  File 'Art/absent.png' was not found.\n\n",
         0},
        // Seven widths of 2^30 pixels pass the 32-bit range.
        {{2, 3, 0}, {9, 7}, "File not found loading tile at 2, 3, 0:\n  Using an invalid offset.\n\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ground.tile) + "/" + std::to_string(c.ground.variant));
        map->Set(c.cell, Level{{c.ground}, {}});
        EXPECT_EQ(Build(c.cell)->GetGroundCount(), c.pieces);
        // The image cache reports a missing file in its own words before the tile's line.
        const std::size_t start = errors.find("File not found loading");
        EXPECT_EQ(start == std::string::npos ? std::string() : errors.substr(start), c.errors);
        // The search above drops whatever comes before the tile's line, so a case that expects
        // silence also checks that the whole captured text is empty.
        if (!*c.errors)
        {
            EXPECT_EQ(errors, "");
        }
    }

    // This call does not go through Build, so the test captures the stream itself. The position is
    // used for the report as given, negative coordinates included.
    testing::internal::CaptureStderr();
    EXPECT_EQ(art->LoadTileImage("", {4, -5, 6}, RectI{0, 1, 0, 1}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File not found loading tile at 4, -5, 6:\n  Missing art.\n\n");
}

TEST_F(TileArtPiecesTest, LightWallsCarryTheirVariantsLight)
{
    // At 64 pixels per variant the picture holds ten, so variant 8 (512 to 576) still gives a wall
    // piece, and a case without light differs in its light alone.
    WriteImage("Art/lamp.png", 640, 64, Rgba(1, 2, 3, 255));
    const std::string light = "wall-light";
    // Variant lists count from 1.
    Entry(3010, "Art/lamp.png", 64, 64, light, R"({"dir": 17, "radius": 2, "r": 1, "g": 0.5, "b": 0.25})",
          "1");
    // Behavior attaches its row to the entry added last, so these rows must stay between entries
    // 3010 and 3011.
    Behavior(light, R"({"dir": 19, "radius": 2, "r": 1, "g": 0.5, "b": 0.25})", "2");
    Behavior(light, R"({"dir": 18, "radius": 3, "r": 0.5, "g": 1, "b": 0})", "3");
    Behavior(light, R"({"dir": 2, "radius": 3, "r": 0.5, "g": 1, "b": 0})", "4");
    Behavior(light, R"({"dir": 20, "radius": 0, "r": 1, "g": 1, "b": 1})", "5");
    Behavior(light, R"({"dir": 4, "radius": 1, "r": 0, "g": 0, "b": 1})", "6,7,8");
    // The same picture without a behaviour: the light comes from the entry's rows and not from the
    // file.
    Entry(3011, "Art/lamp.png", 64, 64);
    LoadArt();
    struct Case
    {
        std::int32_t code;
        std::int32_t variant;
        float radius;
        bool cone;
        float angle;
        Vector3f offset;
        float red, green, blue;
    };
    // Map variants count from 0 and the lists from 1, so variant 0 reads list "1" and variant 7
    // reads "6,7,8", while variant 8 would need 9 and gets no light. Directions 18 and 2 differ by
    // 16: both move the light by (1, 0, 0), but 18 has a cone and 2 has none. Variant 4 has a row
    // of radius 0, which counts as no light, so its colour stays 0 although the row says 1.
    const Case cases[] = {
        {10, 0, 2, true, 45, {-1, 0, 0}, 1, 0.5f, 0.25f}, {10, 1, 2, true, -45, {0, -1, 0}, 1, 0.5f, 0.25f},
        {10, 2, 3, true, -135, {1, 0, 0}, 0.5f, 1, 0},    {10, 3, 3, false, 0, {1, 0, 0}, 0.5f, 1, 0},
        {10, 4, 0, false, 0, {0, 0, 0}, 0, 0, 0},         {10, 7, 1, false, 0, {0, 1, 0}, 0, 0, 1},
        {10, 8, 0, false, 0, {0, 0, 0}, 0, 0, 0},         {11, 2, 0, false, 0, {0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.variant));
        map->Set({3, 3, 0}, Level{{}, {{c.code, c.variant}}});
        CellArt* cellArt = Build({3, 3, 0});
        ASSERT_EQ(cellArt->GetWallCount(), 1);
        const TilePiece piece = cellArt->GetWallPiece(0);
        // Exact comparison works here because 0.5, 0.25 and the whole numbers have exact float
        // values.
        EXPECT_EQ(piece.lightRadius, c.radius);
        EXPECT_EQ(piece.lightHasCone, c.cone);
        EXPECT_EQ(piece.coneAngle, c.angle);
        EXPECT_EQ(piece.lightOffset.x, c.offset.x);
        EXPECT_EQ(piece.lightOffset.y, c.offset.y);
        EXPECT_EQ(piece.lightOffset.z, 0.0f);
        EXPECT_EQ(piece.lightRed, c.red);
        EXPECT_EQ(piece.lightGreen, c.green);
        EXPECT_EQ(piece.lightBlue, c.blue);
        // Alpha is 1 even for the pieces without light, so it can't be used to tell whether a
        // piece is lit.
        EXPECT_EQ(piece.lightAlpha, 1.0f);
    }
}

TEST_F(TileArtPiecesTest, APreparedColumnHasOneCellArtPerLevelUpToItsTop)
{
    WriteImage("Art/ground.png", 256, 16, Rgba(1, 2, 3, 255));
    Entry(1002, "Art/ground.png", 32, 16);
    LoadArt();
    map->Set({3, 3, 0}, Level{{{2, 0}}, {}});
    map->Set({4, 4, 0}, Level{{{2, 0}}, {}});
    // Level 1 is left unlisted on purpose. The map calls a level the top one when nothing is
    // listed above it, so the column runs from 0 to 2 and has three cell arts.
    map->Set({4, 4, 2}, Level{{{2, 1}, {2, 2}}, {}});

    art->PrepareCell(space, 4, 4);
    ASSERT_EQ(art->GetCellArts().size(), 3u);
    EXPECT_EQ(art->GetCellArt(0)->GetGroundCount(), 1);
    EXPECT_EQ(art->GetCellArt(1)->GetGroundCount(), 0) << "an empty level below the top";
    EXPECT_EQ(art->GetCellArt(2)->GetGroundCount(), 2);
    EXPECT_EQ(art->GetCellArt(2)->GetGroundPiece(1).source, (RectI{64, 96, 0, 16}));
    // Indexes are checked at both levels, column and cell art, and for negative values as well as
    // for the first index past the end. A list with no walls already refuses index 0.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { art->GetCellArt(3); }, "index: Value out of range.");
    CellArt* top = art->GetCellArt(2);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { top->GetGroundPiece(2); },
                                                 "index: Value out of range.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { top->GetGroundAnimation(-1); },
                                                 "index: Value out of range.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { top->GetWallPiece(0); }, "index: Value out of range.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { top->IsWallStair(0); }, "index: Value out of range.");

    struct Case
    {
        SpriteSpace* space;
        std::int32_t x;
        std::int32_t y;
        std::size_t levels;
    };
    // The map covers 0 to 31 on both axes, so x = 32 and y = -1 are outside and give no cell arts,
    // as does a null space. Cell 5, 5 is inside but has no listed level, and still gets one empty
    // cell art.
    const Case cases[] = {
        {space, 3, 3, 1}, {space, 5, 5, 1}, {space, 32, 3, 0}, {space, 3, -1, 0}, {nullptr, 3, 3, 0},
    };
    for (const Case& c : cases)
    {
        // The same TileArt is prepared again and again, so each call must replace the former
        // column: 32, 3 has to end at 0 after 5, 5 left one.
        art->PrepareCell(c.space, c.x, c.y);
        EXPECT_EQ(art->GetCellArts().size(), c.levels) << c.x << ", " << c.y;
    }
}

TEST_F(TileArtPiecesTest, PC3ArtBecomesAnimatedPiecesWithTheirOwnPlayers)
{
    data.WriteFile("Art/door.pc3", Testing::MakeDoorArchive({1, 2, 3}, {4, 5, 6}));
    Entry(1030, "Art/door.pc3", 64, 48);
    Entry(3030, "Art/door.pc3", 64, 64, "wall-light", R"({"dir": 17, "radius": 2, "r": 1, "g": 1, "b": 1})");
    // This row joins entry 3030, which then has both a light and a stair. The two behaviours must
    // work side by side on one wall.
    Behavior("wall-stair", R"({"b": 0, "t": 96})", "");
    Entry(3031, "Art/door.pc3", 64, 64, "wall-2state-door");
    LoadArt();
    map->Set({6, 7, 1}, Level{{{30, 5}}, {{30, 2}, {31, 3}}});
    CellArt* cellArt = Build({6, 7, 1});
    ASSERT_EQ(cellArt->GetGroundCount(), 1);
    ASSERT_EQ(cellArt->GetWallCount(), 2);

    const TilePiece ground = cellArt->GetGroundPiece(0);
    EXPECT_EQ(ground.image, nullptr);
    EXPECT_EQ(ground.blitter, nullptr);
    // For animated art the variant picks a direction and not a part of a picture. Variant 5 of
    // width 64 would start at 320 in a still picture, but here the source starts at 0 and the
    // player gets direction 5.
    EXPECT_EQ(ground.source, (RectI{0, 64, 0, 48}));
    auto* player = dynamic_cast<TileAnimationPlayer*>(ground.player);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetDirection(), 5);
    EXPECT_EQ(player->GetArchiveManager(), archives);
    EXPECT_EQ(player->GetArchiveName(), "Art/door.pc3") << "plain animated art opens at once";
    auto* renderer = dynamic_cast<TileKeyframeRenderer*>(ground.renderer);
    ASSERT_NE(renderer, nullptr);
    // Renderer and player are a pair: the renderer has to point at the very player that the piece
    // carries.
    EXPECT_EQ(renderer->GetPlayer(), player);
    EXPECT_EQ(renderer->GetView(), view);
    EXPECT_EQ(renderer->GetCell(), (TilePosition{6, 7, 1}));
    EXPECT_EQ(cellArt->GetGroundAnimation(0), nullptr);

    const TilePiece lamp = cellArt->GetWallPiece(0);
    EXPECT_TRUE(lamp.IsAnimated());
    EXPECT_EQ(lamp.lightRadius, 2.0f);
    EXPECT_TRUE(cellArt->IsWallStair(0));
    // Light and stair leave a wall without an animation object; the two-state behaviour of the
    // next wall creates one.
    EXPECT_EQ(cellArt->GetWallAnimation(0), nullptr);

    auto* door = dynamic_cast<TwoStateWall*>(cellArt->GetWallAnimation(1));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(cellArt->IsWallStair(1));
    // The wall object and the piece in the cell art share one player, so a state set through the
    // door reaches what the piece draws.
    EXPECT_EQ(door->GetPiece().player, door->GetPlayer());
    EXPECT_EQ(cellArt->GetWallPiece(1).player, door->GetPlayer());
    EXPECT_EQ(door->GetPlayer()->GetDirection(), 3);
    EXPECT_EQ(door->GetPendingArchive(), "Art/door.pc3");
    EXPECT_EQ(door->GetPlayer()->GetArchiveName(), "") << "a door opens its archive when it has a state";

    // Every preparation makes new players: the rows keep the ones they use.
    EXPECT_NE(Build({6, 7, 1})->GetGroundPiece(0).player, player);
}

TEST_F(TileArtPiecesTest, ATwoStateWallFollowsItsDoorAndShowsShutInAPreview)
{
    data.WriteFile("Art/door.pc3", Testing::MakeDoorArchive({1, 2, 3}, {4, 5, 6}));
    Entry(3031, "Art/door.pc3", 64, 64, "wall-2state-door");
    LoadArt();
    map->Set({5, 5, 0}, Level{{}, {{31, 0}}});
    // The second view uses the same sprites and renderer settings and differs by SetStatic, which
    // is what makes its TileArt build preview walls.
    auto* previewView =
        GC::New<GameControl2DTopDown>(manager->GetDesktop(), sprites, view->GetRendererSettings());
    previewView->SetStatic();
    auto* previewArt = GC::New<TileArt>(previewView, manager, "2D");
    struct Case
    {
        DoorMode mode;
        bool preview;
        // No value means that the door gives no state, so the archive has to stay pending.
        std::optional<std::string> state;
    };
    const Case cases[] = {
        {DoorMode::None, false, std::nullopt}, {DoorMode::Opening, false, "open"},
        {DoorMode::Closing, false, "shut"},    {DoorMode::Standing, false, std::nullopt},
        {DoorMode::None, true, "shut"},        {DoorMode::Opening, true, "shut"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.preview ? " preview" : ""));
        // The position is 0.5 in each case, so the result depends on the mode and the preview
        // alone.
        map->SetDoorState({5, 5, 0}, DoorState{0.5f, c.mode});
        auto* door = dynamic_cast<TwoStateWall*>(
            (c.preview ? previewArt : art)->BuildCellArt(map, {5, 5, 0})->GetWallAnimation(0));
        ASSERT_NE(door, nullptr);
        // The flag starts as true so that the check proves Update writes false, and doesn't merely
        // leave it alone.
        bool changed = true;
        door->Update(changed, 0.1f);
        EXPECT_FALSE(changed);
        if (!c.state)
        {
            EXPECT_EQ(door->GetPendingArchive(), "Art/door.pc3");
            EXPECT_EQ(door->GetPlayer()->GetArchiveName(), "");
            continue;
        }
        // The first state opens the archive and clears the pending name. It is handed over as the
        // starting state, so no change of state is requested.
        EXPECT_EQ(door->GetPendingArchive(), "");
        EXPECT_EQ(door->GetPlayer()->GetArchiveName(), "Art/door.pc3");
        EXPECT_EQ(door->GetPlayer()->GetStateNameField(), *c.state);
        EXPECT_EQ(door->GetPlayer()->GetRequestedStateName(), "");
    }

    // Once opened, the door only asks its player for the other state.
    map->SetDoorState({5, 5, 0}, DoorState{0.0f, DoorMode::Opening});
    auto* door = dynamic_cast<TwoStateWall*>(art->BuildCellArt(map, {5, 5, 0})->GetWallAnimation(0));
    bool changed = true;
    door->Update(changed, 0.1f);
    // The archive is opened in the background and arrives through main thread tasks, so these must
    // run before Advance has any states to play.
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return door->GetPlayer()->GetArchive() != nullptr; }));
    door->GetPlayer()->Advance(0.1f);
    EXPECT_EQ(door->GetPlayer()->GetCurrentStateName(), "open");
    // The same wall object sees the new state, because Update reads the door from the map at each
    // call.
    map->SetDoorState({5, 5, 0}, DoorState{1.0f, DoorMode::Closing});
    door->Update(changed, 0.1f);
    EXPECT_FALSE(changed);
    // Update leaves a request and the running state stays "open". The next Advance carries the
    // change out, after which the state is "shut".
    EXPECT_EQ(door->GetPlayer()->GetStateNameField(), "open");
    EXPECT_EQ(door->GetPlayer()->GetRequestedStateName(), "shut");
    door->GetPlayer()->Advance(0.1f);
    EXPECT_EQ(door->GetPlayer()->GetStateName(), "shut");
    map->SetDoorState({5, 5, 0}, DoorState{0.0f, DoorMode::Standing});
    door->Update(changed, 0.1f);
    EXPECT_EQ(door->GetPlayer()->GetStateName(), "shut") << "a door without a state stays as it is";
}

TEST_F(TileArtPiecesTest, TheKeyframeRendererReadsTheViewsValueAndPlaysEventSoundsAtItsCell)
{
    view->SetView(space, Vector3f{4, 4, 0});
    auto* renderer = GC::New<TileKeyframeRenderer>(view, TilePosition{1, 2, 3});
    // The value is set after the renderer was made, so GetDay must ask the view at the time of the
    // call.
    view->SetViewValue(211);
    EXPECT_EQ(renderer->GetDay(), 211);

    auto* table = GC::New<TransitionTable>();
    table->Append("creak", "Sounds/Door/Creak.wav", "", true, false);
    table->Append("quiet", "", "", false, false);
    GameAudio* audio = GameAudio::Get(manager);
    // The record without a sound goes first, while the list is still empty; after the other one an
    // added source would be harder to tell apart.
    renderer->OnEventEntry(table, 1);
    EXPECT_TRUE(audio->GetSources().empty()) << "a record without a sound plays nothing";
    renderer->OnEventEntry(table, 0);
    // The test writes no Creak.wav. GameAudio lists a source even when its file is missing and
    // drops it at the next Update, so the list must be read before one runs.
    ASSERT_EQ(audio->GetSources().size(), 1u);
    EXPECT_EQ(audio->GetSources()[0]->GetName(), "Sounds/Door/Creak.wav");
    const Vector3f point = audio->GetSources()[0]->GetTarget()->GetTargetPoint();
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(point.z, 3.0f);
}

TEST_F(TileArtPiecesTest, NullViewsAndManagersAreRefused)
{
    ExpectThrowText<NullPointerException>([] { GC::New<TileKeyframeRenderer>(nullptr, TilePosition{}); },
                                          "view: Must not be null.");
    // One argument is null at a time, so the message shows which check refused it.
    ExpectThrowText<NullPointerException>([&] { GC::New<TileArt>(nullptr, manager, "2D"); },
                                          "view: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { GC::New<TileArt>(view, nullptr, "2D"); },
                                          "manager: Must not be null.");
    EXPECT_EQ(art->GetDescription(), "Art Class: 2D");
}

} // namespace
} // namespace Corvanth
