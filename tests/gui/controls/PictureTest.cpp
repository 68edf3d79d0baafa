// The picture control over a desktop without services: what it draws (cells, sources, scale),
// what it measures, its actions, its pixel hit test and whether a press goes on to its parent.
// Draws go to a recording operation, so every cell is seen as the painter hands it on.

#include "gui/controls/Picture.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/PainterTestSupport.h"
#include "platform/window/SdlDriver.h"
#include "platform/support/SdlTestSupport.h"
#include "platform/window/Timer.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::RecordingOperation;
using Testing::RectOf;
using Testing::SizedImage;

// Time stands still at one fixed tick, so nothing in these tests depends on how long they run.
class ManualTicks final : public TickClock
{
public:
    std::uint64_t NowTicks() const override { return 1000; }
};

class ManualPlatform final : public GuiPlatform
{
public:
    // Hands out a reference to the member, so the platform must live as long as whoever keeps the
    // clock.
    const TickClock& GetFrameClock() const override { return ticks; }
    ManualTicks ticks;
};

// The painter's origin is moved to (100, 100) before the picture paints, so that cells left of
// and above the picture's origin are still on the screen.
constexpr float kOrigin = 100.0f;

class PictureTest : public Testing::SdlTest
{
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        SdlDriver::Initialize();
        // The platform is set only while the manager is constructed and cleared right after. It is
        // a member of this fixture, so a pointer left in the static hook would outlive it and
        // dangle in the next test.
        GuiManager::SetPlatformForTesting(&platform);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        GuiManager::SetPlatformForTesting(nullptr);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
        manager->AttachDesktop(desktop);
        operation = GC::New<RecordingOperation>();
        picture = GC::New<Picture>(desktop);
        // From here on the picture's draws and pixel hit questions end up in the operation's
        // lists, where the tests read them.
        picture->SetBlitter(operation);
    }

    // The destination cells relative to the picture's origin, in drawing order.
    std::vector<RectF> PaintCells()
    {
        // Drops the draws of earlier calls, so that the result and operation->draws describe this
        // paint alone.
        operation->draws.clear();
        Painter* painter = manager->GetPainter();
        painter->PushOffset(PointF{kOrigin, kOrigin});
        picture->Paint(painter);
        painter->Pop();
        std::vector<RectF> cells;
        for (const auto& draw : operation->draws)
        {
            const RectF rect = RectOf(draw.quad);
            // Takes the painter's offset off again, so that the cases can be written in the
            // picture's own coordinates. A cell at -16 is recorded at 84 and comes back as -16.
            cells.push_back(
                RectF{rect.left - kOrigin, rect.right - kOrigin, rect.top - kOrigin, rect.bottom - kOrigin});
        }
        return cells;
    }

    ManualPlatform platform;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    RecordingOperation* operation = nullptr;
    Picture* picture = nullptr;
};

// Compares exactly, without a tolerance. This works because the expected values are whole numbers
// or halves, which a float holds exactly.
bool SameRect(const RectF& a, const RectF& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

TEST_F(PictureTest, DrawsOneCellPerTileThatMeetsTheClientRectangle)
{
    struct Case
    {
        const char* name;
        bool tileX;
        bool tileY;
        RectF client;
        std::int32_t imageWidth;
        std::int32_t imageHeight;
        std::vector<RectF> cells;
    };
    // Tiles start at multiples of the image size from the origin, not at the client edge. For
    // -5..37 and a width of 16 the first column is -1, at -16, and the last starts at 32, since 48
    // lies beyond 37. Cells are whole, not cut to the client rectangle. In "tiled down only" the
    // rows run from -4 to 8; a row starting at 8 would only touch the edge and is not drawn.
    const Case cases[] = {
        {"tiled across -5..37 from column -1",
         true,
         false,
         RectF{-5, 37, 0, 10},
         16,
         8,
         {{-16, 0, 0, 8}, {0, 16, 0, 8}, {16, 32, 0, 8}, {32, 48, 0, 8}}},
        {"untiled, larger than its image: once at the origin",
         false,
         false,
         RectF{0, 100, 0, 100},
         16,
         8,
         {{0, 16, 0, 8}}},
        {"tiled down, rows outer, columns inner",
         true,
         true,
         RectF{0, 20, 0, 9},
         16,
         8,
         {{0, 16, 0, 8}, {16, 32, 0, 8}, {0, 16, 8, 16}, {16, 32, 8, 16}}},
        {"tiled down only",
         false,
         true,
         RectF{3, 10, -1, 8},
         4,
         4,
         {{0, 4, -4, 0}, {0, 4, 0, 4}, {0, 4, 4, 8}}},
        {"an image without width draws nothing", true, true, RectF{0, 40, 0, 40}, 0, 8, {}},
        {"tiles narrower than one unit",
         true,
         false,
         RectF{0, 2, 0, 4},
         1,
         2,
         {{0, 0.5f, 0, 1}, {0.5f, 1, 0, 1}, {1, 1.5f, 0, 1}, {1.5f, 2, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        picture->SetImage(GC::New<SizedImage>(c.imageWidth, c.imageHeight));
        // Two image pixels per unit for the narrow tiles.
        picture->SetScale(c.imageWidth == 1 ? 2.0f : 1.0f);
        picture->SetTiling(c.tileX, c.tileY);
        picture->SetClientRectangle(c.client);
        const std::vector<RectF> cells = PaintCells();
        // Stops here on a wrong count, as the loop below indexes both lists with the same i.
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            EXPECT_TRUE(SameRect(cells[i], c.cells[i])) << i;
    }
}

TEST_F(PictureTest, SourceOffsetAndScaleChooseTheImageRegion)
{
    picture->SetImage(GC::New<SizedImage>(32, 16));
    picture->SetClientRectangle(RectF{0, 50, 0, 50});
    picture->SetSourceLocation(2, 3);
    PaintCells();
    ASSERT_EQ(operation->draws.size(), 1u);
    // The region starts at the offset and keeps the full image size: 2 + 32 = 34 and 3 + 16 = 19.
    // It may reach past the image's edge and is not cut.
    EXPECT_TRUE(SameRect(operation->draws[0].source, RectF{2, 34, 3, 19}));

    // Two image pixels per unit: the picture is 16 by 8 units, its source offset counts units.
    picture->SetScale(2.0f);
    EXPECT_TRUE(SameRect(picture->GetImageRect(), RectF{0, 16, 0, 8}));
    const std::vector<RectF> cells = PaintCells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_TRUE(SameRect(cells[0], RectF{0, 16, 0, 8}));
    // The offset of 2 and 3 units becomes 4 and 6 pixels, and the full 32 by 16 pixels are added:
    // 36 and 22.
    EXPECT_TRUE(SameRect(operation->draws[0].source, RectF{4, 36, 6, 22}));
}

TEST_F(PictureTest, NothingIsDrawnWhileTheClipIsEmpty)
{
    picture->SetImage(GC::New<SizedImage>(8, 8));
    picture->SetClientRectangle(RectF{0, 8, 0, 8});
    Painter* painter = manager->GetPainter();
    // The clip runs from 10 to 10 and so has no width, although its height is 100; one empty side
    // is enough.
    painter->PushClip(RectF{10, 10, 0, 100});
    picture->Paint(painter);
    painter->Pop();
    EXPECT_TRUE(operation->draws.empty());
    ExpectThrowText<NullPointerException>([&] { picture->Paint(nullptr); }, "##variable: Must not be null.");
}

TEST_F(PictureTest, MeasuresItsImageAndTakesTheSpaceOfTiledDirections)
{
    struct Case
    {
        bool tileX;
        bool tileY;
        std::int32_t width;
        std::int32_t height;
        SizeF measured;
    };
    // A tiled direction takes all the space offered, 300 or 200, and the other keeps the image's
    // length. An image with one side of zero measures as nothing in both directions, so its height
    // of 8 is dropped.
    const Case cases[] = {
        {false, false, 16, 8, {16, 8}},
        {true, false, 16, 8, {300, 8}},
        {false, true, 16, 8, {16, 200}},
        {false, false, 0, 8, {0, 0}},
    };
    for (const Case& c : cases)
    {
        picture->SetImage(GC::New<SizedImage>(c.width, c.height));
        picture->SetTiling(c.tileX, c.tileY);
        EXPECT_EQ(picture->MeasureContent(SizeF{300, 200}), c.measured) << c.tileX << c.tileY << c.width;
    }
    picture->SetImage(nullptr);
    EXPECT_EQ(picture->MeasureContent(SizeF{300, 200}), (SizeF{0, 0}));
}

TEST_F(PictureTest, ANewImageOfAnotherSizeInvalidatesTheMeasure)
{
    picture->SetImage(GC::New<SizedImage>(16, 8));
    desktop->Measure(SizeF{640, 480});
    ASSERT_TRUE(picture->IsMeasureValid());
    // A different image object of the same size changes nothing in the layout, so the measure
    // stays valid.
    picture->SetImage(GC::New<SizedImage>(16, 8));
    EXPECT_TRUE(picture->IsMeasureValid());
    picture->SetImage(GC::New<SizedImage>(16, 9));
    EXPECT_FALSE(picture->IsMeasureValid());
    // The invalid measure also reaches the parent, or the next layout pass would not come down to
    // the picture.
    EXPECT_FALSE(desktop->IsMeasureValid());
}

TEST_F(PictureTest, ActionsCheckTheirArguments)
{
    picture->SetSourceLocation(4, 5);
    ExpectThrowText<std::invalid_argument>(
        [&] {
            picture->RunAction("SetSourceLocation", {{"SX", "1"}});
        },
        "Source coordinates not properly specified.");
    ExpectThrowText<std::invalid_argument>(
        [&] {
            picture->RunAction("SetSourceLocation", {{"SY", "1"}});
        },
        "Source coordinates not properly specified.");
    // SX is valid here and only SY is not. The source must still be 4, 5 afterwards, so both
    // values have to be read before either is stored.
    EXPECT_THROW(picture->RunAction("SetSourceLocation", {{"SX", "1"}, {"SY", "one"}}),
                 std::invalid_argument);
    EXPECT_EQ(picture->GetSourceX(), 4);
    EXPECT_EQ(picture->GetSourceY(), 5);
    // Negative offsets are accepted.
    EXPECT_TRUE(picture->RunAction("SetSourceLocation", {{"SX", "-7"}, {"SY", "12"}}));
    EXPECT_EQ(picture->GetSourceX(), -7);
    EXPECT_EQ(picture->GetSourceY(), 12);

    picture->SetImage(GC::New<SizedImage>(8, 8));
    ExpectThrowText<std::invalid_argument>([&] { picture->RunAction("SetPicture", {}); },
                                           "ImageSource key not found.");
    // The failed action must leave the image that was set before it.
    EXPECT_NE(picture->GetImage(), nullptr);
    EXPECT_TRUE(picture->RunAction("SetPicture", {{"ImageSource", ""}}));
    EXPECT_EQ(picture->GetImage(), nullptr);

    EXPECT_TRUE(picture->RunAction("AutoSize", {}));
    // An unknown action name is an error and not a false return.
    EXPECT_THROW(picture->RunAction("Explode", {}), CommandNotSupportedException);
}

TEST_F(PictureTest, PixelPerfectHitTestAsksTheImageAtTheScaledPoint)
{
    picture->SetImage(GC::New<SizedImage>(64, 64));
    picture->SetClientRectangle(RectF{0, 20, 0, 10});
    // Without PixelPerfect the box decides alone.
    EXPECT_EQ(picture->HitTest(PointI{3, 4}, 0, 0), picture);
    EXPECT_TRUE(operation->hits.empty());
    // The right edge does not belong to the box: with a width of 20, x = 19 is the last hit.
    EXPECT_EQ(picture->HitTest(PointI{20, 4}, 0, 0), nullptr);

    picture->SetFlag(Element::PixelPerfect, true);
    picture->SetScale(2.0f);
    picture->SetSourceLocation(1, 2);
    operation->hitAnswer = false;
    EXPECT_EQ(picture->HitTest(PointI{3, 4}, 0, 0), nullptr);
    ASSERT_EQ(operation->hits.size(), 1u);
    const auto& hit = operation->hits[0];
    // The picture turns its units into pixels before it asks. The source starts at 1 x 2 = 2 and 2
    // x 2 = 4, and the 20 by 10 box adds 40 by 20 pixels, giving 42 and 24.
    EXPECT_TRUE(SameRect(hit.source, RectF{2, 42, 4, 24}));
    EXPECT_TRUE(SameRect(hit.destination, RectF{0, 40, 0, 20}));
    // The point 3, 4 becomes 6, 8 at scale 2 and is tested as a square of one pixel.
    EXPECT_TRUE(SameRect(hit.test, RectF{6, 7, 8, 9}));
    operation->hitAnswer = true;
    EXPECT_EQ(picture->HitTest(PointI{3, 4}, 0, 0), picture);
    // Outside the box the image is not asked.
    EXPECT_EQ(picture->HitTest(PointI{30, 4}, 0, 0), nullptr);
    // Two questions for the two points inside the box; the point at x = 30 added none.
    EXPECT_EQ(operation->hits.size(), 2u);
}

TEST_F(PictureTest, APressGoesOnToTheParentUnlessTransparentIsCleared)
{
    auto* window = GC::New<ContainerControl>(desktop);
    auto* inner = GC::New<Picture>(window);
    MouseButtonEventArgs press(1.0f, 1.0f, 0);
    // The handler is called directly, so the handled flag alone tells whether the press would go
    // on. A new picture starts with Transparent set and leaves it clear.
    inner->OnMouseDown(press);
    EXPECT_FALSE(press.IsHandled());
    inner->SetFlag(Element::Transparent, false);
    MouseButtonEventArgs second(1.0f, 1.0f, 0);
    inner->OnMouseDown(second);
    EXPECT_TRUE(second.IsHandled());
    EXPECT_EQ(inner->GetTypeName(), "Picture");
}

} // namespace
} // namespace Corvanth
