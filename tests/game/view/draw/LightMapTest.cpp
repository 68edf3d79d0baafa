// The light map's cells without a window: the grid over the rectangle, the ambient fill, the
// falloff of point and directional lights, and the bytes the cells become.

#include "game/view/draw/LightMap.h"

#include "../../../core/CollectTestSupport.h"
#include "core/GC.h"
#include "world/particles/FreeStandingLight.h"

#include <cmath>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace Corvanth
{
namespace
{

class LightMapTest : public Testing::CollectingTest
{
protected:
    LightMap* NewMap(float ambient, const RectF& rectangle = {0.0f, 640.0f, 0.0f, 480.0f})
    {
        LightMap* map = GC::New<LightMap>(false);
        map->SetAmbientLight(ambient);
        map->TakePendingAmbient();
        EXPECT_TRUE(map->Begin(rectangle));
        return map;
    }
    // The centre of cell (column, row) relative to the grid's rectangle.
    static PointF CellPoint(const LightMap& map, std::int32_t column, std::int32_t row)
    {
        return {static_cast<float>(column) * map.GetPixelsPerCell().x,
                static_cast<float>(row) * map.GetPixelsPerCell().y};
    }
    static LightEntry White(float radius)
    {
        LightEntry light;
        light.color = {1.0f, 1.0f, 1.0f, 1.0f};
        light.radius = radius;
        return light;
    }
};

TEST_F(LightMapTest, TheGridSpansTheRectangleAndTheTextureReachesHalfACellBeyond)
{
    LightMap* map = NewMap(0.0f, {10.9f, 650.2f, -20.5f, 460.0f});
    // Truncated: 10, 650, -20, 460; 640 / 63 = 10 and 480 / 63 = 7 pixels per texel.
    EXPECT_EQ(map->GetRectangle(), (RectI{5, 655, -23, 464}));
    EXPECT_FLOAT_EQ(map->GetCellsPerPixel().x, 63.0f / 640.0f);
    EXPECT_FLOAT_EQ(map->GetCellsPerPixel().y, 63.0f / 480.0f);
    EXPECT_FLOAT_EQ(map->GetPixelsPerCell().x * 63.0f, 640.0f);

    // A later rectangle lays the grid again.
    EXPECT_TRUE(map->Begin({0.0f, 126.0f, 0.0f, 63.0f}));
    EXPECT_EQ(map->GetRectangle(), (RectI{-1, 127, 0, 64}));
    EXPECT_FLOAT_EQ(map->GetPixelsPerCell().x, 2.0f);
    EXPECT_FLOAT_EQ(map->GetPixelsPerCell().y, 1.0f);

    // An empty one (a view of no width, or one turned inside out) leaves everything as it was.
    for (const RectF empty : {RectF{5.0f, 5.0f, 0.0f, 100.0f}, RectF{0.0f, 100.0f, 50.0f, 10.0f}})
    {
        EXPECT_FALSE(map->Begin(empty));
        EXPECT_EQ(map->GetRectangle(), (RectI{-1, 127, 0, 64}));
        EXPECT_FLOAT_EQ(map->GetPixelsPerCell().x, 2.0f);
    }
}

TEST_F(LightMapTest, TheAmbientLevelFillsEveryCellFromTheNextBeginOn)
{
    LightMap* map = NewMap(0.25f);
    map->SetAmbientLight(1.0f);
    map->Begin({0.0f, 640.0f, 0.0f, 480.0f});
    EXPECT_FLOAT_EQ(map->GetCell(5, 5).r, 0.25f) << "pending until the draw takes it";
    map->TakePendingAmbient();
    map->AddLight(White(3.0f), CellPoint(*map, 5, 5), 1.0f);
    map->Begin({0.0f, 640.0f, 0.0f, 480.0f});
    for (std::int32_t row = 0; row < LightMap::kRows; ++row)
        for (std::int32_t column = 0; column < LightMap::kColumns; ++column)
        {
            const LightMap::Cell& cell = map->GetCell(column, row);
            ASSERT_EQ(cell.r, 1.0f);
            ASSERT_EQ(cell.g, 1.0f);
            ASSERT_EQ(cell.b, 1.0f);
            ASSERT_EQ(cell.a, 1.0f);
        }
}

TEST_F(LightMapTest, APointLightFallsOffWithTheSquareOfOneMinusTheSquaredDistance)
{
    // Cells about one unit apart (the rectangle is truncated to whole pixels): 64 / √2 pixels
    // across, 32 / √2 down.
    LightMap* map = NewMap(0.0f, {0.0f, 63.0f * 45.254834f, 0.0f, 63.0f * 22.627417f});
    map->AddLight(White(2.0f), CellPoint(*map, 10, 10), 1.0f);
    struct Case
    {
        std::int32_t column;
        std::int32_t row;
        float gain;
    };
    const Case cases[] = {
        {10, 10, 1.0f},        // on the light
        {11, 10, 0.5625f},     // one unit across: (1 - 1/4)²
        {10, 9, 0.5625f},      // one unit up
        {11, 11, 0.25f},       // √2 away: (1 - 2/4)²
        {12, 10, 0.0f},        // at the radius
        {13, 13, 0.0f},        // beyond it
    };
    for (const Case& c : cases)
    {
        const LightMap::Cell& cell = map->GetCell(c.column, c.row);
        EXPECT_NEAR(cell.r, c.gain, 1e-3f) << c.column << ", " << c.row;
        EXPECT_EQ(cell.r, cell.g);
        EXPECT_EQ(cell.r, cell.b);
    }

    // Colours are sRGB and become linear before the intensity scales them.
    LightMap* coloured = NewMap(0.1f, {0.0f, 63.0f * 45.254834f, 0.0f, 63.0f * 22.627417f});
    LightEntry light = White(2.0f);
    light.color = {0.5f, 1.5f, -0.5f, 1.0f};
    coloured->AddLight(light, CellPoint(*coloured, 10, 10), 2.0f);
    EXPECT_NEAR(coloured->GetCell(10, 10).r, 0.1f + 2.0f * std::pow(0.5f, 2.2f), 1e-5f);
    EXPECT_NEAR(coloured->GetCell(10, 10).g, 2.1f, 1e-5f) << "accumulated light is not clamped";
    EXPECT_NEAR(coloured->GetCell(10, 10).b, 0.1f, 1e-6f);
}

TEST_F(LightMapTest, LightsWithoutIntensityOrRadiusAddNothing)
{
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {2.0f, 0.0f}, {2.0f, -3.0f}};
    for (const auto& [radius, intensity] : cases)
    {
        LightMap* map = NewMap(0.5f);
        map->AddLight(White(radius), CellPoint(*map, 3, 3), intensity);
        EXPECT_EQ(map->GetCell(3, 3).r, 0.5f) << radius << " " << intensity;
    }
}

TEST_F(LightMapTest, ADirectionalLightLightsOnlyWhatLiesAheadOfIt)
{
    struct Case
    {
        float angle;
        std::int32_t column;
        std::int32_t row;
        bool lit;
    };
    // 0 faces up the screen, 90 to the left.
    const Case cases[] = {
        {0.0f, 20, 20, true},  {0.0f, 20, 19, true},  {0.0f, 20, 21, false}, {0.0f, 21, 19, true},
        {90.0f, 19, 20, true}, {90.0f, 21, 20, false}, {180.0f, 20, 21, true}, {180.0f, 20, 19, false},
    };
    for (const Case& c : cases)
    {
        LightMap* map = NewMap(0.0f, {0.0f, 63.0f * 45.254834f, 0.0f, 63.0f * 22.627417f});
        LightEntry light = White(3.0f);
        light.directional = true;
        light.angle = c.angle;
        map->AddLight(light, CellPoint(*map, 20, 20), 1.0f);
        const float gain = map->GetCell(c.column, c.row).r;
        if (!c.lit)
            EXPECT_EQ(gain, 0.0f) << c.angle << ": " << c.column << ", " << c.row;
        else if (c.column == 20 && c.row == 20)
            EXPECT_EQ(gain, 1.0f) << "its own cell gets all of it";
        else
            EXPECT_GT(gain, 0.0f) << c.angle << ": " << c.column << ", " << c.row;
    }
    // Straight ahead the weight is the point light's: the facing and the offset agree.
    LightMap* map = NewMap(0.0f, {0.0f, 63.0f * 45.254834f, 0.0f, 63.0f * 22.627417f});
    LightEntry light = White(2.0f);
    light.directional = true;
    map->AddLight(light, CellPoint(*map, 20, 20), 1.0f);
    EXPECT_NEAR(map->GetCell(20, 19).r, 0.5625f, 1e-3f);
    EXPECT_NEAR(map->GetCell(21, 20).r, 0.0f, 1e-4f) << "square to the facing";
}

// The bytes of every cell, as WritePixels must give them, converted cell by cell.
std::vector<std::uint8_t> CellBytes(const LightMap& map)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t row = 0; row < LightMap::kRows; ++row)
        for (std::int32_t column = 0; column < LightMap::kColumns; ++column)
        {
            const LightMap::Cell& cell = map.GetCell(column, row);
            bytes.insert(bytes.end(), {LightMap::ToByte(cell.r, map.IsLinear()), LightMap::ToByte(cell.g, map.IsLinear()),
                                       LightMap::ToByte(cell.b, map.IsLinear()), 255});
        }
    return bytes;
}

TEST_F(LightMapTest, ThePixelsAreTheCellsBytesWithAndWithoutLightsFrameAfterFrame)
{
    // Unlit frames in a row, a lit one between them and a change of level: the unlit map is
    // written as one pixel everywhere, which must be every cell's bytes, and a lit frame's cells
    // must not last into the next unlit one.
    const RectF view{0.0f, 640.0f, 0.0f, 480.0f};
    LightMap* map = NewMap(0.3f, view);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(LightMap::kColumns) * LightMap::kRows * 4);
    const auto expectFrame = [&](const char* what, std::uint8_t centreRed) {
        std::fill(pixels.begin(), pixels.end(), 0xAB);
        map->WritePixels(pixels.data(), LightMap::kColumns * 4);
        EXPECT_EQ(pixels, CellBytes(*map)) << what;
        EXPECT_EQ(pixels[(static_cast<std::size_t>(10) * LightMap::kColumns + 10) * 4], centreRed) << what;
    };
    expectFrame("first unlit frame", 147);
    ASSERT_TRUE(map->Begin(view));
    expectFrame("second unlit frame", 147);
    ASSERT_TRUE(map->Begin(view));
    map->AddLight(White(3.0f), CellPoint(*map, 10, 10), 1.0f);
    expectFrame("lit frame", 255);
    ASSERT_TRUE(map->Begin(view));
    expectFrame("unlit after lit", 147);
    map->SetAmbientLight(0.5f);
    map->TakePendingAmbient();
    ASSERT_TRUE(map->Begin(view));
    expectFrame("unlit at another level", 186);
    map->AddLight(White(0.0f), CellPoint(*map, 10, 10), 1.0f);
    expectFrame("a light without radius", 186);
}

TEST_F(LightMapTest, CellValuesBecomeBytesClampedOnlyThen)
{
    struct Case
    {
        float value;
        bool linear;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {0.5f, false, 186}, {0.5f, true, 127},   {0.0f, false, 0},    {-3.0f, false, 0},
        {1.0f, false, 255}, {7.0f, false, 255},  {7.0f, true, 255},   {0.3f, false, 147},
        {NAN, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightMap::ToByte(c.value, c.linear), c.byte) << c.value << (c.linear ? " linear" : "");

    // The table gives exactly what the formula gives, everywhere.
    for (const bool linear : {false, true})
        for (std::int32_t step = -1000; step <= 201000; ++step)
        {
            const float value = static_cast<float>(step) / 200000.0f;
            float expected = linear ? value : std::pow(std::fmin(std::fmax(value, 0.0f), 1.0f), 0.45454544f);
            expected = std::fmin(std::fmax(expected, 0.0f), 1.0f);
            ASSERT_EQ(LightMap::ToByte(value, linear),
                      static_cast<std::int32_t>((expected + 0.001f) * 255.0f))
                << value << (linear ? " linear" : "");
        }
}

} // namespace
} // namespace Corvanth
