// The map view in a real window: its six programs on Mesa, the bounds and sectors of a grid, the
// camera's isometric cell, the coloured code squares with their group labels on the current and
// other layers, the outline, the selection and cursor markers, and nm1's codes as a frame.

#include "data/storage/StorageObject.h"
#include "game/view/editor/DescribeTileCodes.h"
#include "game/view/editor/MapView.h"
#include "game/view/editor/MapViewPrograms.h"
#include "game/view/frame/IndexPaletteColor.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/ViewFrameTestSupport.h"
#include "gui/controls/Container.h"
#include "support/map/SampleMap.h"
#include "world/map/MapCellLevel.h"
#include "world/map/MapGrid.h"
#include "world/map/TileCode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace Corvanth
{
namespace
{

using Testing::Channel;

TileCodeRef Codes(std::initializer_list<TileCode> codes)
{
    TileCodeArray array;
    for (const TileCode& code : codes)
        array.Insert(code);
    TileCodeRef reference;
    TileCodeTable::Store(reference, array);
    return reference;
}

TileCode House(std::uint8_t number)
{
    TileCode code;
    code.SetHouse(number);
    return code;
}

void Put(MapGrid& grid, std::int32_t x, std::int32_t y, std::int32_t z, const TileCodeRef& codes)
{
    MapCellLevel level;
    level.ground[0] = 2;
    level.codes = codes;
    grid.SetLevel(level, x, y, z);
}

TileCodeRef GetCellCodesOf(const MapGrid& grid, std::int32_t x, std::int32_t y)
{
    const MapCellLevel* level = grid.GetLevel(x, y, 0);
    return level ? level->codes : TileCodeRef();
}

class MapViewDisplayTest : public Testing::ViewFrameTest
{
protected:
    void SetUp() override
    {
        ViewFrameTest::SetUp();
        view = GC::New<MapView>(desktop);
        FillWindow();
    }
    void TearDown() override
    {
        // The programs belong to this test's context.
        MapViewPrograms::Release();
        ViewFrameTest::TearDown();
    }
    void FillWindow()
    {
        view->SetWidth(static_cast<float>(kWidth));
        view->SetHeight(static_cast<float>(kHeight));
    }
    // The frame colour of a square of colour c drawn at factor f over the clear colour.
    static std::uint32_t Over(const float c[3], float f)
    {
        const std::uint32_t clear = kClearColor;
        std::uint32_t out = 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel)
        {
            const float value = std::clamp(c[channel], 0.0f, 1.0f) * f * 255.0f +
                                static_cast<float>(Channel(clear, channel)) * (1.0f - f);
            out |= static_cast<std::uint32_t>(std::lround(value)) << (8 * channel);
        }
        return out;
    }
    // The square colour of a group key.
    static void GroupColor(std::int32_t key, float color[3])
    {
        const ColorF base = IndexPaletteColor(key);
        const std::uint32_t h = static_cast<std::uint32_t>(key) * 0x9E3779B1u;
        color[0] = base.red + static_cast<float>((h >> 4) & 255u) / 255.0f * 0.2f - 0.1f;
        color[1] = base.green + static_cast<float>((h >> 12) & 255u) / 255.0f * 0.2f - 0.1f;
        color[2] = base.blue + static_cast<float>((h >> 20) & 255u) / 255.0f * 0.2f - 0.1f;
    }
    static void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const char* what)
    {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(Channel(actual, channel), Channel(expected, channel), tolerance)
                << what << " " << channel;
    }
    std::uint32_t AtPoint(const PointF& point) const
    {
        return At(static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y));
    }

    MapView* view = nullptr;
};

TEST_F(MapViewDisplayTest, TheSixProgramsCompileAndLink)
{
    ASSERT_TRUE(MapViewPrograms::Exists());
    for (MapViewProgram* program :
         {&MapViewPrograms::TintedTexture(), &MapViewPrograms::SolidColor(), &MapViewPrograms::VertexColor(),
          &MapViewPrograms::ColorMatrix(), &MapViewPrograms::LitTexture(), &MapViewPrograms::Shadow()})
    {
        ASSERT_TRUE(program->program);
        EXPECT_NE(program->program->GetProgram(), 0u);
    }
    EXPECT_GE(MapViewPrograms::SolidColor().color, 0);
    EXPECT_GE(MapViewPrograms::VertexColor().vertexColor, 0);
    EXPECT_GE(MapViewPrograms::VertexColor().blendColor, 0);
    // A second view shares them.
    RefPtr<ShaderProgram> solid = MapViewPrograms::SolidColor().program;
    GC::New<MapView>(desktop);
    EXPECT_EQ(MapViewPrograms::SolidColor().program, solid);
    EXPECT_EQ(view->GetTypeName(), "MapView");
    EXPECT_TRUE(view->HasFlag(Element::Unpickable));
}

TEST_F(MapViewDisplayTest, ZoomOrientationBoundsAndSectors)
{
    const std::pair<float, float> zooms[] = {{0.0f, 0.01f}, {-3.0f, 0.01f}, {0.5f, 0.5f}, {1000.0f, 100.0f}};
    for (const auto& [given, kept] : zooms)
    {
        view->SetZoom(given);
        EXPECT_FLOAT_EQ(view->GetZoom(), kept) << given;
    }
    const Quaternion& q = view->GetOrientation();
    EXPECT_NEAR(q.w, 0.8923991f, 1e-6f);
    EXPECT_NEAR(q.x, 0.0990458f, 1e-6f);
    EXPECT_NEAR(q.y, -0.2391176f, 1e-6f);
    EXPECT_NEAR(q.z, 0.3696438f, 1e-6f);

    MapGrid grid;
    grid.Reset(0, 0, 20, 13);
    Put(grid, 19, 12, 0, Codes({House(1)}));
    view->SetGrid(&grid);
    EXPECT_EQ(view->GetBounds(), (MapViewBounds{0, 0, 24, 16}));
    EXPECT_EQ(view->GetSectorColumns(), 3);
    EXPECT_EQ(view->GetSectorRows(), 2);
    EXPECT_NE(view->GetSector(16, 8), nullptr);
    EXPECT_EQ(view->GetSector(24, 0), nullptr);
    // The widened edge's cells lie outside the grid and count as empty.
    EXPECT_EQ(view->GetLayerCount(22, 14), 0);
    EXPECT_FALSE(view->GetCellCodes(22, 14, 0));
    EXPECT_EQ(view->GetLayerCount(19, 12), 1);
    EXPECT_TRUE(view->HasCurrentLayer(19, 12));
    view->SetCurrentLayer(1);
    EXPECT_FALSE(view->HasCurrentLayer(19, 12));
    view->SetCurrentLayer(0);

    // A paint fills the sector's cache; any cell of the block invalidates it.
    view->SetShowTileCodes(true);
    view->SetTarget(Vector3f{19.5f, 12.5f, 0.0f});
    PaintFrame();
    MapViewSector* sector = view->GetSector(16, 8);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->layerCount, 1);
    view->InvalidateSector(30, 30);
    EXPECT_EQ(sector->layerCount, 1);
    view->InvalidateSector(21, 13);
    EXPECT_EQ(sector->layerCount, -1);
    view->ClearBounds();
    EXPECT_EQ(view->GetSectorColumns(), 0);
    EXPECT_EQ(view->GetSector(0, 0), nullptr);
}

// The projection's scale, 96 k / sqrt 6 pixels per unit, makes the cell a 64 x 32 diamond at
// zoom 1 (the game's own tile) and 128 x 64 at zoom 2.
TEST_F(MapViewDisplayTest, ACellIsA128By64DiamondAndALayerRises192PixelsAtZoom2)
{
    view->SetTarget(Vector3f{10.0f, 10.0f, 0.0f});
    PaintFrame();
    EXPECT_NEAR(std::fabs(view->ProjectToScreen(11, 10, 0, 1).x - view->ProjectToScreen(10, 11, 0, 1).x),
                64.0f, 0.05f);
    view->SetZoom(2.0f);
    PaintFrame();
    const PointF a = view->ProjectToScreen(10, 10, 0, 1);
    const PointF b = view->ProjectToScreen(11, 10, 0, 1);
    const PointF c = view->ProjectToScreen(11, 11, 0, 1);
    const PointF d = view->ProjectToScreen(10, 11, 0, 1);
    const PointF up = view->ProjectToScreen(10, 10, 1, 1);
    // The target at the view's centre.
    EXPECT_NEAR(a.x, kWidth / 2.0f, 0.01f);
    EXPECT_NEAR(a.y, kHeight / 2.0f, 0.01f);
    EXPECT_NEAR(std::fabs(b.x - d.x), 128.0f, 0.05f);
    EXPECT_NEAR(std::fabs(c.y - a.y), 64.0f, 0.05f);
    EXPECT_NEAR(a.y - up.y, 192.0f, 0.05f);
    EXPECT_NEAR(a.x, c.x, 0.05f);
}

TEST_F(MapViewDisplayTest, GroupsLayersLabelsAndMarkers)
{
    MapGrid grid;
    grid.Reset(0, 0, 16, 16);
    const TileCodeRef shared = Codes({House(5)});
    TileCode bank;
    bank.SetBank();
    TileCode wall;
    wall.SetWallModifier(1);
    const TileCodeRef three = Codes({bank, House(9), wall});
    Put(grid, 4, 4, 0, shared);
    Put(grid, 6, 4, 0, shared);
    Put(grid, 5, 9, 0, three);
    const TileCodeRef upper = Codes({House(2)});
    Put(grid, 9, 5, 1, upper);
    const TileCodeRef returns = Codes({TileCode(std::string_view("sA\rB", 4))});
    Put(grid, 14, 2, 0, returns);
    view->Focus(&grid, Vector3f{6.0f, 6.0f, 0.0f}, 0);
    view->SetShowTileCodes(true);
    std::vector<MapViewCell> selection;
    view->SetSelection(selection, MapViewCell{12, 12, 0});
    PaintFrame();
    SaveFrame("mapview-groups");

    // Two cells of one list: one colour, one label at their mean.
    const std::int32_t key = view->FindGroupKey(shared);
    ASSERT_GE(key, 0);
    EXPECT_NE(view->FindGroupKey(three), key);
    float color[3];
    GroupColor(key, color);
    const PointF below{0.0f, 11.0f};
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{6, 4}})
    {
        const PointF centre = view->ProjectToScreen(x + 0.5f, y + 0.5f, 0, 1);
        ExpectNear(AtPoint(PointF{centre.x + below.x, centre.y + below.y}), Over(color, 0.25f), 2, "shared");
    }
    std::vector<std::u16string> texts;
    for (const MapViewLabel& label : view->GetLastLabels())
        texts.push_back(label.text);
    ASSERT_EQ(std::count(texts.begin(), texts.end(), u"House: 5"), 1);
    for (const MapViewLabel& label : view->GetLastLabels())
    {
        if (label.text == u"House: 5")
        {
            const PointF mean = view->ProjectToScreen(5.5f, 4.5f, 0, 1);
            EXPECT_NEAR(label.position.x, mean.x, 0.01f);
            EXPECT_NEAR(label.position.y, mean.y, 0.01f);
            EXPECT_TRUE(label.onCurrentLayer);
        }
        else if (label.text == u"House: 2")
        {
            EXPECT_FALSE(label.onCurrentLayer);
        }
    }
    const std::u16string threeLines = DescribeTileCodes(three);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), threeLines), 1);
    EXPECT_EQ(std::count(threeLines.begin(), threeLines.end(), u'\n'), 2);
    // The label is drawn: glyph pixels at the group's centre, not the square's colour.
    const PointF labelCentre = view->ProjectToScreen(5.5f, 4.5f, 0, 1);
    int glyphs = 0;
    for (int dx = -20; dx <= 20; ++dx)
        glyphs += AtPoint(PointF{labelCentre.x + dx, labelCentre.y}) != Over(color, 0.25f) ? 1 : 0;
    EXPECT_GT(glyphs, 3);

    // A carriage return is kept out of the laid-out label.
    const std::u16string withReturn = DescribeTileCodes(returns);
    ASSERT_NE(withReturn.find(u'\r'), std::u16string::npos);
    ASSERT_NE(view->FindLabelArea(withReturn), nullptr);
    EXPECT_EQ(view->FindLabelArea(withReturn)->GetText().find(u'\r'), std::u16string::npos);
    // Another layer's label at an eighth (white glyphs add 32 over the square), the current
    // layer's at full strength.
    const auto brightest = [&](const PointF& centre)
    {
        int most = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -20; dx <= 20; ++dx)
                most = std::max(most, Channel(AtPoint(PointF{centre.x + dx, centre.y + dy}), 1));
        return most;
    };
    const int other = brightest(view->ProjectToScreen(9.5f, 5.5f, 1, 1));
    EXPECT_GT(other, 20);
    EXPECT_LT(other, 64);
    EXPECT_GT(brightest(labelCentre), 200);

    // Another layer's square at 0.0625.
    float upperColor[3];
    GroupColor(view->FindGroupKey(upper), upperColor);
    const PointF upperCentre = view->ProjectToScreen(9.5f, 5.5f, 1, 1);
    ExpectNear(AtPoint(PointF{upperCentre.x, upperCentre.y + 11.0f}), Over(upperColor, 0.0625f), 2, "upper");

    // An empty selection draws only the white cursor: the middle of its edge from (12, 12) to (13, 12).
    const PointF edge = view->ProjectToScreen(12.5f, 12.0f, 0, 1);
    bool white = false;
    for (int dy = -1; dy <= 1; ++dy)
        white = white || (AtPoint(PointF{edge.x, edge.y + dy}) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    // A selection cell on the cursor stays white; another one is green.
    selection = {MapViewCell{12, 12, 0}, MapViewCell{2, 12, 0}};
    view->SetSelection(selection, MapViewCell{12, 12, 0});
    EXPECT_TRUE(selection.empty());
    PaintFrame();
    white = false;
    for (int dy = -1; dy <= 1; ++dy)
        white = white || (AtPoint(PointF{edge.x, edge.y + dy}) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    const PointF greenEdge = view->ProjectToScreen(2.5f, 12.0f, 0, 1);
    bool green = false;
    for (int dy = -1; dy <= 1; ++dy)
        green = green || (AtPoint(PointF{greenEdge.x, greenEdge.y + dy}) & 0xFFFFFFu) == 0x00FF00u;
    EXPECT_TRUE(green);

    // A change the editor does not report keeps the old squares; after InvalidateSector it shows.
    Put(grid, 4, 4, 0, TileCodeRef());
    PaintFrame();
    const PointF first = view->ProjectToScreen(4.5f, 4.5f, 0, 1);
    ExpectNear(AtPoint(PointF{first.x, first.y + 11.0f}), Over(color, 0.25f), 2, "kept");
    view->InvalidateSector(4, 4);
    PaintFrame();
    EXPECT_EQ(AtPoint(PointF{first.x, first.y + 11.0f}), kClearColor);
}

TEST_F(MapViewDisplayTest, CodeListsOfAGridThatIsGoneAreReleased)
{
    // Every list alive is listed in the table.
    auto liveLists = []
    {
        std::size_t count = 0;
        for (int bucket = 0; bucket < TileCodeTable::kBucketCount; ++bucket)
            count += TileCodeTable::GetBucketSize(bucket);
        return count;
    };
    // A grid of 100 lists of their own, one a cell, all shown once.
    auto fill = [](MapGrid& grid, bool banks)
    {
        grid.Reset(0, 0, 16, 16);
        TileCode bank;
        bank.SetBank();
        for (int house = 0; house < 100; ++house)
        {
            const TileCode code = House(static_cast<std::uint8_t>(house + 1));
            Put(grid, house % 10, house / 10, 0, banks ? Codes({bank, code}) : Codes({code}));
        }
    };
    auto first = std::make_unique<MapGrid>();
    fill(*first, false);
    view->Focus(first.get(), Vector3f{6.0f, 6.0f, 0.0f}, 0);
    view->SetShowTileCodes(true);
    PaintFrame();
    ASSERT_GE(view->FindGroupKey(GetCellCodesOf(*first, 3, 3)), 0);
    const std::size_t shownFirst = liveLists();

    // The editor opens another map: the first one's lists go once nothing else holds them.
    view->ClearGrid();
    first.reset();
    MapGrid second;
    fill(second, true);
    const TileCodeRef shown = GetCellCodesOf(second, 3, 3);
    view->Focus(&second, Vector3f{6.0f, 6.0f, 0.0f}, 0);
    PaintFrame();
    EXPECT_LT(liveLists(), shownFirst + 50);
    // A list still in the grid keeps its key, and so its colour.
    const std::int32_t key = view->FindGroupKey(shown);
    ASSERT_GE(key, 0);
    view->InvalidateSector(3, 3);
    PaintFrame();
    EXPECT_EQ(view->FindGroupKey(shown), key);
}

TEST_F(MapViewDisplayTest, MarkersAreEightOrTwentyTwoPoints)
{
    EXPECT_EQ(MapView::SquareMarker().size(), 8u);
    const std::vector<Vector3f>& box = MapView::BoxMarker();
    ASSERT_EQ(box.size(), 22u);
    // No upright edge at corner (0, 0).
    for (std::size_t i = 16; i < box.size(); i += 2)
        EXPECT_FALSE(box[i].x == 0.0f && box[i].y == 0.0f);
}

TEST_F(MapViewDisplayTest, TheSampleMapsCodesWithTheOutline)
{
    ASSERT_TRUE(hasMap) << "the build makes data/Maps/nm1.map";
    using P = Testing::SampleMapPlaces;
    view->Focus(map->GetGrid(), Vector3f{204.0f, 50.0f, 0.0f}, 0);
    view->SetShowTileCodes(true);
    view->SetShowLayerOutline(true);
    PaintFrame();
    SaveFrame("view-6-mapview");
    int checked = 0;
    for (std::int32_t n = 0; view->GetCellCodes(P::kCodeX + n, P::kCodeY, 0); ++n)
    {
        const std::int32_t x = P::kCodeX + n;
        const TileCodeRef codes = view->GetCellCodes(x, P::kCodeY, 0);
        ++checked;
        float color[3];
        GroupColor(view->FindGroupKey(codes), color);
        const PointF centre = view->ProjectToScreen(x + 0.5f, P::kCodeY + 0.5f, 0, 1);
        if (centre.x < 0 || centre.x >= kWidth || centre.y + 11 >= kHeight)
            continue;
        // The wide labels of the neighbouring codes reach some of these points with the faint
        // edges of their glyphs.
        ExpectNear(AtPoint(PointF{centre.x, centre.y + 11.0f}), Over(color, 0.25f), 6, "code");
        bool labelled = false;
        for (const MapViewLabel& label : view->GetLastLabels())
            labelled = labelled || label.text == DescribeTileCodes(codes);
        EXPECT_TRUE(labelled) << n;
    }
    EXPECT_GE(checked, 8);
}

} // namespace
} // namespace Corvanth
