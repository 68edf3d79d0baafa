/*
 * Checks images that pair a pixel buffer with a pixel format, and the one-bit hit masks built from
 * them. Colours go in and come out as 32-bit values with red in the lowest byte, whatever the
 * stored format, so most tests write a set of colours, run one operation and compare what is read
 * back with values worked out separately. Pixel access happens under an image lock, which the
 * helpers take and release themselves; a test that uses them must not hold a lock on the same
 * image at that moment.
 */
#include "platform/image/BufferImage.h"

#include "platform/support/ImageTestSupport.h"
#include "core/Exceptions.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

// The zero fill gives each test known pixels to start from, which the bounding box and emptiness
// checks rely on.
RefPtr<BufferImage> MakeImage(std::uint32_t width, std::uint32_t height, const char* format)
{
    RefPtr<BufferImage> image = FormattedImage::Create(width, height, PixelFormat::FromName(format));
    ImageBuffer::ZeroFill(*image->GetBuffer());
    return image;
}

// Rgba(1, 2, 3, 255) gives 0xFF030201. Arguments must stay within 0 to 255, since larger ones
// would spill into the next channel.
std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Returns the rows one after another without padding, so pixel (x, y) is at y * width + x. The
// lock is released on return.
std::vector<std::uint32_t> ReadAll(BufferImage& image)
{
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    ImageLock lock(image, "test", LockMode::ReadOnly);
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
        image.ReadPixels(0, y, colors.data() + static_cast<std::size_t>(y) * image.GetWidth(),
                         image.GetWidth());
    return colors;
}

// The vector must hold width * height colours in the order ReadAll returns them; its size isn't
// checked.
void WriteAll(BufferImage& image, const std::vector<std::uint32_t>& colors)
{
    ImageLock lock(image, "test", LockMode::WriteOnly);
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
        image.WritePixels(0, y, colors.data() + static_cast<std::size_t>(y) * image.GetWidth(),
                          image.GetWidth());
}

} // namespace

TEST(BufferImageTest, CreateChecksFormatAndBufferDepths)
{
    // Buffer and format agree on 8 bits here, so the refusal comes from the depth itself and not
    // from a mismatch.
    ExpectThrowText<std::invalid_argument>(
        []
        {
            FormattedImage::Create(
                MemoryImageBuffer::Create(1, 1, 8),
                PixelFormat::FromMasks(0xE0, 0x1C, 0x3, 0, false, ColorSpace::Unspecified, 8));
        },
        "Format must be 16, 24, or 32 bits.");
    struct Case
    {
        std::uint32_t bufferBits;
        const char* format;
        const char* text;
    };
    // The 24-bit format has a message of its own; the 16 and 32-bit formats share the general one.
    const Case cases[] = {
        {32, "rgb16-565", "buffer: Wrong number of bits per pixel."},
        {32, "rgb24", "buffer: Pixels must be 24 bits each."},
        {16, "rgba32", "buffer: Wrong number of bits per pixel."},
    };
    for (const Case& c : cases)
        ExpectThrowText<std::invalid_argument>(
            [&] {
                FormattedImage::Create(MemoryImageBuffer::Create(1, 1, c.bufferBits),
                                       PixelFormat::FromName(c.format));
            },
            c.text);
    EXPECT_THROW(FormattedImage::Create(RefPtr<ImageBuffer>(), PixelFormat::FromName("rgba32")),
                 NullPointerException);
    ExpectThrowText<NullPointerException>(
        [] { FormattedImage::CreateWithFactory(1, 1, PixelFormat::FromName("rgba32"), nullptr); },
        "factory: Must not be null.");
    RefPtr<BufferImage> image = MakeImage(3, 2, "rgb24");
    EXPECT_EQ(image->GetRgbFormat().Get(), PixelFormat::FromName("rgb24").Get());
    EXPECT_EQ(image->GetBitsPerPixel(), 24u);
    EXPECT_EQ(image->GetExternalSize(), image->GetBuffer()->GetSize() + 18);
}

// Every form's row loops (stock fast paths and the general one) agree with the format's own
// PackColor and UnpackColor, pixel for pixel.
TEST(BufferImageTest, RowLoopsMatchTheFormatsPackAndUnpack)
{
    std::vector<RefPtr<PixelFormat>> formats;
    for (const char* name :
         {"rgba32", "rgbx32", "bgr32", "rgb24", "bgr24", "rgb16-565", "rgb16-555", "gl-srgba8"})
        formats.push_back(PixelFormat::FromName(name));
    // Alpha sits in the lowest byte here, below the colour channels.
    formats.push_back(
        PixelFormat::FromMasks(0xFF00, 0xFF0000, 0xFF000000, 0xFF, false, ColorSpace::Unspecified, 32));
    // Four bits a channel, so each one loses its low bits when packed.
    formats.push_back(PixelFormat::FromMasks(0xF00, 0xF0, 0xF, 0xF000, false, ColorSpace::Unspecified, 16));
    // Three channels of six bits use 18 of the 24 bits, and the second and third cross byte
    // borders.
    formats.push_back(PixelFormat::FromMasks(0x3F, 0xFC0, 0x3F000, 0, false, ColorSpace::Unspecified, 24));

    // The fixed seed gives the same colours on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The first 256 entries are overwritten below with channels under 9 and alphas of 0, 85, 170
    // and 255; the rest stay random in all four channels.
    std::vector<std::uint32_t> colors(1000);
    for (auto& color : colors)
        color = random();
    // Small and transparent channels exercise the colour-key rules.
    for (std::uint32_t i = 0; i < 256; ++i)
        colors[i] = Rgba(i % 9, i % 5, i % 3, (i % 4) * 85);

    for (const RefPtr<PixelFormat>& format : formats)
    {
        RefPtr<BufferImage> image =
            FormattedImage::Create(static_cast<std::uint32_t>(colors.size()), 1, format);
        WriteAll(*image, colors);
        std::vector<std::uint32_t> expectedRaw(colors.size());
        {
            // This scope ends the lock before ReadAll takes its own, since a thread can't lock the
            // same buffer twice.
            ImageLock lock(*image, "test", LockMode::ReadOnly);
            const std::uint32_t bytes = format->GetBytesPerPixel();
            for (std::size_t i = 0; i < colors.size(); ++i)
            {
                // Must start at zero: a 16 or 24-bit format copies just 2 or 3 bytes into it, and
                // the remaining bytes take part in the comparison.
                std::uint32_t raw = 0;
                std::memcpy(&raw, image->GetPixelAddress(static_cast<std::uint32_t>(i), 0), bytes);
                EXPECT_EQ(raw, format->PackColor(colors[i]))
                    << "format bits " << format->GetBitsPerPixel() << " mask " << format->GetMask(0)
                    << " color " << colors[i];
                // Unpacking is checked against the stored value, not the original colour, because
                // narrow formats lose bits on the way in.
                expectedRaw[i] = raw;
            }
        }
        const std::vector<std::uint32_t> read = ReadAll(*image);
        for (std::size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(read[i], format->UnpackColor(expectedRaw[i])) << "mask " << format->GetMask(0);
    }
}

TEST(BufferImageTest, PremultiplyAndUnpremultiplyEveryChannelAlphaPair)
{
    // One pixel for each pair, with alpha as the row and the channel value as the column. Green
    // runs backwards and blue at half speed, so mixed-up channels would show.
    RefPtr<BufferImage> image = MakeImage(256, 256, "rgba32");
    std::vector<std::uint32_t> colors(256 * 256);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
            colors[a * 256 + c] = Rgba(c, 255 - c, c / 2, a);
    WriteAll(*image, colors);
    const std::uint32_t changes = image->GetBuffer()->GetChangeCount();
    image->Premultiply();
    // Exactly one more change means the whole image is converted under a single writing lock.
    EXPECT_EQ(image->GetBuffer()->GetChangeCount(), changes + 1);
    std::vector<std::uint32_t> premultiplied = ReadAll(*image);
    // Products are divided by 255 and rounded down: 128 at alpha 128 gives 16384 / 255 = 64.
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
            ASSERT_EQ(premultiplied[a * 256 + c],
                      Rgba(c * a / 255, (255 - c) * a / 255, (c / 2) * a / 255, a))
                << c << " " << a;

    // Starts again from the original colours, so many channels are larger than their alpha and the
    // clamp gets tested.
    WriteAll(*image, colors);
    image->Unpremultiply();
    std::vector<std::uint32_t> unpremultiplied = ReadAll(*image);
    // A channel of 200 at alpha 100 would give 510 and is held at 255. Alpha must not be 0 here.
    auto expect = [](std::uint32_t c, std::uint32_t a) { return std::min(c * 255 / a, 255u); };
    // Row 0 has alpha 0, where no division is possible; the whole pixel becomes 0, colour
    // included.
    for (std::uint32_t c = 0; c < 256; ++c)
        ASSERT_EQ(unpremultiplied[c], 0u) << c;
    for (std::uint32_t a = 1; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
            ASSERT_EQ(unpremultiplied[a * 256 + c],
                      Rgba(expect(c, a), expect(255 - c, a), expect(c / 2, a), a))
                << c << " " << a;
}

TEST(BufferImageTest, PremultiplyExamplesAndFormatsWithoutAlpha)
{
    RefPtr<BufferImage> image = MakeImage(2, 1, "rgba32");
    // The channel value 1 vanishes: 1 * 128 / 255 rounds down to 0.
    WriteAll(*image, {Rgba(255, 128, 1, 128), Rgba(128, 0, 0, 128)});
    image->Premultiply();
    EXPECT_EQ(ReadAll(*image), (std::vector<std::uint32_t>{Rgba(128, 64, 0, 128), Rgba(64, 0, 0, 128)}));
    WriteAll(*image, {Rgba(128, 0, 0, 128), Rgba(9, 9, 9, 0)});
    image->Unpremultiply();
    EXPECT_EQ(ReadAll(*image), (std::vector<std::uint32_t>{Rgba(255, 0, 0, 128), 0u}));

    RefPtr<BufferImage> opaque = MakeImage(1, 1, "rgb24");
    WriteAll(*opaque, {Rgba(200, 100, 50, 255)});
    // Without an alpha channel both calls must leave the buffer alone, so not even the change
    // count may move.
    const std::uint32_t changes = opaque->GetBuffer()->GetChangeCount();
    opaque->Premultiply();
    opaque->Unpremultiply();
    EXPECT_EQ(opaque->GetBuffer()->GetChangeCount(), changes);
    EXPECT_EQ(ReadAll(*opaque)[0], Rgba(200, 100, 50, 255));
}

TEST(BufferImageTest, BoundingBoxOfVisiblePixels)
{
    // Width and height differ so that swapped axes would be noticed.
    RefPtr<BufferImage> image = MakeImage(8, 9, "rgba32");
    std::uint32_t left, right, top, bottom;
    image->ComputeBoundingBox(left, right, top, bottom);
    // With nothing visible the box is empty and sits at the far corner: left and right equal the
    // width, top and bottom the height.
    EXPECT_EQ((std::vector<std::uint32_t>{left, right, top, bottom}),
              (std::vector<std::uint32_t>{8, 8, 9, 9}));
    {
        ImageLock lock(*image, "test", LockMode::ReadWrite);
        // Black with alpha 1 already counts as visible. Right and bottom are exclusive, so the
        // single pixel (3, 5) gives 3, 4, 5, 6.
        image->SetPixel(3, 5, Rgba(0, 0, 0, 1));
    }
    image->ComputeBoundingBox(left, right, top, bottom);
    EXPECT_EQ((std::vector<std::uint32_t>{left, right, top, bottom}),
              (std::vector<std::uint32_t>{3, 4, 5, 6}));
    {
        ImageLock lock(*image, "test", LockMode::ReadWrite);
        // A pixel with alpha 0 counts too as long as its value isn't 0. It stretches the box to
        // right 7 and top 1, while left and bottom stay.
        image->SetPixel(6, 1, Rgba(1, 0, 0, 0));
    }
    image->ComputeBoundingBox(left, right, top, bottom);
    EXPECT_EQ((std::vector<std::uint32_t>{left, right, top, bottom}),
              (std::vector<std::uint32_t>{3, 7, 1, 6}));
}

TEST(BufferImageTest, CopyRegionToChecksItsArgumentsInOrder)
{
    RefPtr<BufferImage> source = MakeImage(4, 4, "rgba32");
    // Smaller than the source, so a region can be valid there and still not fit here.
    RefPtr<BufferImage> target = MakeImage(3, 3, "rgb16-565");
    struct Case
    {
        std::uint32_t x1, y1, x2, y2, tx, ty;
        const char* text;
    };
    // The first row also has a sourceY2 beyond the height, yet the error about sourceX1 must win,
    // which fixes the order of the checks. In the last row 0xFFFFFFFF + 2 would be 1 in 32 bits
    // and seem to fit the width of 3.
    const Case cases[] = {
        {2, 0, 1, 9, 0, 0, "sourceX1: Must not be greater than sourceX2."},
        {0, 2, 1, 1, 0, 0, "sourceY1: Must not be greater than sourceY2."},
        {0, 0, 5, 1, 0, 0, "sourceX2: Must not be greater than the image width."},
        {0, 0, 1, 5, 0, 0, "sourceY2: Must not be greater than the image height."},
        {0, 0, 2, 1, 2, 0, "target: Not wide enough."},
        {0, 0, 1, 2, 0, 2, "target: Not tall enough."},
        // Offsets near 2^32 must not wrap around the width check.
        {0, 0, 2, 1, 0xFFFFFFFFu, 0, "target: Not wide enough."},
    };
    for (const Case& c : cases)
        ExpectThrowText<std::invalid_argument>(
            [&] { source->CopyRegionTo(c.x1, c.y1, c.x2, c.y2, target.Get(), c.tx, c.ty); }, c.text);
    EXPECT_THROW(source->CopyRegionTo(0, 0, 1, 1, nullptr, 0, 0), NullPointerException);
    // An empty region is allowed even at the target's right edge: 3 + 0 doesn't exceed the width
    // of 3. It must also leave no lock behind.
    source->CopyRegionTo(2, 2, 2, 4, target.Get(), 3, 0);
    EXPECT_FALSE(source->IsLocked());
}

TEST(BufferImageTest, CopyRegionIntoATextureLikeBufferKeepsTheRestOfTheTarget)
{
    RefPtr<BufferImage> source = MakeImage(2, 1, "rgba32");
    WriteAll(*source, {Rgba(255, 0, 0, 255), Rgba(0, 0, 255, 255)});
    RefPtr<FetchedBuffer> texture = FetchedBuffer::Create(3, 2, 32);
    RefPtr<BufferImage> target = FormattedImage::Create(texture, PixelFormat::FromName("gl-rgba8"));
    // Green marks the old contents. The copy writes two of the six pixels, so its lock on the
    // target must preserve the other four.
    WriteAll(*target, std::vector<std::uint32_t>(6, Rgba(0, 255, 0, 255)));
    source->CopyRegionTo(0, 0, 2, 1, target.Get(), 1, 1);
    const std::uint32_t green = Rgba(0, 255, 0, 255);
    // Rows are 3 wide, so the target position (1, 1) is index 4.
    EXPECT_EQ(ReadAll(*target), (std::vector<std::uint32_t>{green, green, green, green, Rgba(255, 0, 0, 255),
                                                            Rgba(0, 0, 255, 255)}));
}

TEST(BufferImageTest, CopyAndConvertBetweenFormats)
{
    RefPtr<BufferImage> image = MakeImage(2, 2, "gl-rgba8");
    const std::vector<std::uint32_t> colors{Rgba(10, 20, 30, 40), Rgba(255, 255, 255, 255), 0u,
                                            Rgba(1, 2, 3, 255)};
    WriteAll(*image, colors);
    // Converting to the format the image already has returns the same object, so a change to the
    // result also changes the source.
    EXPECT_EQ(image->ConvertTo(PixelFormat::FromName("gl-rgba8")).Get(), image.Get());

    // Same masks and size, other colour space: a new image, bytes copied unchanged.
    RefPtr<BufferImage> srgb = image->ConvertTo(PixelFormat::FromName("gl-srgba8"));
    EXPECT_NE(srgb.Get(), image.Get());
    EXPECT_EQ(ReadAll(*srgb), colors);

    RefPtr<BufferImage> packed = image->ConvertTo(PixelFormat::FromName("rgb16-565"));
    // Red and blue keep 5 bits and green 6, so 10, 20, 30 become 8, 20, 24, and the lost alpha
    // reads as 255. The channels 1, 2, 3 would all be cut to 0, which stands for a transparent
    // pixel, so they come out as the smallest steps 8, 4, 8.
    EXPECT_EQ(ReadAll(*packed), (std::vector<std::uint32_t>{Rgba(8, 20, 24, 255), Rgba(248, 252, 248, 255),
                                                            0u, Rgba(8, 4, 8, 255)}));
    ExpectThrowText<std::invalid_argument>(
        [&]
        { image->ConvertTo(PixelFormat::FromMasks(0xE0, 0x1C, 0x3, 0, false, ColorSpace::Unspecified, 8)); },
        "Format must be 16, 24, or 32 bits.");

    RefPtr<BufferImage> rgbx = MakeImage(2, 2, "rgbx32");
    WriteAll(*rgbx, colors);
    RefPtr<BufferImage> rgb24 = MakeImage(2, 2, "rgb24");
    rgbx->CopyTo(rgb24.Get());
    // The alpha of 40 is dropped and reads as 255, but the pixel that was 0 stays 0.
    EXPECT_EQ(ReadAll(*rgb24), (std::vector<std::uint32_t>{Rgba(10, 20, 30, 255), Rgba(255, 255, 255, 255),
                                                           0u, Rgba(1, 2, 3, 255)}));
    ExpectThrowText<std::invalid_argument>([&] { rgbx->CopyTo(MakeImage(2, 3, "rgb24").Get()); },
                                           "target: Dimensions must be identical.");
}

TEST(BufferImageTest, FillsMasksAndEmptinessTests)
{
    RefPtr<BufferImage> image = MakeImage(9, 4, "rgb16-555");
    // Held to the end of the test for the pixel calls below; BuildMask must therefore work on an
    // image that is already locked.
    ImageLock lock(*image, "test", LockMode::ReadWrite);
    // Takes left, right, top, bottom and paints what lies outside them, leaving columns 2 to 6 of
    // rows 1 and 2 at 0.
    image->FillOutside(2, 7, 1, 3, Rgba(255, 0, 0, 255));
    // The order here is left, top, right, bottom, unlike the call above. It paints columns 3 and 4
    // of row 1.
    image->FillRectangle(3, 1, 5, 2, Rgba(0, 0, 255, 255));
    // Clears a single pixel in the corner that FillOutside had painted.
    image->Fill(8, 3, Rgba(0, 0, 0, 0), 1);
    EXPECT_FALSE(image->IsRowEmpty(0));
    EXPECT_FALSE(image->IsColumnEmpty(1, 1, 3));
    EXPECT_TRUE(image->IsColumnEmpty(2, 1, 3));
    // Column 5 lies just right of the blue rectangle, so this catches a right edge taken as
    // inclusive.
    EXPECT_TRUE(image->IsColumnEmpty(5, 1, 3));
    // Five bits a channel turn 255 into 248.
    EXPECT_EQ(image->GetPixel(0, 1), Rgba(248, 0, 0, 255));
    EXPECT_EQ(image->GetPixel(3, 1), Rgba(0, 0, 248, 255));
    EXPECT_EQ(image->GetPixel(8, 3), 0u);

    RefPtr<ImageAlphaHitTest> mask = image->BuildMask();
    // Nine pixels at one bit each need a second byte.
    EXPECT_EQ(mask->GetBytesPerRow(), 2u);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 9; ++x)
            EXPECT_EQ(mask->GetBit(x, y), image->GetPixel(x, y) != 0) << x << "," << y;
}

TEST(ImageAlphaHitTestTest, HitTestClipsToTheMask)
{
    RefPtr<ImageAlphaHitTest> mask = MakeRef<ImageAlphaHitTest>();
    mask->Resize(9, 3);
    EXPECT_EQ(mask->GetBytesPerRow(), 2u);
    mask->SetBit(8, 2);
    // Each row takes 2 bytes, so column 8 of row 2 is in byte 2 * 2 + 8 / 8 = 5, at its lowest
    // bit.
    EXPECT_EQ(mask->GetBits()[5], 1u);
    struct Case
    {
        std::int32_t x, y, w, h;
        bool hit;
    };
    // Only pixel (8, 2) is set. From x = -5 a width of 14 ends at 9 and covers column 8, while 13
    // ends at 8 and just misses it. Rectangles may start before the mask or reach past it, and an
    // empty one hits nothing.
    const Case cases[] = {{-5, -5, 14, 8, true}, {-5, -5, 13, 8, false}, {8, 2, 100, 100, true},
                          {9, 2, 1, 1, false},   {0, 0, 0, 0, false},    {-100, 2, 109, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mask->HitTest(c.x, c.y, c.w, c.h), c.hit) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    ImageAlphaHitTest copy;
    copy = *mask;
    EXPECT_TRUE(copy.GetBit(8, 2));
    // Resizing to the same size still clears the bits.
    mask->Resize(9, 3);
    EXPECT_FALSE(mask->GetBit(8, 2));
    mask->Resize(0, 0);
    EXPECT_EQ(mask->GetBits(), nullptr);
    // In 32 bits, rounding this width up to whole bytes would wrap to 0 bytes a row; the request
    // must fail instead of yielding a tiny mask.
    EXPECT_THROW(mask->Resize(0xFFFFFFFFu, 0xFFFFFFFFu), std::bad_alloc);
}
