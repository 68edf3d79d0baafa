#include "media/image/TextureAtlas.h"

#include "media/support/MediaTestSupport.h"
#include "core/GC.h"
#include "media/image/ImageLoader.h"
#include "media/image/LoadedImage.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/FragmentProgramOperation.h"
#include "platform/gl/RenderOperation.h"
#include "support/gl/GLTestWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::ReadColors;
using Testing::Rgba;

constexpr std::int32_t kSide = 200;

// Every pixel its own colour, some translucent (premultiplied), so that any sample taken from
// the wrong place or blended with the wrong neighbour shows.
std::vector<std::uint32_t> Pattern(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t alpha = (x + y) % 3 == 0 ? 128 : 255;
            colors.push_back(Rgba((37 * x + 11) % 256 * alpha / 255, (53 * y + 7) % 256 * alpha / 255,
                                  (90 + 29 * (x ^ y)) % 256 * alpha / 255, alpha));
        }
    return colors;
}

// Left half transparent, right half opaque.
std::vector<std::uint32_t> HalfClear(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            colors.push_back(x < width / 2 ? 0u : Rgba(0, 0, 255, 255));
    return colors;
}

class TextureAtlasTest : public testing::Test
{
protected:
    TextureAtlasTest() : window(kSide, kSide)
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kSide), std::uint32_t(kSide), format), format);
        window.PushPixelProjection();
    }

    void Write(const std::string& name, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint32_t>& colors)
    {
        GC::New<ImageLoader>(data.fileSystem)->SaveImage(name, Testing::MakeImage("rgba32", width, height, colors));
    }

    ImageLoader* Loader(const RefPtr<TextureAtlas>& atlas)
    {
        auto* loader = GC::New<ImageLoader>(data.fileSystem);
        loader->SetTextureAtlas(atlas);
        return loader;
    }

    LoadedImage* Load(ImageLoader* loader, const std::string& name)
    {
        return dynamic_cast<LoadedImage*>(loader->LoadNamedImage(ImageLoadOptions{}, name));
    }

    // The whole window after drawing the image alone on a cleared frame.
    std::vector<std::uint32_t> Drawn(RenderOperation* operation, Image* image, const RectF& destination,
                                     const RectF& source)
    {
        window.Context().ClearTransparent();
        operation->DrawRect(image, destination, source);
        return window.ReadPixels(0, 0, kSide, kSide);
    }

    Testing::GLTestWindow window;
    GLBlitManager* manager = nullptr;
    DataFolder data;
    RefPtr<TextureAtlas> atlas = MakeRef<TextureAtlas>();
};

TEST_F(TextureAtlasTest, PicturesShareAPageAndDrawTheirOwnPixelsEdgesIncluded)
{
    Write("pattern.png", 9, 7, Pattern(9, 7));
    Write("white.png", 6, 6, std::vector<std::uint32_t>(36, Rgba(255, 255, 255, 255)));
    Write("black.png", 5, 9, std::vector<std::uint32_t>(45, Rgba(0, 0, 0, 255)));
    ImageLoader* shared = Loader(atlas);
    // White and black pictures packed round the pattern: any bleed into it shows.
    LoadedImage* white = Load(shared, "white.png");
    LoadedImage* pattern = Load(shared, "pattern.png");
    LoadedImage* black = Load(shared, "black.png");
    LoadedImage* alone = Load(Loader(nullptr), "pattern.png");
    ASSERT_TRUE(white && pattern && black && alone);

    EXPECT_TRUE(pattern->IsInAtlas());
    EXPECT_FALSE(alone->IsInAtlas());
    EXPECT_EQ(atlas->GetPageCount(), 1u);
    EXPECT_EQ(pattern->GetBufferImage(), white->GetBufferImage());
    EXPECT_EQ(pattern->GetBufferImage(), black->GetBufferImage());
    EXPECT_EQ(pattern->GetBufferImage()->GetWidth(), TextureAtlas::kPageSide);
    EXPECT_NE(pattern->GetOriginX() + 1000 * pattern->GetOriginY(), white->GetOriginX() + 1000 * white->GetOriginY());
    EXPECT_EQ(pattern->GetWidth(), alone->GetWidth());
    EXPECT_EQ(pattern->GetInnerRectangle(), alone->GetInnerRectangle());
    // The page holds the picture at its origin.
    const std::vector<std::uint32_t> page = ReadColors(*pattern->GetBufferImage());
    const std::vector<std::uint32_t> own = ReadColors(*alone->GetBufferImage());
    for (std::uint32_t y = 0; y < 7; ++y)
        for (std::uint32_t x = 0; x < 9; ++x)
            ASSERT_EQ(page[(pattern->GetOriginY() + y) * TextureAtlas::kPageSide + pattern->GetOriginX() + x],
                      own[y * 9 + x])
                << x << "," << y;
    // Drawing that needs the picture alone gets a texture with just its pixels.
    BufferImage* standalone = pattern->GetStandaloneBufferImage();
    ASSERT_NE(standalone, nullptr);
    EXPECT_NE(standalone, pattern->GetBufferImage());
    EXPECT_EQ(ReadColors(*standalone), own);
    EXPECT_EQ(alone->GetStandaloneBufferImage(), alone->GetBufferImage());

    struct Case
    {
        const char* style;
        RectF destination;
        RectF source;
    };
    const RectF whole{0.0f, 9.0f, 0.0f, 7.0f};
    const Case cases[] = {
        {"", {10, 19, 10, 17}, whole},
        // Magnified at a fractional place: bilinear samples all along the edges.
        {"", {20.25f, 52.75f, 30.5f, 55.0f}, whole},
        {"", {5.0f, 10.4f, 150.0f, 154.2f}, whole},
        // A part from inside the picture, magnified, and one reaching its edge.
        {"", {60, 130, 60, 120}, {1.5f, 6.0f, 2.5f, 5.0f}},
        {"", {60, 130, 130, 190}, {4.0f, 9.0f, 3.0f, 7.0f}},
        // The outline program samples the neighbours of every pixel.
        {"Outline", {20, 110, 100, 170}, whole},
        {"Sepia", {120, 190, 10, 65}, whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("style '") + c.style + "' at " + std::to_string(c.destination.left) + "," +
                     std::to_string(c.destination.top));
        RenderOperation* operation = manager->GetStyleOperation(nullptr, Matrix4::Identity(), c.style);
        const std::vector<std::uint32_t> expected = Drawn(operation, alone, c.destination, c.source);
        const std::vector<std::uint32_t> actual = Drawn(operation, pattern, c.destination, c.source);
        std::size_t drawnPixels = 0;
        std::size_t different = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            drawnPixels += expected[i] != 0;
            different += expected[i] != actual[i];
        }
        EXPECT_GT(drawnPixels, 0u);
        EXPECT_EQ(different, 0u) << "of " << drawnPixels << " drawn pixels";
    }
    // The mask program samples its mask at the picture's own coordinates, so a picture on a page
    // is drawn from its copy alone.
    auto* masked = GC::New<MultiTextureProgramOperation>(alone);
    masked->SetManager(manager);
    masked->Prepare();
    const RectF maskedAt{140, 176, 100, 128};
    const std::vector<std::uint32_t> expected = Drawn(masked, alone, maskedAt, whole);
    const std::vector<std::uint32_t> actual = Drawn(masked, pattern, maskedAt, whole);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](std::uint32_t pixel) { return pixel != 0; }), 0);
    EXPECT_EQ(actual, expected);
    window.DumpFrame();
}

TEST_F(TextureAtlasTest, HitTestsSeeOnlyThePicturesOwnPixels)
{
    // Taller than the next picture's margins, so that this goes beside it rather than below.
    Write("solid.png", 4, 12, std::vector<std::uint32_t>(48, Rgba(255, 0, 0, 255)));
    Write("half.png", 8, 4, HalfClear(8, 4));
    ImageLoader* shared = Loader(atlas);
    LoadedImage* solid = Load(shared, "solid.png");
    LoadedImage* half = Load(shared, "half.png");
    LoadedImage* alone = Load(Loader(nullptr), "half.png");
    ASSERT_TRUE(solid && half && alone);
    ASSERT_EQ(half->GetBufferImage(), solid->GetBufferImage());
    // Packed beside the opaque picture, with its clear half towards it.
    ASSERT_GT(half->GetOriginX(), solid->GetOriginX());
    ASSERT_EQ(half->GetOriginY(), solid->GetOriginY());

    const std::int32_t x0 = half->GetOriginX();
    const std::int32_t y0 = half->GetOriginY();
    EXPECT_FALSE(half->HitTest(x0, y0, 4, 4));
    EXPECT_TRUE(half->HitTest(x0 + 4, y0 + 3, 1, 1));
    // Reaching past the picture onto the neighbour's pixels finds nothing there.
    EXPECT_FALSE(half->HitTest(x0 - 8, y0, 12, 4));
    EXPECT_FALSE(half->HitTest(x0 + 8, y0, 5, 4));

    // Through the operation, as the GUI tests pixels: the same answer as the picture alone, for
    // every pixel of a magnified draw.
    RenderOperation* operation = manager->GetStyleOperation(nullptr, Matrix4::Identity(), "");
    const RectF destination{10, 42, 10, 26};
    const RectF source{0, 8, 0, 4};
    for (float y = 8.5f; y < 28.0f; y += 1.0f)
        for (float x = 8.5f; x < 44.0f; x += 1.0f)
        {
            const RectF test{x, x + 1.0f, y, y + 1.0f};
            ASSERT_EQ(operation->HitTest(half, destination, source, test),
                      operation->HitTest(alone, destination, source, test))
                << x << "," << y;
        }
    EXPECT_TRUE(operation->HitTest(half, destination, source, RectF{40, 41, 20, 21}));
    EXPECT_FALSE(operation->HitTest(half, destination, source, RectF{12, 13, 20, 21}));
}

TEST_F(TextureAtlasTest, LargePicturesAndOtherLoadersKeepTexturesOfTheirOwn)
{
    const std::uint32_t big = TextureAtlas::kMaxPictureSide + 1;
    Write("wide.png", big, 2, std::vector<std::uint32_t>(big * 2, Rgba(0, 255, 0, 255)));
    Write("small.png", 3, 3, std::vector<std::uint32_t>(9, Rgba(0, 0, 255, 255)));
    ImageLoader* shared = Loader(atlas);
    LoadedImage* wide = Load(shared, "wide.png");
    LoadedImage* small = Load(shared, "small.png");
    ASSERT_TRUE(wide && small);
    EXPECT_FALSE(wide->IsInAtlas());
    EXPECT_EQ(wide->GetBufferImage()->GetWidth(), big);
    EXPECT_EQ(wide->GetOriginX(), 0);
    EXPECT_NE(wide->GetBufferImage(), small->GetBufferImage());
    EXPECT_TRUE(small->IsInAtlas());
    EXPECT_EQ(atlas->GetPageCount(), 1u);

    EXPECT_TRUE(TextureAtlas::Fits(TextureAtlas::kMaxPictureSide, TextureAtlas::kMaxPictureSide));
    EXPECT_FALSE(TextureAtlas::Fits(0, 4));
    EXPECT_FALSE(TextureAtlas::Fits(4, big));
    // Without an atlas nothing changes: the loader's pictures have textures of their own.
    LoadedImage* own = Load(GC::New<ImageLoader>(data.fileSystem), "small.png");
    EXPECT_FALSE(own->IsInAtlas());
    EXPECT_EQ(own->GetBufferImage()->GetWidth(), 3u);
}

TEST_F(TextureAtlasTest, FreedPlacesAreTakenAgainAndAnEmptyPageIsLetGo)
{
    const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
    const std::vector<std::uint32_t> pixels(40 * 40, Rgba(9, 9, 9, 255));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    TextureAtlas::Place first;
    TextureAtlas::Place second;
    TextureAtlas::Place third;
    ASSERT_TRUE(atlas->Add(40, 40, format, bytes, 160, first));
    ASSERT_TRUE(atlas->Add(40, 40, format, bytes, 160, second));
    EXPECT_EQ(first.page, second.page);
    EXPECT_EQ(first.x, TextureAtlas::kMargin);
    EXPECT_EQ(TextureAtlas::GetPlaceBytes(first), 4u * 44 * 44);
    atlas->Remove(first);
    // A smaller picture takes the freed place rather than new room.
    ASSERT_TRUE(atlas->Add(30, 20, format, bytes, 160, third));
    EXPECT_EQ(third.x, first.x);
    EXPECT_EQ(third.y, first.y);
    EXPECT_FALSE(atlas->Add(TextureAtlas::kMaxPictureSide + 1, 1, format, bytes, 160, first));
    atlas->Remove(second);
    atlas->Remove(third);
    EXPECT_EQ(atlas->GetPageCount(), 0u);

    // Collected images give their places back.
    Write("icon.png", 4, 4, std::vector<std::uint32_t>(16, Rgba(1, 2, 3, 255)));
    [this]
    {
        ImageLoader* shared = Loader(atlas);
        ASSERT_TRUE(Load(shared, "icon.png")->IsInAtlas());
        ASSERT_TRUE(Load(shared, "icon.png")->IsInAtlas());
    }();
    EXPECT_EQ(atlas->GetPageCount(), 1u);
    GC::Collect();
    EXPECT_EQ(atlas->GetPageCount(), 0u);
}

} // namespace
} // namespace Corvanth
