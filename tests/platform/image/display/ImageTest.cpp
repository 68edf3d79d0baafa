/*
 * Tests the three images that draw from OpenGL textures: one copies a source once, one wraps an
 * existing texture, and one copies again when its source changes. Sources are filled in memory
 * with a pattern that depends on position and a seed. Reading the texture back and comparing it
 * with the same pattern shows which frame arrived. Pixel access happens under an ImageLock
 * throughout.
 */
#include "platform/image/Image.h"

#include "core/Exceptions.h"
#include "platform/image/BufferImage.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/GLTestWindow.h"
#include "support/gl/TestBlitManager.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GLWindowTest;
using Testing::TestBlitManager;

class GLImageTest : public GLWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the window buffer and the blit manager built
        // next rely on the test window.
        GLWindowTest::SetUp();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);
    }

    // Builds an "rgba32" image filled with Color. The lock is a local declared after the image, so
    // it is released before the caller can use the result.
    static RefPtr<BufferImage> MemoryImage(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
    {
        RefPtr<BufferImage> image = FormattedImage::Create(width, height, PixelFormat::FromName("rgba32"));
        ImageLock lock(*image, "fill", LockMode::WriteOnly);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                image->SetPixel(x, y, Color(x, y, seed));
        return image;
    }

    static std::uint32_t Color(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
    {
        // Worked example: x 5, y 2, seed 40 gives red 120, green 104 and blue 40, so 0xFF286878.
        // Within the small sizes used here no two pixels of an image share a value, so shifted or
        // flipped copies are noticed. Alpha is always 255, which premultiplying leaves unchanged.
        return 0xFF000000u | (x * 16 + seed) % 256 | ((y * 32 + seed) % 256) << 8 | (seed % 256) << 16;
    }

    // ASSERT_EQ leaves only this helper at the first mismatch, which avoids a flood of messages;
    // the calling test goes on.
    static void ExpectPixels(BufferImage& image, std::uint32_t seed)
    {
        ImageLock lock(image, "check", LockMode::ReadOnly);
        for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
            for (std::uint32_t x = 0; x < image.GetWidth(); ++x)
                ASSERT_EQ(image.GetPixel(x, y), Color(x, y, seed)) << x << "," << y;
    }
};

TEST_F(GLImageTest, GeneratedImageCopiesItsSourceIntoATexture)
{
    const RefPtr<BufferImage> source = MemoryImage(6, 3, 40);
    GeneratedImage* image = GC::New<GeneratedImage>(source.Get());
    EXPECT_EQ(image->GetTypeName(), "generated image");
    EXPECT_EQ(image->GetAlphaMode(), AlphaMode::Premultiplied);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(image->GetInnerRectangle(), (Image::InnerRectangle{0, 0, 6, 3}));
    RefPtr<ImageBuffer> buffer;
    ASSERT_TRUE(image->GetImageBuffer(buffer));
    ASSERT_NE(dynamic_cast<GLTextureBuffer*>(buffer.Get()), nullptr);
    EXPECT_TRUE(image->GetBufferImage()->GetFormat()->Equals(*PixelFormat::FromName("gl-rgba8")));
    // A lower bound of 72 bytes, four per pixel, which leaves room for whatever else the image
    // counts.
    EXPECT_GE(image->GetExternalSize(), 4u * 6 * 3);
    ExpectPixels(*image->GetBufferImage(), 40);

    // An empty source is valid and gives an empty image; a null source is an error.
    GeneratedImage* empty = GC::New<GeneratedImage>(MemoryImage(0, 0, 0).Get());
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_EQ(empty->GetHeight(), 0);
    EXPECT_THROW(GC::New<GeneratedImage>(nullptr), NullPointerException);
}

TEST_F(GLImageTest, TextureRegionShowsOnlyOpenGLTextures)
{
    try
    {
        GC::New<TextureRegion>(MemoryImage(2, 2, 0));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "image: Not an OpenGL texture buffer.");
    }
    // The factory makes the image's storage a GL texture, which is what the region demands. The
    // memory image above has the wrong kind of buffer and is refused.
    const RefPtr<BufferImage> texture = FormattedImage::CreateWithFactory(
        12, 5, PixelFormat::FromName("gl-rgba8"), &GLTextureBuffer::CreateBuffer);
    TextureRegion* region = GC::New<TextureRegion>(texture);
    EXPECT_EQ(region->GetAlphaMode(), AlphaMode::PremultipliedAdditive);
    // The region shows the given image itself and makes no copy.
    EXPECT_EQ(region->GetBufferImage(), texture.Get());
    EXPECT_EQ(region->GetBounds(), (RectI{0, 12, 0, 5}));
}

TEST_F(GLImageTest, LiveImageCopiesOncePerChangeOfItsSource)
{
    const RefPtr<BufferImage> source = MemoryImage(8, 4, 1);
    LiveImage* image = GC::New<LiveImage>(source, AlphaMode::Opaque);
    EXPECT_EQ(image->GetAlphaMode(), AlphaMode::Opaque);
    BufferImage* texture = image->GetBufferImage();
    ExpectPixels(*texture, 1);

    // Overwrite the texture behind the image's back: asking again without a change keeps it.
    {
        ImageLock lock(*texture, "mark", LockMode::ReadWrite);
        texture->SetPixel(0, 0, 0xFF123456u);
    }
    // Asking for the size must not trigger a copy either, or the marked pixel would be lost.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(image->GetWidth() + image->GetHeight(), 12);
    {
        // Locks what the image returns now but reads through the earlier pointer, so this also
        // relies on the texture object staying the same.
        ImageLock lock(*image->GetBufferImage(), "look", LockMode::ReadOnly);
        EXPECT_EQ(texture->GetPixel(0, 0), 0xFF123456u);
    }

    // A producer thread writes a new frame under the source's lock.
    std::thread producer(
        [&]
        {
            ImageLock lock(*source, "frame", LockMode::WriteOnly);
            for (std::uint32_t y = 0; y < 4; ++y)
                for (std::uint32_t x = 0; x < 8; ++x)
                    source->SetPixel(x, y, Color(x, y, 77));
        });
    // Joining first guarantees that the frame is complete and its lock released before the image
    // looks for a change.
    producer.join();
    // The new seed differs in each pixel from the old frame, and the check includes the marked
    // pixel at 0,0, so a skipped or partial copy would fail.
    ExpectPixels(*image->GetBufferImage(), 77);
}

} // namespace
} // namespace Corvanth
