/*
 * Pins down the state of a fresh image and how SetGeometry checks and converts its arguments,
 * using a stub that adds an alpha mode and a null buffer image. The fixture builds a new image per
 * test, so the first test sees the defaults before any geometry is set. The second feeds a table
 * of good and bad geometries through SetGeometry, then reads one accepted geometry back in both
 * logical and device pixels.
 */
#include "platform/image/Image.h"

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "platform/image/ImageBuffer.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

class PlainImage : public Image
{
public:
    int GetAlphaMode() const override { return AlphaMode::Opaque; }
    BufferImage* GetBufferImage() override { return nullptr; }
};

class ImageTest : public Testing::CollectingTest
{
protected:
    PlainImage* image = GC::New<PlainImage>();
};

TEST_F(ImageTest, NewImageIsEmptyWithZoomOneAndHitsEverywhere)
{
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetZoom(), 1);
    EXPECT_EQ(image->GetInnerRectangle(), Image::InnerRectangle{});
    EXPECT_TRUE(image->HitTest(-5, 3, 1, 1));
    RefPtr<ImageBuffer> buffer;
    EXPECT_FALSE(image->GetImageBuffer(buffer));
    EXPECT_FALSE(buffer);
}

TEST_F(ImageTest, GeometryIsCheckedInOrderAndStoredInLogicalPixels)
{
    struct Case
    {
        std::int32_t w, x1, y1, x2, y2, h, zoom;
        const char* error;
    };
    // The third row breaks several rules at once, and its zoom of 0 must be reported before its
    // negative bounds. 201 fails because 201 % 2 is 1, while -8 divides evenly by 4 and so gets as
    // far as the bounds check.
    const Case cases[] = {
        {200, 0, 0, 200, 100, 100, 2, nullptr},
        {201, 0, 0, 200, 100, 100, 2, "Outer rectangle must be aligned to non-high-DPI pixels."},
        {-4, -1, 0, 300, 0, 100, 0, "Zoom must be at least 1."},
        {100, -1, 0, 10, 10, 100, 1, "Bounds must not be negative."},
        {100, 0, 0, 100, 100, 100, 1, nullptr},
        {100, 0, 0, 101, 100, 100, 1, "Inner rectangle outside outer rectangle."},
        {-8, 0, 0, 0, 0, 8, 4, "Bounds must not be negative."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        try
        {
            image->SetGeometry(c.w, c.x1, c.y1, c.x2, c.y2, c.h, c.zoom);
            EXPECT_EQ(c.error, nullptr);
        }
        catch (const std::exception& error)
        {
            // Must stop here on null: the lines below build a std::string from the expected text.
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
            const bool outOfRange = dynamic_cast<const std::out_of_range*>(&error) != nullptr;
            EXPECT_EQ(outOfRange,
                      std::string(c.error) != "Outer rectangle must be aligned to non-high-DPI pixels.");
        }
    }
    // Zoom 2 halves each stored value, so x1 10 becomes 5 and y1 20 becomes 10, while
    // GetOuterWidth still answers in device pixels. RectI lists left, right, top, bottom.
    image->SetGeometry(200, 10, 20, 200, 100, 100, 2);
    EXPECT_EQ(image->GetWidth(), 100);
    EXPECT_EQ(image->GetHeight(), 50);
    EXPECT_EQ(image->GetOuterWidth(), 200);
    EXPECT_EQ(image->GetExtent(false), 50);
    EXPECT_EQ(image->GetBounds(), (RectI{0, 100, 0, 50}));
    EXPECT_EQ(image->GetInnerRectangle(), (Image::InnerRectangle{5.0f, 10.0f, 100.0f, 50.0f}));
}

} // namespace
} // namespace Corvanth
