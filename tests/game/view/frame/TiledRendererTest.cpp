// The two tile renderers over a renderer entry: their projections, draw cells, keyboard
// directions, listener orientation, preload margins, sprite filing and the metric checks.

#include "game/view/support/ViewTestSupport.h"
#include "core/Vector3f.h"

#include "core/Exceptions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// Builds isometric and top-down views over entries of tile metrics and compares their geometry
// with values worked out by hand. The tests go from the projection and its inverse to draw cells,
// directions, margins and the refusal of bad metrics, and end with the tile a displaced sprite is
// filed under. Views come from NewView at the sample metrics, or from WriteEntry when a test
// changes a metric first. A second fixture repeats the projection at a scale of 1.5.
class TiledRendererTest : public Testing::ViewTest
{
};

TEST_F(TiledRendererTest, ProjectionsAtTheSampleMetrics)
{
    GameControl2D* iso = NewView<GameControl2DIsometric>();
    GameControl2D* top = NewView<GameControl2DTopDown>();
    struct Case
    {
        GameControl2D* view;
        float x, y, z;
        PointF screen;
    };
    // With 64 by 32 tiles and a z step of 16, isometric x is (x - y) * 32 and y is (x + y) * 16 -
    // z * 16, so (3, 1, 1) gives (64, 64 - 16). Top-down is x * 64 and y * 32 - z * 16, and
    // fractions of a tile are kept.
    const Case cases[] = {
        {iso, 3, 1, 0, {64, 64}}, {iso, 3, 1, 1, {64, 48}},  {iso, 0, 0, 0, {0, 0}},
        {iso, 1, 3, 0, {-64, 64}}, {top, 3, 1, 0, {192, 32}}, {top, 3, 1, 1, {192, 16}},
        {top, 0.5f, 0.25f, 0, {32, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.view->WorldToScreen(c.x, c.y, c.z), c.screen)
            << (c.view == iso ? "iso " : "top ") << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(iso->ScreenToWorld(PointF{64, 64}), (PointF{3, 1}));
    EXPECT_EQ(top->ScreenToWorld(PointF{192, 32}), (PointF{3, 1}));
    EXPECT_EQ(iso->GetRowHeight(), 16);
    EXPECT_EQ(top->GetRowHeight(), 32);
    EXPECT_EQ(iso->GetRowOffset(3), 32);
    EXPECT_EQ(iso->GetRowOffset(-1), 32) << "negative odd rows are shifted too";
    EXPECT_EQ(iso->GetRowOffset(2), 0);
    EXPECT_EQ(top->GetRowOffset(3), 0);
}

TEST_F(TiledRendererTest, DrawCellsRoundTrip)
{
    GameControl2D* iso = NewView<GameControl2DIsometric>();
    GameControl2D* top = NewView<GameControl2DTopDown>();
    EXPECT_EQ(iso->TileToCell(2, 1), (DrawCell{3, 0}));
    EXPECT_EQ(iso->CellToTile(3, 0), (PointI{2, 1}));
    // The row is x + y and the column is (x - y) / 2 rounded down. Rounding toward zero would put
    // both (-1, 0) and (0, -1) into row -1, column 0, and CellToTile could not tell them apart.
    EXPECT_EQ(iso->TileToCell(-1, 0), (DrawCell{-1, -1}));
    EXPECT_EQ(top->TileToCell(2, 1), (DrawCell{1, 2}));
    for (GameControl2D* view : {iso, top})
        for (int x = -5; x <= 5; ++x)
            for (int y = -5; y <= 5; ++y)
            {
                const DrawCell cell = view->TileToCell(x, y);
                ASSERT_EQ(view->CellToTile(cell.row, cell.column), (PointI{x, y})) << x << "," << y;
            }
}

TEST_F(TiledRendererTest, OddTileWidthHalvesDownEverywhere)
{
    auto metrics = Testing::SampleMetrics();
    metrics["Tile Width"] = 63;
    auto* iso = GC::New<GameControl2DIsometric>(m_desktop, nullptr, WriteEntry("Odd", metrics));
    EXPECT_EQ(iso->GetRowOffset(1), 31);
    // 63 / 2 is 31 in integers, and the projection has to use the same half as the row offset: (3
    // - 1) * 31 = 62. A half of 31.5 would give 63.
    EXPECT_EQ(iso->WorldToScreen(3, 1, 0), (PointF{62, 64}));
    EXPECT_EQ(iso->ScreenToWorld(PointF{62, 64}), (PointF{3, 1}));
    EXPECT_EQ(iso->GetTileWidth(), 63);
}

TEST_F(TiledRendererTest, DirectionsAndListenerOrientation)
{
    GameControl2D* iso = NewView<GameControl2DIsometric>();
    GameControl2D* top = NewView<GameControl2DTopDown>();
    using Step = std::pair<std::int32_t, std::int32_t>;
    // The expected world step is the sign of (sx + sy, sy - sx): screen (1, 0) gives (1, -1),
    // while (1, 1) gives 2 and 0, hence (1, 0). No direction stays no direction.
    const std::pair<Step, Step> isoSteps[] = {
        {{1, 0}, {1, -1}}, {{1, 1}, {1, 0}}, {{0, -1}, {-1, -1}}, {{-1, 1}, {0, 1}}, {{0, 0}, {0, 0}}};
    for (const auto& [screen, world] : isoSteps)
        EXPECT_EQ(iso->TransformDirection(screen.first, screen.second), world)
            << screen.first << "," << screen.second;
    EXPECT_EQ(top->TransformDirection(1, -1), (Step{1, -1}));
    const Quaternion isoTurn = iso->GetOrientation();
    // The cosine here and the sine in y are those of 22.5 degrees, which as a quaternion is a turn
    // of 45 degrees about the y axis.
    EXPECT_FLOAT_EQ(isoTurn.w, 0.9238795f);
    EXPECT_EQ(isoTurn.x, 0.0f);
    EXPECT_FLOAT_EQ(isoTurn.y, 0.3826835f);
    EXPECT_EQ(isoTurn.z, 0.0f);
    const Quaternion topTurn = top->GetOrientation();
    EXPECT_EQ((std::array<float, 4>{topTurn.w, topTurn.x, topTurn.y, topTurn.z}),
              (std::array<float, 4>{1, 0, 0, 0}));
}

TEST_F(TiledRendererTest, MetricsAndPreloadMargins)
{
    GameControl2D* iso = NewView<GameControl2DIsometric>();
    EXPECT_EQ(iso->GetTileHeight(), 32);
    EXPECT_EQ(iso->GetZOffset(), 16);
    EXPECT_EQ(iso->GetPreloadTop(), 64);
    EXPECT_EQ(iso->GetPreloadBottom(), 64);
    EXPECT_EQ(iso->GetPreloadLeft(), 64 + 56) << "the lean 104 - 48 beats the overhang";
    EXPECT_EQ(iso->GetPreloadRight(), 64 + 16) << "overhang (96 - 64) / 2";
    EXPECT_EQ(iso->GetArtClass(), "2D");

    auto metrics = Testing::SampleMetrics();
    metrics["Max On Tile Height"] = 0;
    metrics["Max On Tile Width"] = 63;
    auto* narrow = GC::New<GameControl2DTopDown>(m_desktop, nullptr, WriteEntry("Narrow", metrics));
    EXPECT_EQ(narrow->GetPreloadRight(), 64) << "(63 - 64) / 2 truncates to 0";
    EXPECT_EQ(narrow->GetPreloadLeft(), 64) << "a negative lean counts as 0";
}

TEST_F(TiledRendererTest, TileMetricsBelowTwoAreRefusedBeforeAttaching)
{
    struct Case
    {
        const char* key;
        std::int32_t value;
    };
    // 1 is the edge case: its integer half is 0, which would leave the isometric projection no
    // step to multiply or divide by.
    const Case cases[] = {{"Tile Width", 1}, {"Tile Height", 0}, {"Tile Width", -64}};
    for (const Case& c : cases)
    {
        auto metrics = Testing::SampleMetrics();
        metrics[c.key] = c.value;
        StorageObject* entry = WriteEntry("Bad", metrics);
        // Counted before construction, so a view that attached itself ahead of the check would
        // show as one child too many.
        const std::size_t children = m_desktop->GetChildCount();
        ExpectThrowText<RuntimeException>([&] { GC::New<GameControl2DIsometric>(m_desktop, nullptr, entry); },
                                          "Invalid tile metrics in Gui/Renderers/Bad.xml.");
        EXPECT_EQ(m_desktop->GetChildCount(), children) << c.key << " " << c.value;
        // The next turn writes the entry "Bad" again with other metrics, so it starts from a
        // storage that has not read the earlier one.
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
    }
    StorageObject* empty = WriteEntry("Empty", {});
    ExpectThrowText<RuntimeException>([&] { GC::New<GameControl2DTopDown>(m_desktop, nullptr, empty); },
                                      "Invalid tile metrics in Gui/Renderers/Empty.xml.");
    // The entry is still the invalid one, so getting the null error shows that the parent is
    // checked before the metrics.
    ExpectThrowText<NullPointerException>([&] { GC::New<GameControl2DTopDown>(nullptr, nullptr, empty); },
                                          "##variable: Must not be null.");
}

TEST_F(TiledRendererTest, SpritesAreFiledUnderTheTileTheyMovedInto)
{
    GameControl2D* iso = NewView<GameControl2DIsometric>(m_sprites);
    GameControl2D* top = NewView<GameControl2DTopDown>(m_sprites);
    struct Case
    {
        GameControl2D* view;
        Vector3f offset;
        TilePosition tile;
        Vector3f filed;
    };
    // Sprites start on (5, 5). The isometric view goes to the next whole tile away from zero on
    // each axis: 0.3 files under 6 with 0.3 - 1 left, -0.6 under 4 with 0.4 left, so tile plus
    // offset still names the same point. 0.0009 is too small to move. In the top-down cases only
    // the positive y moves: 1.5 goes to 7, while x 0.5 and y -0.5 stay. An infinite offset is left
    // as it is.
    const Case cases[] = {
        {iso, {0.3f, 0.4f, 0}, {6, 6, 0}, {0.3f - 1, 0.4f - 1, 0}},
        {iso, {0.5f, -0.6f, 0}, {6, 4, 0}, {0.5f - 1, -0.6f + 1, 0}},
        {iso, {0, 0, 0}, {5, 5, 0}, {0, 0, 0}},
        {iso, {0.0009f, 0.0009f, 0}, {5, 5, 0}, {0.0009f, 0.0009f, 0}},
        {top, {0.5f, 1.5f, 0}, {5, 7, 0}, {0.5f, 1.5f - 2, 0}},
        {top, {0.5f, -0.5f, 0}, {5, 5, 0}, {0.5f, -0.5f, 0}},
        {iso, {INFINITY, 0, 0}, {5, 5, 0}, {INFINITY, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto* sprite = GC::New<Testing::OffsetSprite>(c.offset);
        sprite->Initialize(m_sprites);
        sprite->MoveTo({5, 5, 0}, m_space);
        c.view->SetView(m_space, Vector3f{5, 5, 0});
        SpritePlacement placement;
        ASSERT_TRUE(c.view->FindPlacement(sprite, placement));
        EXPECT_EQ(placement.tile, c.tile) << c.offset.x << "," << c.offset.y;
        EXPECT_FLOAT_EQ(placement.offset.x, c.filed.x);
        EXPECT_FLOAT_EQ(placement.offset.y, c.filed.y);
        m_sprites->Remove(sprite);
    }
}

class ScaledRendererTest : public Testing::ViewTest
{
protected:
    ScaledRendererTest() : ViewTest(1.5f) {}
};

// One axis rounds up and the other down, which tells rounding to the nearest pixel apart from
// flooring or ceiling both.
TEST_F(ScaledRendererTest, ProjectionsSnapToDevicePixels)
{
    GameControl2D* top = NewView<GameControl2DTopDown>();
    // 64 * 0.3 = 19.2 logical = 28.8 device pixels: 29 device pixels = 19.333 logical.
    const PointF snapped = top->WorldToScreen(0.3f, 0.3f, 0);
    EXPECT_FLOAT_EQ(snapped.x, 29.0f / 1.5f);
    EXPECT_FLOAT_EQ(snapped.y, 14.0f / 1.5f) << "9.6 logical = 14.4 device pixels";
    EXPECT_FLOAT_EQ(top->ScreenToWorld(PointF{19.2f, 9.6f}).x, 0.3f) << "screen to world does not snap";
}

} // namespace
} // namespace Corvanth
