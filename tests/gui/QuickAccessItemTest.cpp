// Fitting images into rectangles and drawing them as the quick-access elements do.

#include "gui/QuickAccessItem.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/PainterTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// The scale is the smaller of the two side ratios, so the whole image stays visible, and the space
// left over is split between both sides.
TEST(FitRectangleTest, KeepsTheAspectRatioAndCentres)
{
    struct Case
    {
        // Edges run left, right, top, bottom, so {0, 40, 0, 20} is 40 wide and 20 high.
        RectI area;
        std::int32_t width;
        std::int32_t height;
        // Matters only for an image smaller than the area; a larger one shrinks either way, as the
        // two 64 by 32 rows show.
        bool enlarge;
        RectI expected;
    };
    // In the second row the ratios are 40/10 = 4 and 20/10 = 2, so 10 by 10 grows to 20 by 20 and
    // starts at (40 - 20) / 2 = 10. For 40 by 10 in a 20 by 20 area the scale is 0.5, giving 20 by
    // 5; the odd height cannot be halved evenly around 0, so it lands on -2 to 3.
    const Case cases[] = {
        {{0, 40, 0, 20}, 10, 10, false, {15, 25, 5, 15}},
        {{0, 40, 0, 20}, 10, 10, true, {10, 30, 0, 20}},
        {{0, 16, 0, 16}, 64, 32, false, {0, 16, 4, 12}},
        {{0, 16, 0, 16}, 64, 32, true, {0, 16, 4, 12}},
        {{10, 20, 10, 20}, 10, 10, false, {10, 20, 10, 20}},
        {{0, 30, 0, 10}, 7, 3, true, {3, 28, 0, 10}},
        {{-10, 10, -10, 10}, 40, 10, false, {-10, 10, -2, 3}},
        // A rectangle turned inside out has no room.
        {{10, 0, 0, 10}, 4, 4, false, {5, 5, 5, 5}},
    };
    for (const Case& c : cases)
    {
        const RectI fitted = FitRectangle(c.area, c.width, c.height, c.enlarge);
        EXPECT_EQ(fitted, c.expected)
            << c.width << " x " << c.height << (c.enlarge ? " enlarged" : "") << ": " << fitted.left << ", "
            << fitted.right << ", " << fitted.top << ", " << fitted.bottom;
    }
}

TEST(FitRectangleTest, ImageWithoutAreaIsEmptyAtTheCentre)
{
    const RectI area{0, 40, 0, 20};
    // One zero side is enough, even when the other side is larger than the area, as in 0 by 30,
    // and a negative side counts the same. The result keeps the centre (20, 10) with both edges of
    // each axis equal.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 0}, {0, 10}, {10, 0}, {0, 30}, {-5, 5}};
    for (const auto& [width, height] : sizes)
        for (bool enlarge : {false, true})
            EXPECT_EQ(FitRectangle(area, width, height, enlarge), (RectI{20, 20, 10, 10}))
                << width << " x " << height << (enlarge ? " enlarged" : "");
}

// An item whose blitter is chosen by the test. It logs the factor of each request, so a test can
// tell a newly requested blitter from a reused one.
class DrawnItem final : public QuickAccessItem
{
public:
    explicit DrawnItem(GuiManager* manager) : QuickAccessItem(manager) {}
    // Null is enough here, because DrawAt receives the image as an argument.
    Image* GetImage() override { return nullptr; }
    RenderOperation* GetBlitter(float factor) override
    {
        factors.push_back(factor);
        return operation;
    }
    std::size_t GetSize() const override { return sizeof(DrawnItem); }

    RenderOperation* operation = nullptr;
    std::vector<float> factors;
};

class QuickAccessItemTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 200, 0, 100}, 1.0f);
        image = GC::New<Testing::SizedImage>(64, 32);
        // Two separate recorders, so that the record itself shows whether the slot or the item
        // supplied the operation.
        slotOperation = GC::New<Testing::RecordingOperation>();
        itemOperation = GC::New<Testing::RecordingOperation>();
        item = GC::New<DrawnItem>(manager);
        item->operation = itemOperation;
    }

    GuiManager* manager = nullptr;
    Image* image = nullptr;
    Testing::RecordingOperation* slotOperation = nullptr;
    Testing::RecordingOperation* itemOperation = nullptr;
    DrawnItem* item = nullptr;
};

TEST_F(QuickAccessItemTest, DrawAtUsesTheSlotAtFullStrengthAndTheItemWhileFading)
{
    Painter* painter = manager->GetPainter();
    const RectI area{0, 16, 0, 16};

    RenderOperation* slot = nullptr;
    // With neither an item nor a filled slot there is nothing to draw with, and both strengths
    // must return without throwing.
    QuickAccessItem::DrawAt(nullptr, slot, image, 1.0f, painter, area);
    QuickAccessItem::DrawAt(nullptr, slot, image, 0.5f, painter, area);
    EXPECT_TRUE(itemOperation->draws.empty());

    slot = slotOperation;
    // A filled slot is enough at full strength, even without an item. The 64 by 32 image scales by
    // 0.25 to 16 by 8, leaving 4 units above and below.
    QuickAccessItem::DrawAt(nullptr, slot, image, 1.0f, painter, area);
    ASSERT_EQ(slotOperation->draws.size(), 1u);
    EXPECT_EQ(Testing::RectOf(slotOperation->draws[0].quad), (RectF{0, 16, 4, 12}));
    EXPECT_EQ(slotOperation->draws[0].source, (RectF{0, 64, 0, 32}));

    slot = nullptr;
    // DrawAt takes the slot by reference and stores the blitter it obtains there. The factor 2.0
    // counts as full strength and reuses it, while 0.25 asks the item again, so three draws make
    // only two requests.
    QuickAccessItem::DrawAt(item, slot, image, 1.0f, painter, area);
    QuickAccessItem::DrawAt(item, slot, image, 2.0f, painter, area);
    EXPECT_EQ(slot, itemOperation);
    QuickAccessItem::DrawAt(item, slot, image, 0.25f, painter, area);
    EXPECT_EQ(item->factors, (std::vector<float>{1.0f, 0.25f})) << "the full-strength blitter is made once";
    EXPECT_EQ(itemOperation->draws.size(), 3u);

    // Item and slot are both usable by now, so the null argument alone causes the error.
    ExpectThrowText<NullPointerException>(
        [&] { QuickAccessItem::DrawAt(item, slot, nullptr, 1.0f, painter, area); },
        "image: Must not be null.");
    ExpectThrowText<NullPointerException>(
        [&] { QuickAccessItem::DrawAt(item, slot, image, 1.0f, nullptr, area); },
        "painter: Must not be null.");
    ExpectThrowText<NullPointerException>([] { GC::New<DrawnItem>(nullptr); }, "manager: Must not be null.");
}

} // namespace
} // namespace Corvanth
