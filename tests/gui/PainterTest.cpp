/*
 * Checks how the painter turns pushed origins and clips into the quads, sources, colours and times
 * that a render operation receives. The fixture builds a manager for a scaled window, takes the
 * painter from it and passes a recording operation to the drawing calls, so the tests compare
 * recorded numbers instead of pixels. A drawing call uses the top entry of the paint stack, which
 * makes the order of pushes part of each expected value. The last fixture needs no painter: it
 * follows a text area as its font, width and formatter are set one after another.
 */
#include "gui/Painter.h"

#include "PainterTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "platform/text/TextBounds.h"
#include "platform/support/TextTestSupport.h"
#include "support/ExpectThrowText.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace Corvanth
{

// gtest prints values through an operator<< found by argument-dependent lookup, which does not
// look into unnamed namespaces, so the printers stay outside the one below. The edges come in the
// order left, right, top, bottom, the same as in the braced rectangles of the tests.
std::ostream& operator<<(std::ostream& out, const RectF& r)
{
    return out << '(' << r.left << ", " << r.right << ", " << r.top << ", " << r.bottom << ')';
}
std::ostream& operator<<(std::ostream& out, const PointF& p)
{
    return out << '(' << p.x << ", " << p.y << ')';
}

namespace
{

using Testing::ExpectThrowText;
using Testing::RecordingOperation;
using Testing::RectOf;
using Testing::SizedImage;

// A 640 x 480 window at (20, 40) under scale 2: the screen is (10, 330, 20, 260).
constexpr RectI kWindow{20, 660, 40, 520};
constexpr RectF kScreen{10.0f, 330.0f, 20.0f, 260.0f};

// Each test gets its own fixture object, so the painter starts at its root entry and the operation
// starts with nothing recorded.
class PainterTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(kWindow, 2.0f);
        // The painter is the manager's own, so its root entry comes from the manager's screen
        // rectangle and not from a rectangle chosen here.
        painter = manager->GetPainter();
        operation = GC::New<RecordingOperation>();
        image = GC::New<SizedImage>(10, 10);
    }
    void TearDown() override
    {
        // A test may end with entries still pushed, also when an ASSERT leaves it early. The loop
        // has to stop at depth 0, because one more Pop would throw.
        while (painter->GetDepth() > 0)
            painter->Pop();
        CollectingTest::TearDown();
    }

    GuiManager* manager = nullptr;
    Painter* painter = nullptr;
    RecordingOperation* operation = nullptr;
    SizedImage* image = nullptr;
};

// The root entry is not counted in the depth, and its origin is the screen's top left corner (10,
// 20), not zero. Offsets pushed on it directly would therefore start from there.
TEST_F(PainterTest, RootEntryIsTheScreenAndCannotBePopped)
{
    EXPECT_EQ(manager->GetScreenRectangleF(), kScreen);
    EXPECT_EQ(manager->GetScreenRectangle(), (RectI{10, 330, 20, 260}));
    EXPECT_EQ(painter->GetCurrentOffset(), (PointF{10.0f, 20.0f}));
    EXPECT_EQ(painter->GetCurrentClip(), kScreen);
    EXPECT_EQ(painter->GetDepth(), 0u);
    EXPECT_EQ(painter->GetManager(), manager);
    EXPECT_EQ(painter->GetVideoWindow(), nullptr);

    // A refused pop must change nothing, so depth and clip are read again after both failures. The
    // two stacks report their own messages.
    ExpectThrowText<InvalidOperationException>([&] { painter->Pop(); }, "The paint stack is already empty.");
    ExpectThrowText<InvalidOperationException>([&] { painter->PopChildClip(); },
                                               "The child clipping paint stack is already empty.");
    EXPECT_EQ(painter->GetDepth(), 0u);
    EXPECT_EQ(painter->GetCurrentClip(), kScreen);
    // The child-clip stack is still empty: a child-clip entry takes the whole screen.
    painter->PushClip(RectF{0, 5, 0, 5});
    painter->PushFromChildClip();
    EXPECT_EQ(painter->GetCurrentClip(), kScreen);
    EXPECT_THROW(GC::New<Painter>(nullptr), NullPointerException);
}

// Each case makes its push on the same starting entry, so the expected origin and clip show which
// parts of the old entry a push keeps, moves or replaces.
TEST_F(PainterTest, PushesMoveTheOriginAndCutTheClip)
{
    struct Case
    {
        const char* name;
        std::function<void(Painter&)> push;
        PointF offset;
        RectF clip;
    };
    // Under an entry with origin (110, 120) and clip (100, 200, 100, 200).
    const Case cases[] = {
        {"offset",
         [](Painter& p) {
             // A plain offset moves the origin only: 110 + 5.5 = 115.5 and 120 - 3 = 117, while
             // the clip stays where it was.
             p.PushOffset(PointF{5.5f, -3.0f});
         },
         {115.5f, 117.0f},
         {100, 200, 100, 200}},
        {"offset ints", [](Painter& p) { p.PushOffset(7, 8); }, {117, 128}, {100, 200, 100, 200}},
        {"clipped offset",
         [](Painter& p) {
             // The clip is measured from the new origin (120, 140), which gives (120, 220, 140,
             // 170). Cutting it to the old clip lowers the right edge to 200.
             p.PushClippedOffset(PointI{10, 20}, RectI{0, 100, 0, 30});
         },
         {120, 140},
         {120, 200, 140, 170}},
        {"clipped offset outside",
         [](Painter& p) {
             // The new clip would start at 310, right of the old right edge at 200. The result
             // collapses to zero width at 310 instead of getting a right edge below its left one.
             p.PushClippedOffset(PointF{200, 0}, RectF{0, 50, 0, 50});
         },
         {310, 120},
         {310, 310, 120, 170}},
        {"translated",
         [](Painter& p) {
             // The clip travels with the origin and is not cut to the old one: 100 to 200 becomes
             // 90 to 190, so it can reach outside the entry below.
             p.PushTranslated(PointI{-10, 5});
         },
         {100, 125},
         {90, 190, 105, 205}},
        {"absolute clip",
         [](Painter& p) {
             // An absolute clip ignores the entry below, both its origin and its limits. The
             // origin becomes the top left corner of the new clip, here (0, 300).
             p.PushClip(RectI{0, 400, 300, 310});
         },
         {0, 300},
         {0, 400, 300, 310}},
        {"from child clip",
         [](Painter& p)
         {
             // The tiny clip is pushed first so that the expected 100 to 200 can only come from
             // the child-clip stack. The new entry takes that clip but starts at origin (0, 0).
             p.PushClip(RectF{0, 1, 0, 1});
             p.PushFromChildClip();
         },
         {0, 0},
         {100, 200, 100, 200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // PushClip puts the origin at (100, 100) and the offset moves it to (110, 120). The child
        // clip is saved last, so it holds the clip 100 to 200 for the case that reads it back.
        painter->PushClip(RectF{100, 200, 100, 200});
        painter->PushOffset(10, 20);
        painter->PushChildClip();
        c.push(*painter);
        EXPECT_EQ(painter->GetCurrentOffset(), c.offset);
        EXPECT_EQ(painter->GetCurrentClip(), c.clip);
        // The child-clip stack has its own pop and is not covered by the depth loop, so both are
        // emptied before the next case builds its entries again.
        painter->PopChildClip();
        while (painter->GetDepth() > 0)
            painter->Pop();
    }
}

TEST_F(PainterTest, FillsArePremultipliedAndClipped)
{
    painter->PushClip(RectI{0, 1000, 0, 1000});
    painter->PushOffset(5, 5);
    // The colour channels are multiplied by alpha / 255: 255 becomes 128, 100 becomes 50 and 0
    // stays 0, while alpha keeps its 128. The origin (5, 5) moves 10 to 20 to 15 to 25 on both
    // axes.
    painter->FillRectangle(RectI{10, 20, 10, 20}, operation, Color::FromArgb(128, 255, 100, 0));
    ASSERT_EQ(operation->fills.size(), 1u);
    EXPECT_EQ(operation->fills[0].color, Color::FromArgb(128, 128, 50, 0));
    EXPECT_EQ(RectOf(operation->fills[0].quad), (RectF{15, 25, 15, 25}));
    // Corner 1 is the top right and corner 2 the bottom left, so a quad runs row by row and not
    // around its edge. RectOf alone would not show a swap of the two.
    EXPECT_EQ(operation->fills[0].quad[1], (PointF{25, 15}));
    EXPECT_EQ(operation->fills[0].quad[2], (PointF{15, 25}));
    EXPECT_EQ(operation->fills[0].depth, 0u);
    EXPECT_EQ(operation->fills[0].colorMode, 0);

    // Cut to the clip; nothing at all once the clip is empty.
    painter->PushClippedOffset(PointF{0, 0}, RectF{0, 12, 0, 100});
    // With the origin at (5, 5) the clip ends at 17, so 15 to 25 is cut to 15 to 17. Alpha 255
    // leaves the colour as it was given.
    painter->FillRectangle(RectF{10, 20, 0, 5}, operation, Color::FromArgb(255, 1, 2, 3));
    ASSERT_EQ(operation->fills.size(), 2u);
    EXPECT_EQ(RectOf(operation->fills[1].quad), (RectF{15, 17, 5, 10}));
    EXPECT_EQ(operation->fills[1].color, Color::FromArgb(255, 1, 2, 3));
    // This clip would begin at 505, beyond the right edge 17 of the one below, so it is empty.
    // Even a fill far larger than the window then records nothing, and the count stays at 2.
    painter->PushClippedOffset(PointF{0, 0}, RectF{500, 600, 0, 100});
    painter->FillRectangle(RectF{-1000, 1000, -1000, 1000}, operation, Color::FromArgb(255, 1, 2, 3));
    EXPECT_EQ(operation->fills.size(), 2u);
    // The clip is still empty and so is the rectangle, yet the null operation throws: the argument
    // is checked before an empty result can end the call.
    EXPECT_THROW(painter->FillRectangle(RectF{}, nullptr, Color{}), NullPointerException);
}

// The outline is made of fills. Top and bottom take the full width, and left and right fill only
// the rows between them, so at height 3 the sides cover row 1 to 2 and no corner is painted twice.
TEST_F(PainterTest, OutlinesAreOneUnitWide)
{
    struct Case
    {
        RectI rect;
        std::vector<RectF> sides;
    };
    // At height 1 top and bottom fall on the same row and both are still recorded; at height 2 no
    // row is left for the sides. A rectangle without width gives no fill at all.
    const Case cases[] = {
        {{0, 10, 0, 1}, {{0, 10, 0, 1}, {0, 10, 0, 1}}},
        {{0, 10, 0, 2}, {{0, 10, 0, 1}, {0, 10, 1, 2}}},
        {{0, 10, 0, 3}, {{0, 10, 0, 1}, {0, 10, 2, 3}, {0, 1, 1, 2}, {9, 10, 1, 2}}},
        {{5, 5, 0, 3}, {}},
    };
    for (const Case& c : cases)
    {
        operation->fills.clear();
        painter->PushClip(RectI{0, 100, 0, 100});
        painter->DrawRectangleOutline(c.rect, operation, Color::FromArgb(255, 9, 9, 9));
        painter->Pop();
        std::vector<RectF> sides;
        for (const auto& fill : operation->fills)
            sides.push_back(RectOf(fill.quad));
        EXPECT_EQ(sides, c.sides);
    }
}

// Cutting the destination must cut the source in the same proportion, or the visible part would be
// squeezed. Here 200 source units cover 100 destination units, so a cut at 50 leaves source 0 to
// 100.
TEST_F(PainterTest, ImagesAreClippedWithTheirSource)
{
    SizedImage* wide = GC::New<SizedImage>(200, 20);
    painter->PushClip(RectF{0, 50, 0, 100});
    // The right half of a 100-wide destination lies outside: the left half of the source stays.
    painter->DrawImageClipped(wide, operation, RectF{0, 100, 0, 20}, RectF{0, 200, 0, 20}, 77);
    ASSERT_EQ(operation->draws.size(), 1u);
    EXPECT_EQ(operation->draws[0].image, wide);
    EXPECT_EQ(RectOf(operation->draws[0].quad), (RectF{0, 50, 0, 20}));
    EXPECT_EQ(operation->draws[0].source, (RectF{0, 100, 0, 20}));
    EXPECT_EQ(operation->draws[0].time, 77u);

    // Right edge left of the left edge: nothing. An empty source: nothing.
    painter->DrawImageClipped(wide, operation, RectF{40, 10, 0, 20}, RectF{0, 200, 0, 20}, 0);
    painter->DrawImageClipped(wide, operation, RectF{0, 10, 0, 20}, RectF{5, 5, 0, 20}, 0);
    EXPECT_EQ(operation->draws.size(), 1u);

    // A rotated quad is drawn whole, far outside the clip and unmoved but for the origin.
    painter->PushOffset(1, 2);
    const Quad rotated{PointF{500, 500}, PointF{510, 505}, PointF{495, 510}, PointF{505, 515}};
    // The core form neither clips the quad nor changes its source. It adds the origin (1, 2) to
    // the corners: (500, 500) becomes (501, 502) and (505, 515) becomes (506, 517).
    painter->DrawImageCore(wide, operation, rotated, RectF{0, 200, 0, 20}, 3);
    ASSERT_EQ(operation->draws.size(), 2u);
    EXPECT_EQ(operation->draws[1].quad[0], (PointF{501, 502}));
    EXPECT_EQ(operation->draws[1].quad[3], (PointF{506, 517}));
    EXPECT_THROW(painter->DrawImageCore(nullptr, operation, rotated, RectF{}, 0), NullPointerException);
    EXPECT_THROW(painter->DrawImageCore(wide, nullptr, rotated, RectF{}, 0), NullPointerException);
}

// The overloads differ in what they leave out: the time falls back to 0, the source to the whole
// 10 x 10 image and the position to the origin. Each must end in a single recorded draw with those
// values filled in.
TEST_F(PainterTest, EveryImageFormReachesTheCore)
{
    struct Case
    {
        const char* name;
        std::function<void(Painter&, Image*, RenderOperation*)> draw;
        RectF destination;
        RectF source;
        std::uint32_t time;
    };
    const Case cases[] = {
        {"quad ints",
         [](Painter& p, Image* i, RenderOperation* o) {
             p.DrawImage(i, o, QuadI{PointI{1, 2}, PointI{11, 2}, PointI{1, 7}, PointI{11, 7}},
                         RectI{0, 5, 0, 5}, 9);
         },
         {1, 11, 2, 7},
         {0, 5, 0, 5},
         9},
        {"rect ints",
         [](Painter& p, Image* i, RenderOperation* o) {
             p.DrawImage(i, o, RectI{1, 3, 4, 8}, RectI{2, 4, 1, 3});
         },
         {1, 3, 4, 8},
         {2, 4, 1, 3},
         0},
        {"point, source, time",
         [](Painter& p, Image* i, RenderOperation* o) {
             // Only a point is given, so the size comes from the source: 1.5 + (6 - 2) = 5.5 on
             // the right and 2 + (4 - 1) = 5 at the bottom.
             p.DrawImage(i, o, PointF{1.5f, 2}, RectF{2, 6, 1, 4}, 5);
         },
         {1.5f, 5.5f, 2, 5},
         {2, 6, 1, 4},
         5},
        {"point, inverted source",
         [](Painter& p, Image* i, RenderOperation* o) {
             // The source's right edge lies left of its left edge. Its width counts as 0 and not
             // as -4, so the destination is 1 to 1 and nothing is drawn.
             p.DrawImage(i, o, PointI{1, 2}, RectI{6, 2, 1, 4});
         },
         {1, 1, 2, 5},
         {},
         0},
        {"whole into rect",
         [](Painter& p, Image* i, RenderOperation* o) {
             p.DrawImage(i, o, RectF{0, 20, 0, 5});
         },
         {0, 20, 0, 5},
         {0, 10, 0, 10},
         0},
        {"whole at point",
         [](Painter& p, Image* i, RenderOperation* o) {
             p.DrawImage(i, o, PointI{3, 4});
         },
         {3, 13, 4, 14},
         {0, 10, 0, 10},
         0},
        {"whole at origin",
         [](Painter& p, Image* i, RenderOperation* o) { p.DrawImage(i, o); },
         {0, 10, 0, 10},
         {0, 10, 0, 10},
         0},
    };
    painter->PushClip(RectF{0, 100, 0, 100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        operation->draws.clear();
        c.draw(*painter, image, operation);
        // A destination without width marks a case that must draw nothing. There is then no
        // recorded draw to compare, so the loop goes on before draws[0] is read.
        if (c.destination.left == c.destination.right)
        {
            EXPECT_TRUE(operation->draws.empty());
            continue;
        }
        ASSERT_EQ(operation->draws.size(), 1u);
        EXPECT_EQ(RectOf(operation->draws[0].quad), c.destination);
        EXPECT_EQ(operation->draws[0].source, c.source);
        EXPECT_EQ(operation->draws[0].time, c.time);
    }
}

// The tile list is compared in order: a column is filled from top to bottom before the next one
// starts. Tiles at the edges are cut together with their source, so the pattern is not scaled.
TEST_F(PainterTest, RegionsAreTiledColumnByColumn)
{
    struct Tile
    {
        RectF destination;
        RectF source;
        bool operator==(const Tile&) const = default;
    };
    struct Case
    {
        const char* name;
        RectF destination;
        // The source row shown at the top of the destination, in the image's own coordinates and
        // not counted from the source's top: 30 with a source of 30 to 40 begins with a whole
        // tile.
        std::int32_t startRow;
        RectI source;
        std::vector<Tile> tiles;
    };
    // The destination size is rounded to whole units, hence 24.5 ends at 25 and 24.4 at 24. With
    // start row 6 in a tile of 8, a column of height 14 is split into 2, 8 and 4 rows. In the
    // negative case row 1 lies one above the source's top 2, so the phase is -1 + 10 = 9 and the
    // first source row is 2 + 9 = 11.
    const Case cases[] = {
        {"partial column",
         {0, 25, 0, 10},
         0,
         {0, 10, 0, 10},
         {{{0, 10, 0, 10}, {0, 10, 0, 10}},
          {{10, 20, 0, 10}, {0, 10, 0, 10}},
          {{20, 25, 0, 10}, {0, 5, 0, 10}}}},
        {"start row at the source's top",
         {0, 25, 0, 10},
         30,
         {0, 10, 30, 40},
         {{{0, 10, 0, 10}, {0, 10, 30, 40}},
          {{10, 20, 0, 10}, {0, 10, 30, 40}},
          {{20, 25, 0, 10}, {0, 5, 30, 40}}}},
        {"24.5 covers 25",
         {0, 24.5f, 0, 4},
         0,
         {0, 10, 0, 10},
         {{{0, 10, 0, 4}, {0, 10, 0, 4}}, {{10, 20, 0, 4}, {0, 10, 0, 4}}, {{20, 25, 0, 4}, {0, 5, 0, 4}}}},
        {"24.4 covers 24",
         {0, 24.4f, 0, 4},
         0,
         {0, 10, 0, 10},
         {{{0, 10, 0, 4}, {0, 10, 0, 4}}, {{10, 20, 0, 4}, {0, 10, 0, 4}}, {{20, 24, 0, 4}, {0, 4, 0, 4}}}},
        {"rows restart in every column",
         {0, 12, 0, 14},
         6,
         {0, 8, 0, 8},
         {{{0, 8, 0, 2}, {0, 8, 6, 8}},
          {{0, 8, 2, 10}, {0, 8, 0, 8}},
          {{0, 8, 10, 14}, {0, 8, 0, 4}},
          {{8, 12, 0, 2}, {0, 4, 6, 8}},
          {{8, 12, 2, 10}, {0, 4, 0, 8}},
          {{8, 12, 10, 14}, {0, 4, 0, 4}}}},
        // Negative remainders are folded into the tile: phase 7 for a source starting at 3, and
        // a start row above the source's top.
        {"negative phases",
         {0, 5, 0, 3},
         1,
         {3, 13, 2, 12},
         {{{0, 3, 0, 1}, {10, 13, 11, 12}},
          {{0, 3, 1, 3}, {10, 13, 2, 4}},
          {{3, 5, 0, 1}, {3, 5, 11, 12}},
          {{3, 5, 1, 3}, {3, 5, 2, 4}}}},
        // A tile without width or height would divide by zero or never advance.
        {"empty tile width", {0, 25, 0, 10}, 0, {4, 4, 0, 10}, {}},
        {"inverted tile height", {0, 25, 0, 10}, 0, {0, 10, 10, 0}, {}},
        {"empty destination", {5, 5, 0, 10}, 0, {0, 10, 0, 10}, {}},
    };
    painter->PushClip(RectF{0, 100, 0, 100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        operation->draws.clear();
        painter->DrawImageRegion(image, operation, c.destination, c.startRow, c.source);
        std::vector<Tile> tiles;
        for (const auto& draw : operation->draws)
            tiles.push_back({RectOf(draw.quad), draw.source});
        // The counts must agree before the loop runs, because it reads both lists with the same
        // index.
        ASSERT_EQ(tiles.size(), c.tiles.size());
        for (std::size_t i = 0; i < tiles.size(); ++i)
        {
            EXPECT_EQ(tiles[i].destination, c.tiles[i].destination) << "tile " << i;
            EXPECT_EQ(tiles[i].source, c.tiles[i].source) << "tile " << i;
        }
    }
    // The whole image, each tile clipped on its own.
    operation->draws.clear();
    painter->PushClippedOffset(PointF{0, 0}, RectF{0, 15, 0, 100});
    // The clip ends at 15, so the second tile, 10 to 20, loses its right half and its source
    // shrinks to 0 to 5. The third tile lies outside completely, which leaves two draws instead of
    // three.
    painter->DrawImageRegion(image, operation, RectI{0, 30, 0, 10});
    ASSERT_EQ(operation->draws.size(), 2u);
    EXPECT_EQ(RectOf(operation->draws[1].quad), (RectF{10, 15, 0, 10}));
    EXPECT_EQ(operation->draws[1].source, (RectF{0, 5, 0, 10}));
}

// These are free functions that take no painter, so neither origin nor clip plays a part. Each
// form must lead to one probe with a test area, a destination and a source.
TEST_F(PainterTest, PixelHitTestsPlaceTheImageAndProbe)
{
    struct Case
    {
        const char* name;
        std::function<bool(RenderOperation*, Image*)> test;
        RectF hit;
        RectF destination;
        RectF source;
    };
    const Case cases[] = {
        {"general",
         [](RenderOperation* o, Image* i) {
             return PixelHitTest(o, RectI{1, 2, 3, 4}, i, RectI{0, 40, 0, 20}, RectI{0, 10, 0, 10});
         },
         {1, 2, 3, 4},
         {0, 40, 0, 20},
         {0, 10, 0, 10}},
        {"at a position",
         [](RenderOperation* o, Image* i) {
             // With only a position given, the destination takes the source's size: 5 + (6 - 2) =
             // 9 and 6 + (9 - 1) = 14.
             return PixelHitTest(o, RectI{1, 2, 3, 4}, i, PointI{5, 6}, RectI{2, 6, 1, 9});
         },
         {1, 2, 3, 4},
         {5, 9, 6, 14},
         {2, 6, 1, 9}},
        {"whole image",
         [](RenderOperation* o, Image* i) {
             return PixelHitTest(o, RectI{1, 2, 3, 4}, i, PointI{5, 6});
         },
         {1, 2, 3, 4},
         {5, 15, 6, 16},
         {0, 10, 0, 10}},
        {"image at the origin",
         [](RenderOperation* o, Image* i) {
             return PixelHitTestImage(o, RectI{1, 2, 3, 4}, i);
         },
         {1, 2, 3, 4},
         {0, 10, 0, 10},
         {0, 10, 0, 10}},
        {"point",
         [](RenderOperation* o, Image* i) {
             // A point is probed as an area of one unit: (7, 8) becomes 7 to 8 across and 8 to 9
             // down.
             return PixelHitTest(o, PointI{7, 8}, i, PointI{5, 6}, RectI{0, 4, 0, 4});
         },
         {7, 8, 8, 9},
         {5, 9, 6, 10},
         {0, 4, 0, 4}},
        {"point, whole image",
         [](RenderOperation* o, Image* i) {
             return PixelHitTest(o, PointI{7, 8}, i, PointI{5, 6});
         },
         {7, 8, 8, 9},
         {5, 15, 6, 16},
         {0, 10, 0, 10}},
        {"point at the origin",
         [](RenderOperation* o, Image* i) {
             return PixelHitTest(o, PointI{7, 8}, i);
         },
         {7, 8, 8, 9},
         {0, 10, 0, 10},
         {0, 10, 0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        operation->hits.clear();
        // The answer flips from case to case, so both true and false have to come back through the
        // overloads. A form returning a fixed value would fail in one of two neighbouring cases.
        operation->hitAnswer = !operation->hitAnswer;
        EXPECT_EQ(c.test(operation, image), operation->hitAnswer);
        ASSERT_EQ(operation->hits.size(), 1u);
        EXPECT_EQ(operation->hits[0].image, image);
        EXPECT_EQ(operation->hits[0].test, c.hit);
        EXPECT_EQ(operation->hits[0].destination, c.destination);
        EXPECT_EQ(operation->hits[0].source, c.source);
    }
    EXPECT_THROW(PixelHitTest(nullptr, PointI{}, image), NullPointerException);
    EXPECT_THROW(PixelHitTest(operation, PointI{}, nullptr), NullPointerException);
}

// The clip has fractional edges on purpose, because the results must be whole numbers. On failure
// the caller's rectangle keeps its old values, as 60 to 70 right of the clip shows.
TEST_F(PainterTest, IntegerClipsWriteBackOnlyOnSuccess)
{
    painter->PushClip(RectF{0.5f, 50.5f, 0, 100});
    RectI rect{-10, 20, 5, 6};
    EXPECT_TRUE(painter->ClipRectangle(rect));
    EXPECT_EQ(rect, (RectI{0, 20, 5, 6}));
    rect = RectI{60, 70, 5, 6};
    EXPECT_FALSE(painter->ClipRectangle(rect));
    EXPECT_EQ(rect, (RectI{60, 70, 5, 6}));

    RectI destination{0, 101, 0, 10};
    RectI source{0, 202, 0, 10};
    // The source is cut by the exact clip edges and not by the rounded destination. At two source
    // units per destination unit, 0.5 and 50.5 give 1 and 101, while the destination itself comes
    // out as 0 to 50.
    EXPECT_TRUE(painter->ClipDestinationAndSource(destination, source));
    EXPECT_EQ(destination, (RectI{0, 50, 0, 10}));
    EXPECT_EQ(source, (RectI{1, 101, 0, 10}));
}

class TextAreaTest : public Testing::CollectingTest
{
protected:
    Testing::FontFolder folder;
};

// The steps build on each other: first no font, then a font without a usable width, then an
// automatic formatter and at last an explicit one. Moving a step changes which error or formatter
// the later checks see.
TEST_F(TextAreaTest, ChangesDropTheLayoutAndMissingPartsAreReported)
{
    Painter::TextArea* area = GC::New<Painter::TextArea>();
    EXPECT_EQ(area->GetAlignment(), 0);
    EXPECT_TRUE(area->GetTight());
    EXPECT_TRUE(area->GetMultiline());
    EXPECT_EQ(area->GetEffectiveFormatter(), nullptr);

    // Line ends are unified when the text is set: each "\r\n" becomes "\n", and the lone "\r" at
    // the end disappears without adding a line.
    area->SetText(u"one\r\ntwo\r\n\r");
    EXPECT_EQ(area->GetText(), u"one\ntwo\n");
    // Font and formatter are both absent here, and the font is reported first. The measuring
    // getter below returns 0 in the same state instead of throwing.
    ExpectThrowText<InvalidOperationException>([&] { area->Format(); }, "Painter::TextArea font: Not set.");
    EXPECT_EQ(area->GetHeight(), 0.0f);

    FontManager* fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
    area->SetFont(folder.Size(fonts, "DejaVuSans.ttf", 12));
    // A negative width yields no automatic formatter. The area has a font now, but the
    // measurements stay zero and Format names the formatter as the absent part.
    area->SetWidth(-1.0f, 0.0f, 0.0f);
    EXPECT_EQ(area->GetHeight(), 0.0f);
    EXPECT_EQ(area->GetWidth(), 0.0f);
    EXPECT_EQ(area->GetLineCount(), 0);
    EXPECT_EQ(area->GetBounds(), RectF{});
    ExpectThrowText<InvalidOperationException>([&] { area->Format(); },
                                               "Painter::TextArea formatter: Not set.");

    // The automatic formatter is kept until width or indents change.
    area->SetWidth(100.0f, 0.0f, 0.0f);
    TextBounds* automatic = area->GetEffectiveFormatter();
    ASSERT_NE(automatic, nullptr);
    EXPECT_FLOAT_EQ(automatic->Width(0), 100.0f);
    area->SetWidth(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(area->GetEffectiveFormatter(), automatic);
    area->SetWidth(100.0f, 10.0f, 0.0f);
    TextBounds* indented = area->GetEffectiveFormatter();
    EXPECT_FLOAT_EQ(indented->LeftIndent(1), 10.0f);
    EXPECT_FLOAT_EQ(indented->LeftIndent(0), 0.0f);

    TextBounds* explicitBounds = FixedWidthTextBounds::Create(50.0f);
    area->SetFormatter(explicitBounds);
    EXPECT_EQ(area->GetEffectiveFormatter(), explicitBounds);
    // An explicit formatter takes precedence but does not discard the automatic one. Clearing it
    // with null brings back the same object as before, because width and indents did not change in
    // between.
    area->SetFormatter(nullptr);
    EXPECT_EQ(area->GetEffectiveFormatter(), indented);

    area->SetSpans({ColorSpan{0, 3, Color::FromArgb(255, 1, 2, 3)}});
    EXPECT_EQ(area->GetSpans().size(), 1u);
    EXPECT_EQ(area->GetSpans()[0].end, 3u);
    // Neither the new spans nor this call touches width or indents, so the area must still return
    // the same automatic formatter afterwards.
    Testing::CollectText(area);
    EXPECT_EQ(area->GetEffectiveFormatter(), indented);
}

} // namespace
} // namespace Corvanth
