// The draw rows against scripted cell art and a real painter whose draws a render operation
// records: depth keys and piece rectangles, the row range and its resync, the middle-out column
// build, scrolling, the drawing order, hidden cells and visible levels, picking, the drawable
// factory and the sprite entries.

#include "game/view/draw/PlaceholderDrawable.h"
#include "game/view/draw/SpriteDrawable.h"
#include "game/view/support/ScriptedArtView.h"
#include "game/view/support/ViewTestSprites.h"
#include "game/view/support/ViewTestSupport.h"
#include "../../../gui/PainterTestSupport.h"
#include "support/GridTileMap.h"

#include "gui/Painter.h"
#include "world/GameContracts.h"
#include "world/map/CeilingComputer.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"
#include "world/particles/ParticleSystem.h"
#include "world/sprites/AnimatedSprite.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/sprites/Object.h"
#include "world/sprites/Plant.h"
#include "world/sprites/Portal.h"
#include "world/sprites/Projectile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::MakePiece;
using Testing::RecordingOperation;
using Testing::ScriptedArtView;
using Testing::SizedImage;

using Testing::TestCreature;

// A concrete sprite with nothing beyond the animated base, so the factory test can reach the
// general animated case without matching a more specific kind.
class PlainAnimatedSprite final : public AnimatedSprite
{
public:
    std::string_view GetTypeName() const override { return "AnimatedSprite"; }
};

// The same for the base with effects: the factory has to settle on the effect host drawable
// because no narrower class applies.
class PlainEffectSprite final : public AnimatedSpriteWithEffects
{
public:
    std::string_view GetTypeName() const override { return "AnimatedSpriteWithEffects"; }
};

// One piece a scene adds to a cell level: ground of a height, or a wall (a stair or not).
struct ScriptedPiece
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    bool wall = false;
    // Also selects the image: above 32 the piece is cut from the 64 x 64 image, otherwise from the
    // 64 x 32 one. A height of 40 therefore shows 40 rows of the tall image.
    std::int32_t height = 32;
    bool stair = false;
};

class DrawRowListTest : public Testing::ViewTest
{
protected:
    // The pieces made by Script point at this one operation, so its draw log covers the tiles of
    // the whole view. Tests clear the log just before the paint they want to look at.
    DrawRowListTest()
    {
        operation = GC::New<RecordingOperation>();
        groundImage = GC::New<SizedImage>(64, 32);
        tallImage = GC::New<SizedImage>(64, 64);
        painter = GC::New<Painter>(m_gui);
    }

    // The view reads its metrics from the entry written here, so a test that needs other values
    // has to pass them in at creation. The template parameter puts the same scripted art under
    // either projection.
    template <typename Renderer>
    ScriptedArtView<Renderer>* NewScripted(const std::map<std::string, std::int32_t>& metrics = Testing::SampleMetrics())
    {
        return GC::New<ScriptedArtView<Renderer>>(m_desktop, m_sprites, WriteEntry("Scripted", metrics));
    }

    // Level 0 ground of 64 x 32 on every cell of the 16 x 16 map; a scripted piece on a cell
    // level replaces that level's default ground by its pieces.
    template <typename View>
    void Script(View* view, std::vector<ScriptedPiece> pieces = {})
    {
        // The pieces are captured by value because the view calls this function long after Script
        // has returned, whenever it builds or rebuilds a cell. Assigning a new script does not
        // touch cells already built; they change at their next rebuild.
        view->script = [this, pieces](std::int32_t x, std::int32_t y, std::vector<CellArt*>& arts) {
            // The view also asks for cells beyond the map's edge; they get no art, so the rows
            // hold no items there.
            if (x < 0 || y < 0 || x >= 16 || y >= 16)
                return;
            std::map<std::int32_t, CellArtRecords*> levels;
            auto level = [&](std::int32_t z) {
                // The slot is taken by reference, so a new art object is stored in the map and
                // later pieces on the same level are added to it rather than to a fresh one.
                CellArtRecords*& art = levels[z];
                if (!art)
                    art = GC::New<CellArtRecords>();
                return art;
            };
            // Set by a level 0 ground piece alone. A cell scripted with just a wall on level 0, or
            // just an upper level, still receives the default ground below it.
            bool groundGiven = false;
            for (const ScriptedPiece& piece : pieces)
            {
                if (piece.x != x || piece.y != y)
                    continue;
                Image* image = piece.height > 32 ? tallImage : groundImage;
                const TilePiece tile = MakePiece(operation, image, RectI{0, 64, 0, piece.height});
                if (piece.wall)
                    level(piece.z)->AddWall(tile, nullptr, piece.stair);
                else
                    level(piece.z)->AddGround(tile);
                groundGiven |= !piece.wall && piece.z == 0;
            }
            if (!groundGiven)
                level(0)->AddGround(MakePiece(operation, groundImage, RectI{0, 64, 0, 32}));
            // The view takes the position in the list as the level, so gaps must be filled with
            // empty art: a lone piece on level 2 yields entries for 0, 1 and 2. The map cannot be
            // empty here, because level 0 has its ground by now, scripted or default.
            const std::int32_t top = levels.rbegin()->first;
            for (std::int32_t z = 0; z <= top; ++z)
                arts.push_back(level(z));
        };
    }

    // The sprite is initialized with the manager before it moves into the space. The space is read
    // at the time of the call, so a test that replaces it has to do so before placing anything.
    template <typename SpriteKind = TestCreature>
    SpriteKind* Place(const TilePosition& tile)
    {
        auto* sprite = GC::New<SpriteKind>();
        sprite->Initialize(m_sprites);
        sprite->MoveTo(tile, m_space);
        return sprite;
    }

    // Returns the first item of the cell, or null if the list has none. The pointer refers to the
    // item inside the list, so it should be used before anything rebuilds the cell.
    static const TileDrawItem* FindItem(const TileItemList& list, const TilePosition& cell)
    {
        for (const TileDrawItem& item : list.GetItems())
            if (item.cell == cell)
                return &item;
        return nullptr;
    }

    // The keys come in stored order, so comparing them with a Range checks that the rows are
    // sorted and without gaps, not just which ones exist.
    static std::vector<std::int32_t> RowKeys(const GameControl2D* view)
    {
        std::vector<std::int32_t> keys;
        for (const DrawRow& row : view->GetRows().GetRows())
            keys.push_back(row.GetKey());
        return keys;
    }

    // Both ends are included, so Range(8, 27) holds 20 values.
    static std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
    {
        std::vector<std::int32_t> values;
        for (std::int32_t value = first; value <= last; ++value)
            values.push_back(value);
        return values;
    }

    RecordingOperation* operation = nullptr;
    SizedImage* groundImage = nullptr;
    SizedImage* tallImage = nullptr;
    Painter* painter = nullptr;
};

TEST_F(DrawRowListTest, PiecesCarryTheirDepthKeysAndWallsLeanByTheirHeight)
{
    auto* view = NewScripted<GameControl2DIsometric>();
    // The cell gets three pieces: the default ground on level 0, since neither scripted piece lies
    // there, and a ground and a 40 high wall on level 1. That makes the two levels expected below.
    Script(view, {{3, 4, 1}, {3, 4, 1, true, 40}});
    view->SetBounds(RectF{0, 200, 0, 100});
    view->SetView(m_space, Vector3f{3, 4, 0});
    TestCreature* creature = Place(TilePosition{3, 4, 1});

    const DrawCell cell = view->TileToCell(3, 4);
    DrawRow* row = view->GetRows().FindRow(cell.row);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetLevels().size(), 2u);
    const DrawRowLevel& upper = row->GetLevels()[1];
    const TileDrawItem* ground = FindItem(upper.GetGround(), TilePosition{3, 4, 1});
    const TileDrawItem* wall = FindItem(upper.GetWalls(), TilePosition{3, 4, 1});
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(wall, nullptr);
    // 501856 - 500000 is 1856, or 29 x 64, and 29 % 4 is 1, the level. Within one cell level the
    // ground takes the key itself, the wall one more and sprites two more, so they sort in that
    // order.
    EXPECT_EQ(ground->key, 501856);
    EXPECT_EQ(wall->key, 501857);
    EXPECT_EQ(ground->rect.Width(), 64) << "ground does not lean";
    EXPECT_EQ(wall->rect.Width(), 64 + 66) << "1 + 1.625 x 40";
    EXPECT_TRUE(ground->pickable);
    EXPECT_FALSE(wall->pickable) << "not a stair";
    ASSERT_EQ(upper.GetSprites().GetEntries().size(), 1u);
    EXPECT_EQ(upper.GetSprites().GetEntries()[0].key, 501858);
    EXPECT_EQ(upper.GetSprites().GetEntries()[0].drawable->GetSprite(), creature);

    // Screen y grows downwards, so the lower storey has the larger y and the difference is
    // positive.
    const TileDrawItem* below = FindItem(row->GetLevels()[0].GetGround(), TilePosition{3, 4, 0});
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->position.y - ground->position.y, view->GetZOffset()) << "a storey higher on screen";
}

TEST_F(DrawRowListTest, AResyncBuildsExactlyTheRangeFromTheMiddleOfEachRowOutwards)
{
    auto* view = NewScripted<GameControl2DIsometric>();
    Script(view);
    view->SetBounds(RectF{0, 200, 0, 100});
    // Centre (8, 8) projects to (0, 256): the view spans x -100..100, y 206..306. Rows from
    // (206 - 64 + 16 - 16) / 16 = 8 to (64 + 305 + 16) / 16 = 24, then (16 + 32) / 16 = 3 rows
    // further down for the storeys; the blank map adds no level height.
    view->SetView(m_space, Vector3f{8, 8, 0});
    EXPECT_EQ(RowKeys(view), Range(8, 27));
    EXPECT_FALSE(view->IsResyncRequested());
    // Each row's stored columns are compared with a fresh computation for its key, which shows
    // that the rows were built to the full range and not beyond it.
    for (const DrawRow& row : view->GetRows().GetRows())
    {
        std::int32_t first = 0;
        std::int32_t last = 0;
        DrawRow::ComputeColumnRange(*view, row.GetKey(), first, last);
        EXPECT_EQ(row.GetFirstColumn(), first) << row.GetKey();
        EXPECT_EQ(row.GetLastColumn(), last) << row.GetKey();
    }
    // Row 8 holds columns (-100 - 120 + 32) / 64 = -3 to (80 + 99 + 32) / 64 = 3; column c is the
    // map cell (4 + c, 4 - c). Built from the middle, the whole left side first.
    ASSERT_GE(view->prepared.size(), 7u);
    const std::vector<TilePosition> firstRow(view->prepared.begin(), view->prepared.begin() + 7);
    const std::vector<TilePosition> expected{{4, 4, 0}, {3, 5, 0}, {2, 6, 0}, {1, 7, 0},
                                             {5, 3, 0}, {6, 2, 0}, {7, 1, 0}};
    EXPECT_EQ(firstRow, expected);
}

TEST_F(DrawRowListTest, RowsMoveOnlyWhenTheLayoutPassMovesTheView)
{
    auto* view = NewScripted<GameControl2DIsometric>();
    Script(view);
    // Width and height are set instead of the bounds, so that the layout pass is what arranges the
    // view. That pass is the trigger this test is about.
    view->SetWidth(200);
    view->SetHeight(100);
    m_gui->UpdateLayout();
    view->SetView(m_space, Vector3f{8, 8, 0});
    m_gui->UpdateLayout();
    view->Paint(painter);
    EXPECT_EQ(RowKeys(view), Range(8, 27));
    TestCreature* creature = Place(TilePosition{8, 8, 0});
    const DrawCell creatureCell = view->TileToCell(8, 8);
    const SpriteDrawable* drawable =
        view->GetRows().FindRow(creatureCell.row)->GetLevel(0, false)->GetSprites().GetEntries().at(0).drawable;
    // Remembers every cell built so far and then empties the log, so whatever is logged after the
    // scroll can be checked against the cells that should have been kept.
    const std::set<TilePosition> before(view->prepared.begin(), view->prepared.end());
    view->prepared.clear();

    m_gui->UpdateLayout();
    EXPECT_FALSE(view->IsResyncRequested()) << "an unchanged view rectangle runs no resize";

    // A scroll by one tile, as a following controller makes it during the frame's input.
    view->SetView(m_space, Vector3f{9, 8, 0});
    view->GetRows().UpdateRows();
    EXPECT_EQ(RowKeys(view), Range(8, 27)) << "no resync yet: the rows stay as they were";
    EXPECT_TRUE(view->prepared.empty());

    // The frame's layout pass arranges the view again: its client rectangle moved, so it
    // resyncs, and the frame's draw shows the new range.
    m_gui->UpdateLayout();
    EXPECT_TRUE(view->IsResyncRequested());
    view->Paint(painter);
    EXPECT_EQ(RowKeys(view), Range(9, 28)) << "centre (9, 8) projects to (32, 272)";
    ASSERT_FALSE(view->prepared.empty());
    for (const TilePosition& cell : view->prepared)
        EXPECT_EQ(before.count(cell), 0u) << "kept cell rebuilt: " << cell.x << ", " << cell.y;
    // The creature's cell (8, 8) has x + y = 16 and so lies in row 16, inside both ranges. Finding
    // the same drawable pointer there proves that the entry survived the scroll instead of being
    // made anew.
    const SpriteEntryList& sprites = view->GetRows().FindRow(creatureCell.row)->GetLevel(0, false)->GetSprites();
    ASSERT_EQ(sprites.GetEntries().size(), 1u);
    EXPECT_EQ(sprites.GetEntries()[0].drawable, drawable) << "a kept cell keeps its sprite entry";
    EXPECT_EQ(sprites.GetEntries()[0].drawable->GetSprite(), creature);
}

TEST_F(DrawRowListTest, ChangedTilesRebuildOnlyTheirCellsUpTo64Wide)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    std::vector<ScriptedPiece> pieces{{3, 3, 1}};
    Script(view, pieces);
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    ASSERT_NE(FindItem(view->GetRows().FindRow(3)->GetLevels().at(1).GetGround(), TilePosition{3, 3, 1}), nullptr);
    // The first draw over a new map rebuilds every cell for its ceilings.
    view->Paint(painter);
    // Without clearing the log after that first draw, its full rebuild would hide which cells the
    // change below touches.
    view->prepared.clear();

    // (3, 3) loses its upper level.
    Script(view);
    // A tile rectangle is left, top, right, bottom with the last two excluded: x 2 to 4 and y 3 to
    // 4, six cells, rebuilt row by row. The view's bounds differ, being left, right, top, bottom.
    SpaceEventArgs change(TileRectangle{2, 3, 5, 5});
    m_space->OnTileChanged(change);
    view->Paint(painter);
    const std::vector<TilePosition> rebuilt{{2, 3, 0}, {3, 3, 0}, {4, 3, 0}, {2, 4, 0}, {3, 4, 0}, {4, 4, 0}};
    EXPECT_EQ(view->prepared, rebuilt);
    const DrawRow* row = view->GetRows().FindRow(3);
    // Looks through whatever upper levels remain, so the check holds whether the emptied level is
    // still in the row or has been dropped.
    for (const DrawRowLevel& level : row->GetLevels())
    {
        if (level.GetLevel() > 0)
        {
            EXPECT_EQ(FindItem(level.GetGround(), TilePosition{3, 3, 1}), nullptr) << "the lost level left nothing";
        }
    }
    EXPECT_NE(FindItem(row->GetLevels().at(0).GetGround(), TilePosition{3, 3, 0}), nullptr);

    // One cell high but 65 wide, one more than the 64 up to which single cells are rebuilt. The
    // width alone makes the view drop its rows and ask for a full resync.
    SpaceEventArgs wide(TileRectangle{0, 0, 65, 1});
    m_space->OnTileChanged(wide);
    EXPECT_TRUE(view->GetRows().GetRows().empty()) << "65 cells wide: the rows are cleared";
    EXPECT_TRUE(view->IsResyncRequested());
}

TEST_F(DrawRowListTest, AnEmptyRangeClearsTheRowsAndEndsTheResync)
{
    // The preload margins would widen the range on both sides and keep it from becoming empty, so
    // they are set to 0 before the view is created.
    auto metrics = Testing::SampleMetrics();
    metrics["Preload Width"] = 0;
    metrics["Preload Height"] = 0;
    auto* view = NewScripted<GameControl2DTopDown>(metrics);
    Script(view);
    // No height: with the centre at y 16, the first row (16 + 16) / 32 = 1 lies below the last,
    // (16 - 1 + 16) / 32 = 0.
    view->SetBounds(RectF{0, 100, 0, 0});
    view->SetView(m_space, Vector3f{2, 0.5f, 0});
    EXPECT_TRUE(view->GetRows().GetRows().empty());
    // The request must count as served although no row was built; an empty view would otherwise
    // keep resyncing without end.
    EXPECT_FALSE(view->IsResyncRequested());
    view->SetBounds(RectF{0, 100, 0, 50});
    // The resize only asks for the resync. The rows are built by the paint that follows.
    EXPECT_TRUE(view->IsResyncRequested()) << "a resize resyncs again";
    view->Paint(painter);
    EXPECT_FALSE(view->GetRows().GetRows().empty());
}

TEST_F(DrawRowListTest, ARowDrawsEachLevelGroundThenWallsThenSprites)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    Script(view, {{2, 3, 0}, {2, 3, 0, true, 40}, {3, 3, 0}, {3, 3, 0, true, 40}, {2, 3, 1}});
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    TestCreature* living = Place(TilePosition{3, 3, 0});
    TestCreature* dead = Place(TilePosition{2, 3, 0});
    dead->dead = true;
    operation->draws.clear();
    view->Paint(painter);

    // The pieces of cells (2, 3) and (3, 3) in drawing order, by key: a wall's key is its
    // ground's plus one, and level 1 lies 16 pixels higher.
    std::vector<std::int32_t> row3;
    // The draw log covers the whole view, so the pieces are found by their corner. The lefts are
    // 96 and 160. The tops are 96 for ground, 88 for a 40 high wall that stands on the tile's
    // lower edge at 128, and 80 for level 1. Each call carries its depth key as the time.
    for (const RecordingOperation::DrawCall& call : operation->draws)
    {
        const RectF at = Testing::RectOf(call.quad);
        const bool column = at.left == 2 * 64 - 32 || at.left == 3 * 64 - 32;
        const bool row = at.top == 96 || at.top == 96 + 32 - 40 || at.top == 96 - 16;
        if (column && row)
            row3.push_back(static_cast<std::int32_t>(call.time));
    }
    // The order is by level first, then by kind, then by column: both grounds come before either
    // wall, and the upper ground of (2, 3) waits until level 0 is done.
    const std::vector<std::int32_t> expected{
        GameControl2D::DepthKey(2, 3, 0),     GameControl2D::DepthKey(3, 3, 0),
        GameControl2D::DepthKey(2, 3, 0) + 1, GameControl2D::DepthKey(3, 3, 0) + 1,
        GameControl2D::DepthKey(2, 3, 1),
    };
    EXPECT_EQ(row3, expected);
    const SpriteEntryList& sprites = view->GetRows().FindRow(3)->GetLevel(0, false)->GetSprites();
    ASSERT_EQ(sprites.GetEntries().size(), 2u);
    EXPECT_EQ(sprites.GetEntries()[0].drawable->GetSprite(), dead) << "order 0 before order 200";
    EXPECT_EQ(sprites.GetEntries()[1].drawable->GetSprite(), living);
    for (const SpriteEntry& entry : sprites.GetEntries())
        EXPECT_EQ(static_cast<PlaceholderDrawable*>(entry.drawable)->GetDrawCount(), 1);

    // One level only: the others are not drawn, but still picked.
    view->ShowOnlyLevel(1);
    operation->draws.clear();
    view->Paint(painter);
    // Takes the level back out of the key: (501856 - 500000) / 64 % 4 is 1 for a ground at (3, 4,
    // 1). The added 1 of a wall vanishes in the division.
    for (const RecordingOperation::DrawCall& call : operation->draws)
        EXPECT_EQ((static_cast<std::int32_t>(call.time) - 500000) / 64 % 4, 1) << call.time;
    TilePosition cell;
    TilePosition floor;
    SpriteDrawable* drawable = nullptr;
    // The point (256, 116) lies on the level 0 ground of (4, 3), which covers y 96 to 128. It is
    // hit although that level is not being drawn.
    ASSERT_TRUE(view->PickAt(PointI{4 * 64, 3 * 32 + 20}, cell, floor, drawable));
    EXPECT_EQ(cell, (TilePosition{4, 3, 0})) << "level 0 ground of a cell without sprites";
}

TEST_F(DrawRowListTest, CellsUnderTheCeilingAreNeitherDrawnNorPicked)
{
    auto* map = GC::New<Testing::GridTileMap>();
    map->Reset(TileRectangle{0, 0, 16, 16});
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            map->SetLevel(x, y, 0, 2);
    // A roof over (4..6, 4..6) on level 1.
    for (std::int32_t y = 4; y < 7; ++y)
        for (std::int32_t x = 4; x < 7; ++x)
            map->SetLevel(x, y, 1, 2);
    // The space has to be replaced before the view is given it, because the roof is read from this
    // map.
    m_space = GC::New<GridSpace>(map);
    m_space->Initialize(m_sprites);
    auto* view = NewScripted<GameControl2DTopDown>();
    Script(view, {{5, 5, 1}, {5, 6, 1}});
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    bool recomputed = false;
    // The ceiling is computed for a viewer on the ground at (5, 5), beneath the roof. The
    // assertion below makes sure that the cell really counts as hidden before the drawing is
    // judged.
    view->GetCeilingComputer()->Update(TilePosition{5, 5, 0}, map, recomputed);
    ASSERT_TRUE(view->IsCellHidden(5, 5, 1)) << "the viewer stands under the roof";
    operation->draws.clear();
    view->Paint(painter);
    for (const RecordingOperation::DrawCall& call : operation->draws)
        EXPECT_NE(static_cast<std::int32_t>(call.time), GameControl2D::DepthKey(5, 5, 1));
    EXPECT_NE(FindItem(view->GetRows().FindRow(5)->GetLevels().at(1).GetGround(), TilePosition{5, 5, 1}), nullptr)
        << "the hidden pieces stay in the rows";

    // (5, 5, 1) is drawn 16 pixels above its level 0 ground; only that ground is picked there.
    TilePosition cell;
    TilePosition floor;
    SpriteDrawable* drawable = nullptr;
    // The point is (320, 180). The upper ground of (5, 6) covers y 176 to 208 and would be hit
    // later than the level 0 ground of (5, 5), which covers 160 to 192. It has to be passed over
    // because it is hidden too.
    ASSERT_TRUE(view->PickAt(PointI{5 * 64, 5 * 32 + 20}, cell, floor, drawable));
    EXPECT_EQ(cell, (TilePosition{5, 5, 0}));
}

TEST_F(DrawRowListTest, PickingPrefersSpritesOnTheViewsLevelAndReportsTheFloor)
{
    // Top-down: ground (x, y, 0) covers x 64x - 32 .. 64x + 32 and y 32y .. 32y + 32 (a tall
    // piece 32y - 32 ..); a creature at (x, y, z) stands on (64x, 32y - 16z), one tile high.
    struct Case
    {
        const char* name;
        std::vector<ScriptedPiece> pieces;
        std::optional<TilePosition> creature;
        float viewZ;
        PointI point;
        TilePosition cell;
        bool sprite;
        TilePosition floor;
    };
    // Later rows are tested later and normally win. At (128, 64) the tall piece of (2, 3) covers y
    // 64 to 128 and meets the creature of row 2, so the view's level decides. At (128, 70) the
    // ground of (2, 2) is hit first and sets the floor; the stair of (2, 3) then takes the cell
    // but leaves that floor alone.
    const Case cases[] = {
        {"a sprite on the view's level stays against later ground",
         {{2, 3, 0, false, 64}}, TilePosition{2, 2, 0}, 0.0f, {128, 64}, {2, 2, 0}, true, {2, 2, 0}},
        {"a sprite off the view's level gives way to later ground",
         {{2, 3, 0, false, 64}}, TilePosition{2, 2, 0}, 1.0f, {128, 64}, {2, 3, 0}, false, {2, 3, 0}},
        {"a wall never replaces a sprite",
         {{2, 3, 0, true, 64, true}}, TilePosition{2, 2, 0}, 0.0f, {128, 64}, {2, 2, 0}, true, {2, 2, 0}},
        {"a stair hit later keeps the floor of the ground",
         {{2, 3, 0, true, 64, true}}, std::nullopt, 0.0f, {128, 70}, {2, 3, 0}, false, {2, 2, 0}},
        {"ground on the view's level is the floor", {}, std::nullopt, 0.0f, {128, 100}, {2, 3, 0}, false, {2, 3, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* view = NewScripted<GameControl2DTopDown>();
        Script(view, c.pieces);
        view->SetBounds(RectF{0, 640, 0, 480});
        view->SetView(m_space, Vector3f{5, 5, c.viewZ});
        TestCreature* creature = c.creature ? Place(*c.creature) : nullptr;
        TilePosition cell;
        TilePosition floor;
        SpriteDrawable* drawable = nullptr;
        ASSERT_TRUE(view->PickAt(c.point, cell, floor, drawable));
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(floor, c.floor);
        EXPECT_EQ(drawable != nullptr, c.sprite);
        if (drawable)
        {
            EXPECT_EQ(drawable->GetSprite(), creature);
        }
        // The cases share one space and one sprite manager. The creature is moved to the far
        // corner so that it cannot lie under the next case's point, and the view is detached so
        // that it no longer follows the space.
        if (creature)
            creature->MoveTo(TilePosition{15, 15, 0}, m_space);
        view->SetView(nullptr, Vector3f{});
    }
}

TEST_F(DrawRowListTest, TheFactoryMakesTheDrawableOfTheFirstMatchingKind)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    struct Case
    {
        const char* name;
        Sprite* sprite;
        // No value means that the list must refuse the sprite and return null. The order is then
        // not looked at.
        std::optional<DrawableKind> kind;
        std::int32_t order;
        // The drawable made; a placeholder where no drawable applies.
        std::string_view typeName;
    };
    constexpr std::string_view kPlaceholder = "Corvanth.PlaceholderDrawable";
    const Case cases[] = {
        {"creature only the world knows", GC::New<TestCreature>(), DrawableKind::Creature, 200, kPlaceholder},
        {"free-standing effect", GC::New<FreeStandingEffect>(), DrawableKind::FreeStandingEffect, 250,
         "Corvanth.FreeStandingEffectDrawable"},
        {"free-standing light", GC::New<FreeStandingLight>(), DrawableKind::FreeStandingLight, 100,
         "Corvanth.FreeStandingLightDrawable"},
        {"fixed light level", GC::New<FixedLightLevel>(), DrawableKind::FixedLightLevel, 100,
         "Corvanth.FixedLightLevelDrawable"},
        {"object", GC::New<Object>(), DrawableKind::Object, 50, "Corvanth.ObjectDrawable"},
        {"particle system", GC::New<ParticleSystem>(), DrawableKind::ParticleSystem, 100,
         "Corvanth.ParticleSystemDrawable"},
        {"plant", GC::New<Plant>(), DrawableKind::Plant, 100, "Corvanth.PlantDrawable"},
        {"portal", GC::New<Portal>(), DrawableKind::Portal, 25, "Corvanth.PortalDrawable"},
        {"projectile", GC::New<Projectile>(), DrawableKind::Projectile, 100, "Corvanth.ProjectileDrawable"},
        {"animated with effects", GC::New<PlainEffectSprite>(), DrawableKind::AnimatedSpriteWithEffects, 100,
         "Corvanth.EffectHostDrawable"},
        {"animated", GC::New<PlainAnimatedSprite>(), DrawableKind::AnimatedSprite, 100,
         "Corvanth.AnimatedSpriteDrawable"},
        {"anything else", GC::New<Testing::OffsetSprite>(), std::nullopt, 0, {}},
    };
    SpriteEntryList list(view);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All sprites go to the same cell, so their entries share one key, the cell's depth key
        // plus 2, and differ in order alone. The entry is checked right away, before the next Add
        // can move the list's contents.
        SpriteEntry* entry = list.Add(c.sprite, TilePosition{1, 2, 0}, Vector3f{});
        ASSERT_EQ(entry != nullptr, c.kind.has_value());
        if (!entry)
            continue;
        EXPECT_EQ(entry->drawable->GetTypeName(), c.typeName);
        if (auto* placeholder = dynamic_cast<PlaceholderDrawable*>(entry->drawable))
        {
            EXPECT_EQ(placeholder->GetKind(), *c.kind);
        }
        EXPECT_EQ(entry->order, c.order);
        EXPECT_EQ(entry->key, GameControl2D::DepthKey(1, 2, 0) + 2);
    }
    // Drawing hands each entry's key on to its drawable, which the placeholder records.
    list.Draw();
    for (const SpriteEntry& entry : list.GetEntries())
        if (auto* placeholder = dynamic_cast<PlaceholderDrawable*>(entry.drawable))
        {
            EXPECT_EQ(placeholder->GetLastKey(), entry.key);
        }
    list.Clear();

    // A static view refuses even a creature, the kind that received an entry at the start of this
    // test.
    view->SetStatic();
    EXPECT_EQ(list.Add(GC::New<TestCreature>(), TilePosition{1, 2, 0}, Vector3f{}), nullptr)
        << "a map preview draws no sprites";
}

TEST_F(DrawRowListTest, SpriteEntriesKeepTheirPlaceAmongEqualOrders)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    SpriteEntryList list(view);
    auto* first = GC::New<TestCreature>();
    auto* second = GC::New<TestCreature>();
    auto* item = GC::New<Object>();
    auto* third = GC::New<TestCreature>();
    for (Sprite* sprite : std::vector<Sprite*>{first, second, item, third})
        list.Add(sprite, TilePosition{1, 2, 0}, Vector3f{});
    auto order = [&list] {
        std::vector<Sprite*> sprites;
        for (const SpriteEntry& entry : list.GetEntries())
            sprites.push_back(entry.drawable->GetSprite());
        return sprites;
    };
    // Traced: second goes before first, the object with order 50 before both, and third before
    // second, the first entry whose order reaches 200. Among equals the newest therefore comes
    // first.
    EXPECT_EQ(order(), (std::vector<Sprite*>{item, third, second, first}))
        << "each goes before the first entry of an order at least its own";

    // Source and target are the same list and cell, so the entry is not taken out and put back,
    // which would have moved it ahead of third. Its screen position still follows the offset: 1 +
    // 0.5 = 1.5.
    EXPECT_TRUE(list.Move(TilePosition{1, 2, 0}, second, list, TilePosition{1, 2, 0}, Vector3f{0.5f, 0, 0}));
    EXPECT_EQ(order(), (std::vector<Sprite*>{item, third, second, first})) << "same cell, same order: kept";
    EXPECT_EQ(list.Find(second)->drawable->GetScreenPosition(), view->WorldToScreen(1.5f, 2, 0));

    // Death lowers a creature's order from 200 to 0, but the flag alone moves nothing; the list
    // picks up the new order when it draws. The sort must be stable, or third, second and first
    // could change places once all three are at 0.
    third->dead = true;
    list.Draw();
    EXPECT_EQ(order(), (std::vector<Sprite*>{third, item, second, first}))
        << "re-sorted after the draw; the equal orders keep their places";
    first->dead = true;
    second->dead = true;
    list.Draw();
    EXPECT_EQ(order(), (std::vector<Sprite*>{third, second, first, item}));
    list.Remove(first, true);
    EXPECT_EQ(order(), (std::vector<Sprite*>{third, second, item})) << "nothing lingers yet";
    list.Clear();
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

TEST_F(DrawRowListTest, TrackedSpritesFollowTheirCellsThroughTheRows)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    Script(view);
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    // Gives each sprite with its column. A row or level that does not exist counts as empty, so
    // the checks after a move hold even if the level itself has been removed.
    auto entriesAt = [view](std::int32_t row, std::int32_t z) -> std::vector<std::pair<Sprite*, std::int32_t>> {
        std::vector<std::pair<Sprite*, std::int32_t>> found;
        DrawRow* drawRow = view->GetRows().FindRow(row);
        DrawRowLevel* level = drawRow ? drawRow->GetLevel(z, false) : nullptr;
        if (level)
            for (const SpriteEntry& entry : level->GetSprites().GetEntries())
                found.emplace_back(entry.drawable->GetSprite(), entry.column);
        return found;
    };
    TestCreature* creature = Place(TilePosition{3, 3, 0});
    using Entries = std::vector<std::pair<Sprite*, std::int32_t>>;
    EXPECT_EQ(entriesAt(3, 0), (Entries{{creature, 3}}));

    creature->MoveTo(TilePosition{4, 3, 0}, m_space);
    EXPECT_EQ(entriesAt(3, 0), (Entries{{creature, 4}})) << "along its row";
    creature->MoveTo(TilePosition{4, 6, 1}, m_space);
    EXPECT_TRUE(entriesAt(3, 0).empty());
    EXPECT_EQ(entriesAt(6, 1), (Entries{{creature, 4}})) << "into another row and level";
    // The drawable's own cell and position must follow the move as well, not just the list that
    // holds it.
    const SpriteDrawable* drawable = view->GetRows().FindRow(6)->GetLevel(1, false)->GetSprites().GetEntries()[0].drawable;
    EXPECT_EQ(drawable->GetCell(), (TilePosition{4, 6, 1}));
    EXPECT_EQ(drawable->GetScreenPosition(), view->WorldToScreen(4, 6, 1));

    // Far outside the view's columns: it leaves the rows.
    creature->MoveTo(TilePosition{15, 6, 1}, m_space);
    // The view shows 640 pixels around x 5 x 64 = 320, so column 15 at x 960 is well outside. The
    // row stays because of its level 0 ground, and the view must keep tracking the sprite to
    // notice its return.
    EXPECT_TRUE(entriesAt(6, 1).empty());
    EXPECT_EQ(view->GetRows().FindRow(6)->GetLevels().size(), 1u) << "the emptied level is trimmed";
    creature->MoveTo(TilePosition{5, 6, 0}, m_space);
    EXPECT_EQ(entriesAt(6, 0), (Entries{{creature, 5}})) << "and comes back when it returns";
    m_sprites->Remove(creature);
    EXPECT_TRUE(entriesAt(6, 0).empty()) << "removed with its sprite";
}

TEST_F(DrawRowListTest, ATilePlacedInARowWithoutArtIsDrawnOnceItsLastSpriteLeft)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    // No cell has any art, so the rows cover their columns without holding a single tile.
    view->script = [](std::int32_t, std::int32_t, std::vector<CellArt*>&) {};
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    view->Paint(painter);
    // Placing the creature gives the row a level for its sprite, and removing it at once takes
    // that content away again. The row must survive this with its column range, or the later tile
    // change would find nothing to build into.
    m_sprites->Remove(Place(TilePosition{3, 3, 0}));
    view->Paint(painter);

    // The row still spans its columns: the new tile is built in at the next draw.
    Script(view);
    SpaceEventArgs change(TileRectangle{3, 3, 4, 4});
    m_space->OnTileChanged(change);
    operation->draws.clear();
    view->Paint(painter);
    std::vector<std::int32_t> keys;
    for (const RecordingOperation::DrawCall& call : operation->draws)
        keys.push_back(static_cast<std::int32_t>(call.time));
    // The new script offers ground for every cell, yet just one draw is expected: the change names
    // the single cell (3, 3), and its neighbours keep the empty art they were built with.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{GameControl2D::DepthKey(3, 3, 0)}));
}

// Logs where the overlay pass draws it.
class OverlayDrawable final : public SpriteDrawable
{
public:
    OverlayDrawable(Sprite* sprite, GameControl2D* view) : SpriteDrawable(sprite, view) {}
    void DrawOverlay(const PointF& position) override { drawn.push_back(position); }
    std::vector<PointF> drawn;
};

TEST_F(DrawRowListTest, OverlaysAreCountedAndDrawnAtTheirSpritesGround)
{
    auto* view = NewScripted<GameControl2DTopDown>();
    Script(view);
    view->SetBounds(RectF{0, 640, 0, 480});
    view->SetView(m_space, Vector3f{5, 5, 0});
    auto* sprite = Place<Testing::OffsetSprite>(TilePosition{3, 4, 0});
    sprite->SetOffset(Vector3f{0.5f, 0.25f, 0});
    auto* overlay = GC::New<OverlayDrawable>(sprite, view);
    // Its sprite is never initialized with a manager, so the overlay can be registered but has no
    // place in the world to be drawn at.
    auto* unbound = GC::New<OverlayDrawable>(GC::New<Testing::OffsetSprite>(), view);
    overlay->RegisterOverlay();
    overlay->RegisterOverlay();
    unbound->RegisterOverlay();
    view->Paint(painter);
    // One position for two registrations: the count governs how long the overlay stays, not how
    // often it is drawn. The sprite's offset is part of the position, (3, 4) plus (0.5, 0.25).
    EXPECT_EQ(overlay->drawn, (std::vector<PointF>{view->WorldToScreen(3.5f, 4.25f, 0)}));
    EXPECT_TRUE(unbound->drawn.empty()) << "a sprite outside its manager is skipped";

    overlay->UnregisterOverlay();
    EXPECT_TRUE(view->IsOverlayRegistered(overlay)) << "registered twice";
    overlay->UnregisterOverlay();
    EXPECT_FALSE(view->IsOverlayRegistered(overlay));
    // This is the second registration of this overlay, so a plain removal would leave one behind.
    // The forced one drops both.
    unbound->RegisterOverlay();
    view->UnregisterOverlay(unbound, true);
    EXPECT_FALSE(view->IsOverlayRegistered(unbound)) << "a forced removal ignores the count";
    view->Paint(painter);
    EXPECT_EQ(overlay->drawn.size(), 1u);
}

} // namespace
} // namespace Corvanth
