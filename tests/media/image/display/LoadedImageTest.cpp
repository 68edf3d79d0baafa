/*
 * Tests loading a named picture file into an OpenGL texture, from the reduction of high-resolution
 * files to hit tests and drawing. Most tests write a PNG of coloured blocks into a temporary data
 * folder, load it with a loader for a chosen art scale, and read the texture back to compare it
 * with the same block pattern at the expected size. The rest cover names that cannot be loaded,
 * sRGB contexts and images named by draw styles. They need a window with a GL context, which the
 * base fixture provides.
 */
#include "media/image/LoadedImage.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/art/ArtArchiveManager.h"
#include "media/image/ImageLoader.h"
#include "platform/gl/BlitStyle.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/SrgbAlphaCorrection.h"
#include "support/gl/GLTestWindow.h"
#include "support/gl/TestBlitManager.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::GLWindowTest;
using Testing::ReadColors;
using Testing::Rgba;
using Testing::TestBlitManager;

constexpr std::uint32_t kClear = 0;

// Opaque colours in square blocks of the given side (so that every halving down to one pixel per
// block keeps them exactly), except the blocks of the left half, which are fully transparent.
std::uint32_t BlockColor(std::uint32_t blockX, std::uint32_t blockY, std::uint32_t blocksWide)
{
    // The division truncates, so with 5 blocks in a row blocks 0 and 1 are clear, and a row with a
    // single block has no clear part at all.
    if (blockX < blocksWide / 2)
        return kClear;
    // The channels wrap at 256: in column 7 red is 280 % 256 = 24. Neighbouring columns and rows
    // still differ, so a shifted or swapped block shows up in the comparison.
    return Rgba(40 * blockX % 256, 60 * blockY % 256, 200, 255);
}

// The side need not divide evenly by the block: a 6 x 4 picture with blocks of 4 gets columns 0 to
// 3 from block 0 and columns 4 and 5 from block 1. The number of blocks passed on is then 6 / 4 =
// 1, so nothing in that picture is transparent.
std::vector<std::uint32_t> BlockPixels(std::uint32_t width, std::uint32_t height, std::uint32_t block)
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            colors.push_back(BlockColor(x / block, y / block, width / block));
    return colors;
}

// Alpha exact, each colour channel at most one step lower.
void ExpectNearlyEqual(const std::vector<std::uint32_t>& actual, const std::vector<std::uint32_t>& expected)
{
    // Ends the function before the loop could index past the shorter vector. The top byte of a
    // pixel is its alpha, and the loop over shifts 0, 8 and 16 covers the colour channels.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i] >> 24, expected[i] >> 24) << "pixel " << i;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int got = static_cast<int>((actual[i] >> shift) & 0xFF);
            const int want = static_cast<int>((expected[i] >> shift) & 0xFF);
            EXPECT_TRUE(got == want || got == want - 1)
                << "pixel " << i << " channel " << shift / 8 << ": " << got << " for " << want;
        }
    }
}

class LoadedImageTest : public GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        TestBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);
    }

    // Saves a PNG of blocks through the project's own encoder.
    void WriteBlocks(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t block)
    {
        GC::New<ImageLoader>(data.fileSystem)
            ->SaveImage(name, Testing::MakeImage("rgba32", width, height, BlockPixels(width, height, block)));
    }

    // An art scale of 0 stands for a loader without an art archive manager; a positive one gives
    // it a new manager with that scale. Each call returns a separate loader.
    ImageLoader* Loader(float artScale)
    {
        ArtArchiveManager* manager =
            artScale > 0 ? GC::New<ArtArchiveManager>(data.fileSystem, artScale) : nullptr;
        return GC::New<ImageLoader>(data.fileSystem, manager);
    }

    DataFolder data;
};

TEST_F(LoadedImageTest, HighResolutionFilesAreReducedToTheArtScale)
{
    struct Case
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        float artScale; // 0: no art archive manager
        std::int32_t textureWidth;
        std::int32_t textureHeight;
        std::int32_t zoom;
    };
    const Case cases[] = {
        {"x@2x.png", 20, 10, 1.0f, 10, 5, 1},  {"x@2x.png", 20, 10, 2.0f, 20, 10, 2},
        {"x@2x.png", 20, 10, 1.5f, 20, 10, 2}, {"x@2x.png", 20, 10, 0.0f, 20, 10, 2},
        {"y@4x.png", 16, 8, 1.0f, 4, 2, 1},    {"y@4x.png", 16, 8, 2.0f, 8, 4, 2},
        {"y@4x.png", 16, 8, 0.0f, 16, 8, 4},   {"a@2x.b@4x.png", 16, 8, 1.0f, 4, 2, 1},
        {"plain.png", 6, 4, 1.0f, 6, 4, 1},    {"Capitals.PNG", 6, 4, 2.0f, 6, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.artScale));
        const std::uint32_t block = 4;
        WriteBlocks(c.name, c.width, c.height, block);
        Image* image = Loader(c.artScale)->LoadNamedImage(ImageLoadOptions{}, c.name);
        ASSERT_NE(dynamic_cast<LoadedImage*>(image), nullptr);
        EXPECT_EQ(image->GetTypeName(), "image");
        EXPECT_EQ(image->GetAlphaMode(), AlphaMode::Premultiplied);
        EXPECT_EQ(image->GetZoom(), c.zoom);
        EXPECT_EQ(image->GetOuterWidth(), c.textureWidth);
        EXPECT_EQ(image->GetOuterHeight(), c.textureHeight);
        // The outer size counts texture pixels and the plain size logical ones: a texture of 20
        // pixels with zoom 2 is 10 wide.
        EXPECT_EQ(image->GetWidth(), c.textureWidth / c.zoom);
        EXPECT_EQ(image->GetHeight(), c.textureHeight / c.zoom);
        const float w = static_cast<float>(image->GetWidth());
        const float h = static_cast<float>(image->GetHeight());
        EXPECT_EQ(image->GetInnerRectangle(), (Image::InnerRectangle{0, 0, w, h}));

        BufferImage* texture = image->GetBufferImage();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(dynamic_cast<GLTextureBuffer*>(texture->GetBuffer().Get()), nullptr);
        ASSERT_EQ(texture->GetWidth(), static_cast<std::uint32_t>(c.textureWidth));
        ASSERT_EQ(texture->GetHeight(), static_cast<std::uint32_t>(c.textureHeight));
        // Each block is one colour, so the reduced texture shows the blocks at the smaller size
        // (the return from linear light truncates, which may cost a step per channel).
        const std::uint32_t reducedBlock = block * c.textureWidth / c.width;
        ExpectNearlyEqual(ReadColors(*texture),
                          BlockPixels(texture->GetWidth(), texture->GetHeight(), reducedBlock));
        EXPECT_GT(image->GetExternalSize(), 0u);
    }
}

// Found by the PC1 archive fuzzer: a picture without columns copied its rows from a null address
// (a zero-byte memcpy, which UndefinedBehaviorSanitizer reports); it loads as an empty image.
TEST_F(LoadedImageTest, APictureWithoutColumnsLoadsAsAnEmptyImage)
{
    std::string file;
    // The words are written low byte first by shifting, so the file has the same bytes whatever
    // the byte order of the machine.
    for (const std::uint32_t word : {0x66314350u, 0u, 5u, 615530u, 2u, 2u, 0u, 0u})
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>(word >> (8 * i)));
    file += std::string(2, '\0');
    data.dir.WriteFile("empty.pc1", file);
    Image* image = Loader(1.0f)->LoadNamedImage(ImageLoadOptions{}, "empty.pc1");
    ASSERT_NE(dynamic_cast<LoadedImage*>(image), nullptr);
    // The empty image keeps its height of 5 although it has no pixels, and a hit test at its
    // origin must answer false.
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetHeight(), 5);
    EXPECT_FALSE(image->HitTest(0, 0, 1, 1));
}

TEST_F(LoadedImageTest, HalvingsTruncateOddSizes)
{
    // Two halvings take 10 x 12 to 5 x 6 and then to 2 x 3: the odd width of 5 loses its last
    // column instead of being rounded up.
    WriteBlocks("odd@4x.png", 10, 12, 2);
    Image* image = Loader(1.0f)->LoadNamedImage(ImageLoadOptions{}, "odd@4x.png");
    EXPECT_EQ(image->GetBufferImage()->GetWidth(), 2u);
    EXPECT_EQ(image->GetBufferImage()->GetHeight(), 3u);
    EXPECT_EQ(image->GetZoom(), 1);
    EXPECT_EQ(image->GetWidth(), 2);

    // Kept whole, the 10 pixels cannot be split into logical pixels of four.
    try
    {
        Loader(0.0f)->LoadNamedImage(ImageLoadOptions{}, "odd@4x.png");
        ADD_FAILURE() << "loaded without a manager";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Outer rectangle must be aligned to non-high-DPI pixels.");
    }
}

TEST_F(LoadedImageTest, TheHitTestFollowsTheVisiblePixels)
{
    // The left half is transparent; at art scale 1.0 the texture is 10 x 5.
    WriteBlocks("hit@2x.png", 20, 10, 2);
    Image* image = Loader(1.0f)->LoadNamedImage(ImageLoadOptions{}, "hit@2x.png");
    ASSERT_EQ(image->GetOuterWidth(), 10);
    struct Case
    {
        std::int32_t x, y, width, height;
        bool hit;
    };
    // One visible pixel inside the rectangle is enough: the one at 4,4 with width 2 covers the
    // clear column 4 and the opaque column 5 and hits. Rectangles wholly outside the picture, to
    // the left or right, miss without an error.
    const Case cases[] = {
        {0, 0, 5, 5, false}, {5, 0, 1, 1, true},   {4, 4, 2, 1, true},   {9, 4, 1, 1, true},
        {4, 0, 1, 5, false}, {-3, 0, 3, 5, false}, {10, 0, 4, 4, false}, {0, 0, 10, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image->HitTest(c.x, c.y, c.width, c.height), c.hit)
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
}

TEST_F(LoadedImageTest, NamesThatCannotBecomeImagesFail)
{
    WriteBlocks("present.png", 4, 4, 2);
    data.dir.WriteFile("clip.avi", "RIFF");
    data.dir.WriteFile("art.pc3", "not an archive");
    struct Case
    {
        const char* name;
        float artScale;
        const char* message;
    };
    const Case cases[] = {
        {"noextension", 1.0f, "Image format not supported."},
        {"present.png.", 1.0f, "Image format not supported."},
        // Far too short to be a movie.
        {"clip.avi", 1.0f, "Unable to interpret video."},
        // Without a manager an art name is a plain file name.
        {"art.pc3", 0.0f, "Image format not supported."},
        // Not a container: an archive without chains.
        {"art.pc3", 1.0f, "Requested image chain '' not found in 'art.pc3'."},
        {"2;3;0;walk;1;art.pc3", 2.0f, "Requested image chain 'walk' not found in 'art.pc3'."},
    };
    for (const Case& c : cases)
    {
        try
        {
            Loader(c.artScale)->LoadNamedImage(ImageLoadOptions{}, c.name);
            ADD_FAILURE() << c.name << " loaded";
        }
        catch (const std::exception& error)
        {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
    // The table above catches any std::exception and compares only the text, so the exception
    // types are pinned here.
    EXPECT_THROW(Loader(1.0f)->LoadNamedImage(ImageLoadOptions{}, "art.pc3"), InvalidOperationException);
    EXPECT_THROW(Loader(1.0f)->LoadNamedImage(ImageLoadOptions{}, "missing.png"), FileNotFoundException);
    EXPECT_THROW(ImageLoader::LoadNamedImageFor(nullptr, "present.png"), NullPointerException);
    EXPECT_THROW(GC::New<LoadedImage>(nullptr, "present.png", ImageLoadOptions{}, nullptr),
                 NullPointerException);
    // The same static helper that refuses a null loader above must load the picture when it gets a
    // real one.
    EXPECT_EQ(ImageLoader::LoadNamedImageFor(Loader(1.0f), "present.png")->GetWidth(), 4);
}

TEST_F(LoadedImageTest, AnSrgbContextGetsSrgbTexturesWithCorrectedColours)
{
    const std::vector<std::uint32_t> colors = {Rgba(255, 128, 0, 255), Rgba(200, 100, 50, 128), 0,
                                               Rgba(90, 90, 90, 64)};
    GC::New<ImageLoader>(data.fileSystem)->SaveImage("glass.png", Testing::MakeImage("rgba32", 2, 2, colors));
    ImageLoader* loader = Loader(1.0f);
    // Read while the context is not in sRGB mode, to serve as the reference. This must come before
    // SetSrgb(true) below.
    const std::vector<std::uint32_t> plain =
        ReadColors(*loader->LoadNamedImage(ImageLoadOptions{}, "glass.png")->GetBufferImage());

    if (!window->Context().SupportsSrgb())
        GTEST_SKIP() << "no sRGB frame buffers on this driver";
    // The mode is on only during the second load. It is switched off again before the pixels are
    // read, so both textures are read back in the same state. The same loader is asked for the
    // same name twice and must return a texture in the new format.
    window->Context().SetSrgb(true);
    BufferImage* texture = loader->LoadNamedImage(ImageLoadOptions{}, "glass.png")->GetBufferImage();
    window->Context().SetSrgb(false);
    EXPECT_EQ(texture->GetFormat(), PixelFormat::FromName("gl-srgba8"));
    const std::vector<std::uint32_t> corrected = ReadColors(*texture);
    ASSERT_EQ(corrected.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        // CorrectPixel changes the four bytes in place, so it works on a copy and the reference
        // stays intact for the checks after the loop.
        std::uint32_t expected = plain[i];
        SrgbAlphaCorrection::CorrectPixel(reinterpret_cast<std::uint8_t*>(&expected));
        EXPECT_EQ(corrected[i], expected) << "pixel " << i;
    }
    // Opaque and empty pixels stay; the translucent ones are corrected.
    EXPECT_EQ(corrected[0], plain[0]);
    EXPECT_EQ(corrected[2], 0u);
    EXPECT_NE(corrected[1], plain[1]);
}

TEST_F(LoadedImageTest, TheTextureDrawsOnTheWindow)
{
    WriteBlocks("shown@2x.png", 20, 10, 2);
    Image* image = Loader(2.0f)->LoadNamedImage(ImageLoadOptions{}, "shown@2x.png");
    auto* texture = dynamic_cast<GLTextureBuffer*>(image->GetBufferImage()->GetBuffer().Get());
    ASSERT_NE(texture, nullptr);

    // Enlarged eight times: each two-pixel block becomes 16 x 16 window pixels.
    window->PushPixelProjection();
    window->Context().ClearTransparent();
    texture->BindTexture();
    Testing::GLTestWindow::DrawTexturedQuad(0, 0, 160, 80, 1.0f, 1.0f);
    texture->UnbindTexture();
    window->DumpFrame();
    // Reads the middle of each 16 x 16 square, for block 3,2 at 56,40, so that colours blended at
    // the edges cannot disturb the result. Columns 0 to 4 are transparent and must match the
    // cleared window.
    for (std::uint32_t blockY = 0; blockY < 5; ++blockY)
        for (std::uint32_t blockX = 0; blockX < 10; ++blockX)
            EXPECT_EQ(window->ReadPixelFromTop(blockX * 16 + 8, blockY * 16 + 8),
                      BlockColor(blockX, blockY, 10))
                << blockX << "," << blockY;
}

TEST_F(LoadedImageTest, MaskTermsOfDrawStylesLoadTheirImages)
{
    WriteBlocks("edge@2x.png", 8, 4, 2);
    // Installs the loader that draw styles use for named images. It is held statically by
    // BlitStyle, so the last line of the test takes it out again for the tests that follow.
    InstallMediaHooks();
    ASSERT_TRUE(BlitStyle::HasNamedImageLoader());
    const auto files = MakeRef<NativeFileSystem>(data.dir.Path().string());

    // The "$" separates two terms, the mask and Solid, and both must take effect.
    const BlitStyle style = BlitStyle::Parse(files.Get(), "Mask: edge@2x.png$Solid");
    Image* mask = style.GetMaskImage();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(style.IsSolid());
    EXPECT_EQ(mask->GetTypeName(), "image");
    // No art archive manager: the file keeps its pixels as zoom 2.
    EXPECT_EQ(mask->GetZoom(), 2);
    EXPECT_EQ(mask->GetWidth(), 4);
    // Compared exactly, without the tolerance of ExpectNearlyEqual, because a file that is not
    // reduced does not pass through linear light.
    EXPECT_EQ(ReadColors(*mask->GetBufferImage()), BlockPixels(8, 4, 2));
    // The mask is loaded while the style is parsed, so a missing file already fails in Parse and
    // not at the first drawing.
    EXPECT_THROW(BlitStyle::Parse(files.Get(), "Mask: none.png"), FileNotFoundException);
    BlitStyle::SetNamedImageLoader(nullptr);
}

} // namespace
} // namespace Corvanth
