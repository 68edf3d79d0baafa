/*
 * Checks which render operation the blit manager picks for a style, how styles and masks are
 * parsed, and what the operations draw. A Scene supplies a window and a manager; a style text goes
 * through the manager to an operation, which draws an image that the test reads back pixel by
 * pixel. The tests without pixels look at type names, factors and depth rules instead, and hide
 * driver extensions to reach the fallbacks. State tests set the depth state first, draw, and then
 * query the context and OpenGL, because a draw must leave the state as it found it even when it
 * throws.
 */
#include "platform/gl/RenderOperation.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "platform/gl/BlitStyle.h"
#include "platform/image/BufferImage.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/FragmentProgramOperation.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/TexturedOperation.h"
#include "support/gl/GLTestWindow.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GLTestWindow;

constexpr std::int32_t kSide = 64;

// "rgba32" pixels, premultiplied.
RefPtr<BufferImage> MemoryImage(std::uint32_t width, std::uint32_t height,
                                const std::vector<std::uint32_t>& pixels)
{
    RefPtr<BufferImage> image = FormattedImage::Create(width, height, PixelFormat::FromName("rgba32"));
    // The lock lasts until the function returns, so it covers the SetPixel calls below.
    ImageLock lock(*image, "fill", LockMode::WriteOnly);
    // The values are laid out row by row and the vector must hold at least width * height of them;
    // its size is not checked. In a 5 x 5 image, pixel (2, 1) is entry 1 * 5 + 2 = 7.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image->SetPixel(x, y, pixels[y * width + x]);
    return image;
}

RefPtr<BufferImage> SolidImage(std::uint32_t width, std::uint32_t height, std::uint32_t pixel)
{
    // Widening width first makes the product a std::size_t, so it is not limited to 32 bits.
    return MemoryImage(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel));
}

// An image whose pixels never reached a texture.
class UntexturedImage : public Image
{
public:
    explicit UntexturedImage(const RefPtr<BufferImage>& pixels, int alphaMode = AlphaMode::Premultiplied)
        : m_pixels(pixels), m_alphaMode(alphaMode)
    {
        SetWholeGeometry(pixels->GetWidth(), pixels->GetHeight());
    }
    int GetAlphaMode() const override { return m_alphaMode; }
    BufferImage* GetBufferImage() override { return m_pixels.Get(); }

private:
    // Keeps the pixels alive for as long as the image, because GetBufferImage hands out a bare
    // pointer.
    RefPtr<BufferImage> m_pixels;
    int m_alphaMode;
};

// A window with the OpenGL blit manager, optionally on a driver without some extensions.
class Scene
{
public:
    explicit Scene(std::vector<std::string> hiddenExtensions = {})
        : window(kSide, kSide, GLCapabilityMask{std::move(hiddenExtensions), {}})
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        // The manager is created in the constructor body, after window, since its work needs the
        // OpenGL context that the window brings.
        manager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kSide), std::uint32_t(kSide), format), format);
        window.PushPixelProjection();
    }

    RenderOperation* Style(const std::string& text)
    {
        // The matrix is the identity, so the colour effect comes from the text alone. There is no
        // file system to load images from.
        return manager->GetStyleOperation(nullptr, Matrix4::Identity(), text);
    }

    // Declared first so that it is built before the other member and destroyed after it.
    GLTestWindow window;
    // Not owned through this pointer: Scene never deletes it.
    GLBlitManager* manager = nullptr;
};

std::string TypeOf(RenderOperation* operation)
{
    return std::string(operation->GetTypeName());
}

TEST(BlitManagerFactory, PicksTheCheapestOperationTheDriverCanRun)
{
    struct Case
    {
        const char* text;
        const char* withPrograms;
        const char* withoutPrograms;
    };
    // Additive: 0.5 is done by blending alone, while 1.5 needs a matrix program. Without programs
    // the matrix styles fall back to the textured operation, but Outline becomes the null
    // operation. Modulate$Outline stays a multiply blend on both drivers, and the empty term at
    // the end of Sepia$ yields the textured operation even where programs exist.
    const Case cases[] = {
        {"Additive: 0.5", "additive blend operation", "additive blend operation"},
        {"Additive: 1.5", "matrix program operation", "textured operation"},
        {"Shadow: 0.5", "tinted operation", "tinted operation"},
        {"Black", "tinted operation", "tinted operation"},
        {"Sepia$Solid", "matrix program operation", "textured operation"},
        {"Sepia", "matrix program operation", "textured operation"},
        {"Sepia$", "textured operation", "textured operation"},
        {"Glow: Grayscale", "extended matrix program operation", "textured operation"},
        {"Modulate$Outline", "multiply blend operation", "multiply blend operation"},
        {"Outline", "parameterized program operation", "null operation"},
        {"Versatile", "matrix program operation", "textured operation"},
    };
    for (const bool programs : {true, false})
    {
        Scene scene(programs ? std::vector<std::string>{}
                             : std::vector<std::string>{"GL_ARB_fragment_program"});
        // Stops the test if hiding the extension had no effect; otherwise the second pass would
        // compare against the wrong column.
        ASSERT_EQ(scene.window.Context().SupportsFragmentPrograms(), programs);
        for (const Case& c : cases)
        {
            RenderOperation* operation = scene.Style(c.text);
            EXPECT_EQ(TypeOf(operation), programs ? c.withPrograms : c.withoutPrograms) << c.text;
            EXPECT_EQ(operation->GetManager(), scene.manager) << c.text;
        }
    }
}

TEST(BlitManagerFactory, TintFactorsAndSolidnessComeFromTheStyle)
{
    Scene scene;
    auto* additive = dynamic_cast<AdditiveBlendOperation*>(scene.Style("Additive: 0.5"));
    ASSERT_NE(additive, nullptr);
    EXPECT_FLOAT_EQ(additive->GetR(), 0.5f);
    // Alpha 0 next to a red factor of 0.5: the additive style adds colour but contributes no
    // alpha.
    EXPECT_FLOAT_EQ(additive->GetA(), 0.0f);
    auto* shadow = dynamic_cast<TintedOperation*>(scene.Style("Shadow: 0.5"));
    ASSERT_NE(shadow, nullptr);
    // Black at alpha 0.5 is what darkens the background by half; Black below differs only in
    // having alpha 1.
    EXPECT_EQ(shadow->GetR(), 0.0f);
    EXPECT_FLOAT_EQ(shadow->GetA(), 0.5f);
    auto* black = dynamic_cast<TintedOperation*>(scene.Style("Black"));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->GetB(), 0.0f);
    EXPECT_EQ(black->GetA(), 1.0f);
    auto* solid = dynamic_cast<MatrixProgramOperation*>(scene.Style("Sepia$Solid"));
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(solid->IsSolid());
    // Solidness is written into the program text as a move that forces alpha to 1. The colour
    // matrix is not part of the text, which is why Sepia and Grayscale can share one program once
    // both are solid.
    EXPECT_NE(solid->GetProgramSource().find("MOV texelColor.a, 1.0;\n"), std::string::npos);
    // Equal program texts share one compiled program.
    EXPECT_EQ(dynamic_cast<MatrixProgramOperation*>(scene.Style("Solid$Grayscale"))->GetProgram(),
              solid->GetProgram());
}

TEST(BlitManagerFactory, DefaultOperationAnswersOnlyTheEmptyIdentityStyle)
{
    Scene scene;
    RenderOperation* defaultOperation = scene.manager->GetDefaultOperation();
    EXPECT_EQ(TypeOf(defaultOperation), "textured operation");
    // This compares pointers: the empty style yields the default operation object itself, not an
    // equal one.
    EXPECT_EQ(scene.Style(""), defaultOperation);
    EXPECT_EQ(scene.manager->GetColorMatrixOperation(Matrix4::Identity()), defaultOperation);
    // An empty text is not enough for the default operation; the matrix has to be the identity as
    // well.
    RenderOperation* shadowed = scene.manager->GetStyleOperation(nullptr, ColorMatrix::Shadow(0.5f), "");
    EXPECT_NE(shadowed, defaultOperation);
    EXPECT_EQ(TypeOf(shadowed), "tinted operation");
    // Other matrices get a new operation on each call, even when the matrices are equal, so a
    // caller that wants to reuse one has to keep it.
    EXPECT_NE(scene.manager->GetColorMatrixOperation(ColorMatrix::Shadow(0.5f)),
              scene.manager->GetColorMatrixOperation(ColorMatrix::Shadow(0.5f)));
}

TEST(BlitManagerFactory, DepthWritesAndAlphaTestsFollowTheImageAndTheOperation)
{
    Scene scene;
    const RefPtr<BufferImage> pixels = SolidImage(2, 2, 0xFFFFFFFFu);
    struct Case
    {
        const char* style;
        int alphaMode; // -1: no image (fills)
        bool writesDepth;
        bool alphaTests;
    };
    // Opaque images and fills write depth but need no alpha test. Anything additive, whether by
    // style or by the image's alpha mode, does neither. Modulate does not write depth, yet still
    // tests alpha when the image is not opaque.
    const Case cases[] = {
        {"", AlphaMode::Premultiplied, true, true},
        {"", AlphaMode::PremultipliedAdditive, false, false},
        {"", AlphaMode::Opaque, true, false},
        {"", -1, true, false},
        {"Shadow: 0.5", AlphaMode::Premultiplied, true, true},
        {"Colorize: 1, 0.5, 0.5", AlphaMode::Premultiplied, true, true},
        {"Black", -1, true, false},
        {"Additive: 0.5", AlphaMode::Premultiplied, false, false},
        {"Modulate", AlphaMode::Premultiplied, false, true},
        {"Modulate", AlphaMode::Opaque, false, false},
        {"Sepia", AlphaMode::PremultipliedAdditive, false, false},
    };
    for (const Case& c : cases)
    {
        auto* operation = dynamic_cast<TexturedOperation*>(scene.Style(c.style));
        ASSERT_NE(operation, nullptr) << c.style;
        // The images serve only to report an alpha mode here; nothing is drawn, so they need no
        // texture.
        Image* image = c.alphaMode < 0 ? nullptr : GC::New<UntexturedImage>(pixels, c.alphaMode);
        EXPECT_EQ(operation->CanWriteDepth(image), c.writesDepth) << c.style << " mode " << c.alphaMode;
        EXPECT_EQ(operation->CanAlphaTest(image), c.alphaTests) << c.style << " mode " << c.alphaMode;
    }
}

TEST(BlitStyleParse, MaskTermsLoadThroughTheInstalledLoader)
{
    Scene scene;
    Image* mask = GC::New<GeneratedImage>(SolidImage(4, 4, 0xFFFFFFFFu).Get());
    std::vector<std::string> loaded;
    // The loader is shared by later parses and captures mask and loaded by reference, so it is
    // removed at the end of the test, before those locals go away.
    BlitStyle::SetNamedImageLoader(
        [&](FileSystem&, std::string_view name)
        {
            loaded.emplace_back(name);
            if (name == "missing.png")
                throw FileNotFoundException("missing.png");
            return mask;
        });
    const RefPtr<NativeFileSystem> files = MakeRef<NativeFileSystem>(std::string("."));

    // The dollar sign separates two terms. The first sends Art/edge.png, without the space after
    // the colon, to the loader; the second adds the colour effect. The mask then makes this a
    // multi-texture operation although Sepia alone is a matrix program.
    const BlitStyle style = BlitStyle::Parse(files.Get(), "Mask: Art/edge.png$Sepia");
    EXPECT_EQ(style.GetMaskImage(), mask);
    EXPECT_EQ(loaded, std::vector<std::string>{"Art/edge.png"});
    EXPECT_EQ(TypeOf(scene.manager->CreateOperation(style)), "multi-texture program operation");
    // An exception from the loader passes through Parse to the caller instead of giving a style
    // without a mask.
    EXPECT_THROW(BlitStyle::Parse(files.Get(), "Mask: missing.png"), FileNotFoundException);

    // Without a file system the term is a colour effect.
    loaded.clear();
    EXPECT_EQ(BlitStyle::Parse(nullptr, "Mask: Art/edge.png").GetMaskImage(), nullptr);
    EXPECT_TRUE(loaded.empty());
    BlitStyle::SetNamedImageLoader(nullptr);
}

TEST(BlitStyleParse, MaskedStylesDrawNothingWithoutMultitexture)
{
    Scene scene({"GL_ARB_multitexture"});
    ASSERT_FALSE(scene.window.Context().SupportsMultitexture());
    BlitStyle style = BlitStyle::Parse(nullptr, "Sepia$Solid");
    // The mask is set by hand because parsing without a file system loads none. It has no texture,
    // which does not matter as the operation is only created, not drawn.
    style.SetMaskImage(GC::New<UntexturedImage>(SolidImage(2, 2, 0xFFFFFFFFu)));
    EXPECT_EQ(TypeOf(scene.manager->CreateOperation(style)), "null operation");
}

class RenderOperationPixels : public testing::Test
{
protected:
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return scene.window.ReadPixelFromTop(x, y); }
    static int Channel(std::uint32_t pixel, int index)
    {
        // Index 0 is red, 1 green, 2 blue and 3 alpha. For 0xFF0000FF, index 0 gives 255 and index
        // 1 gives 0.
        return static_cast<int>(pixel >> (8 * index) & 0xFF);
    }
    // rgba is an "rgba32" value, as pixels read back.
    void ClearTo(std::uint32_t rgba)
    {
        // Clear takes a packed Color, whose byte order need not be that of rgba32, so the bytes
        // are taken apart and passed as alpha, red, green, blue. For 0xFFFFFF80 that is 0xFF,
        // 0x80, 0xFF, 0xFF; the casts keep just the low byte of each shift.
        scene.window.Context().Clear(
            Color::FromArgb(static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba),
                            static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba >> 16))
                .ToPacked());
    }

    // GoogleTest builds a new fixture for each test, so no test sees the window or the state of
    // another.
    Scene scene;
};

TEST_F(RenderOperationPixels, StylesChangeTheDrawnColours)
{
    struct Case
    {
        const char* style;
        std::uint32_t background; // "rgba32"
        std::uint32_t imagePixel; // "rgba32", premultiplied
        int expected[4];          // r, g, b, a read back
    };
    // Shadow leaves half of the white background, 255 * 0.5 = 127. Additive gives 0x40 + 0x80 *
    // 0.5 = 64 + 64 = 128. Modulate multiplies image and background: red is 128 * 128 / 255 = 64,
    // green 255 * 255 / 255 = 255, and blue 0 because the image has none. Grayscale turns pure red
    // into 79 in all three colours.
    const Case cases[] = {
        {"Shadow: 0.5", 0xFFFFFFFFu, 0xFFFFFFFFu, {127, 127, 127, 255}},
        {"", 0xFFFFFFFFu, 0xFF0000FFu, {255, 0, 0, 255}},
        {"Additive: 0.5", 0xFF404040u, 0xFF808080u, {0x40 + 64, 0x40 + 64, 0x40 + 64, 255}},
        {"Modulate", 0xFFFFFF80u, 0xFF00FF80u, {64, 255, 0, 255}},
        {"Grayscale", 0xFF000000u, 0xFF0000FFu, {79, 79, 79, 255}},
    };
    for (const Case& c : cases)
    {
        ClearTo(c.background);
        Image* image = GC::New<GeneratedImage>(SolidImage(8, 8, c.imagePixel).Get());
        scene.Style(c.style)->DrawRect(image, RectI{10, 18, 10, 18}, RectI{0, 8, 0, 8});
        const std::uint32_t pixel = At(14, 14);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Channel(pixel, i), c.expected[i], 2) << c.style << " channel " << i;
        EXPECT_EQ(Channel(At(2, 2), 0), Channel(c.background, 0)) << c.style << ": outside the quad";
    }
}

TEST_F(RenderOperationPixels, OutlinePaintsOnlyTheOpaqueBorderPixels)
{
    // A 3 x 3 opaque grey square inside a transparent frame of one pixel.
    std::vector<std::uint32_t> pixels(25, 0);
    // Rows and columns 1 to 3 are opaque, leaving entries 0 and 4 of each row and column
    // transparent.
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            pixels[y * 5 + x] = 0xFF404040u;
    Image* image = GC::New<GeneratedImage>(MemoryImage(5, 5, pixels).Get());
    ClearTo(0xFF000000u);
    RenderOperation* outline = scene.Style("Outline");
    // The 5 x 5 source lands on 5 x 5 pixels, one texel each, so the results can be compared
    // exactly.
    outline->DrawRect(image, RectI{20, 25, 20, 25}, RectI{0, 5, 0, 5});
    int painted = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // Of the nine opaque pixels only the centre (2, 2) has no transparent neighbour, which
            // leaves 8 for the border. The grey square itself is not drawn, so the centre shows
            // the black background.
            const bool border = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
            EXPECT_EQ(At(20 + x, 20 + y), border ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            painted += border;
        }
    EXPECT_EQ(painted, 8);
    // The outline colour set afterwards is used by the next draw.
    dynamic_cast<ParameterizedProgramOperation*>(outline)->SetParameter(1.0f, 0.0f, 0.0f, 1.0f);
    outline->DrawRect(image, RectI{20, 25, 20, 25}, RectI{0, 5, 0, 5});
    EXPECT_EQ(At(21, 21), 0xFF0000FFu);
    // The centre is still the black from the first clear; the second draw only recoloured the
    // border.
    EXPECT_EQ(At(22, 22), 0xFF000000u);
    scene.window.DumpFrame();
}

TEST_F(RenderOperationPixels, SolidMatrixTreatsEveryTexelAsOpaque)
{
    ClearTo(0xFFFFFFFFu);
    Image* image = GC::New<GeneratedImage>(SolidImage(4, 4, 0x00000000u).Get());
    scene.Style("Solid$Grayscale")->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4});
    // The texels are zero throughout. Solid raises their alpha to 1, so black covers the white
    // background completely.
    EXPECT_EQ(At(1, 1), 0xFF000000u);
    scene.Style("Grayscale")->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4});
    // Wipes the black left by the solid draw. After this the transparent texels must leave the
    // white untouched.
    ClearTo(0xFFFFFFFFu);
    scene.Style("Grayscale")->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4});
    EXPECT_EQ(At(1, 1), 0xFFFFFFFFu);
}

TEST_F(RenderOperationPixels, SourceRectanglesClipAndNeverMirror)
{
    // Columns of red rising to the right.
    std::vector<std::uint32_t> pixels(8 * 2);
    // Each column gets its own red value, from 16 in column 0 to 7 * 32 + 16 = 240 in column 7, so
    // a pixel read back tells which column it came from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 8 + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 32 + 16);
    Image* image = GC::New<GeneratedImage>(MemoryImage(8, 2, pixels).Get());
    RenderOperation* plain = scene.manager->GetDefaultOperation();

    ClearTo(0xFF000000u);
    GLContext& context = scene.window.Context();
    context.SetDepthState(true, true, false);
    // Rectangles are given as left, right, top, bottom. This source starts at x = 8, exactly where
    // the 8 pixel wide image ends, so nothing of it is left after clipping.
    plain->DrawRect(image, RectF{0, 8, 0, 2}, RectF{8, 16, 0, 2});
    // The variables start as the opposite of what is expected, so the check fails if GetDepthState
    // leaves one unwritten.
    bool depthTest = false;
    bool depthWrite = false;
    bool alphaTest = true;
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    EXPECT_TRUE(depthTest && depthWrite && !alphaTest);
    context.ResetDepthState();
    EXPECT_EQ(At(3, 0), 0xFF000000u) << "a source outside the image draws nothing";

    // Half outside: only the inner half is drawn, at the matching half of the quad.
    plain->DrawRect(image, RectF{0, 8, 10, 12}, RectF{4, 12, 0, 2});
    // Source 4 to 12 is cut to 4 to 8, and the quad shrinks with it to x = 0 to 4. Pixel 1
    // therefore shows column 5, red 176, and pixel 3 shows column 7, red 240, while pixel 5 keeps
    // the background.
    EXPECT_NEAR(Channel(At(1, 10), 0), 5 * 32 + 16, 2);
    EXPECT_NEAR(Channel(At(3, 10), 0), 7 * 32 + 16, 2);
    EXPECT_EQ(At(5, 10), 0xFF000000u);

    // right < left: one column stretched over the quad, not a mirror image.
    plain->DrawRect(image, RectF{0, 8, 20, 22}, RectF{6, 2, 0, 2});
    // A mirrored image would show different columns at the two ends; equal values mean a single
    // column was used.
    EXPECT_EQ(At(0, 20), At(7, 20));
    EXPECT_NE(At(0, 20), 0xFF000000u);
}

TEST_F(RenderOperationPixels, FillsConvertTheColourByMode)
{
    // Without sRGB, gamma form (0) and unchanged (1) send the bytes as given; linear form (2) is
    // brought to gamma form.
    struct Case
    {
        int mode;
        int red;
    };
    // For mode 2, 0x80 is 128 / 255 = 0.502, and 0.502 to the power 1 / 2.2, times 255, is about
    // 186. The piecewise sRGB curve would give 188, which lies outside the tolerance of 1.
    for (const Case c : {Case{0, 0x80}, Case{1, 0x80}, Case{2, 186}})
    {
        ClearTo(0xFF000000u);
        scene.Style("")->FillRect(Color::FromArgb(255, 0x80, 0x80, 0x80), RectI{0, 10, 0, 10}, 0, c.mode);
        EXPECT_NEAR(Channel(At(5, 5), 0), c.red, 1) << c.mode;
        EXPECT_EQ(At(12, 5), 0xFF000000u);
    }
}

TEST_F(RenderOperationPixels, AFailedDrawRestoresTheRestingState)
{
    GLContext& context = scene.window.Context();
    // A mask without a texture is what makes the draw below throw.
    Image* mask = GC::New<UntexturedImage>(SolidImage(4, 4, 0xFFFFFFFFu));
    BlitStyle style;
    style.SetMaskImage(mask);
    RenderOperation* masked = scene.manager->CreateOperation(style);
    // Confirms that the draw will go through the multi-texture path, the one that has to undo its
    // state when it fails.
    ASSERT_EQ(TypeOf(masked), "multi-texture program operation");
    Image* image = GC::New<GeneratedImage>(SolidImage(4, 4, 0xFFFFFFFFu).Get());

    // All three are switched on so that a draw that cleared or reset one of them would be noticed.
    context.SetDepthState(true, true, true);
    EXPECT_THROW(masked->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4}), InvalidOperationException);
    bool depthTest = false;
    bool depthWrite = false;
    bool alphaTest = false;
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    EXPECT_TRUE(depthTest && depthWrite && alphaTest);
    // Later draws rely on this resting state: unit 0 active, no texture bound, texturing and
    // fragment programs off, and the blend factors for premultiplied alpha.
    EXPECT_EQ(GLTestWindow::GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_TEXTURE_2D), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAGMENT_PROGRAM_ARB), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    context.ResetDepthState();

    // A successful draw leaves the same state.
    scene.Style("Additive: 0.5")->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4});
    // The two draws cover different state: the additive style changes the blend function, while
    // Outline uses a fragment program.
    scene.Style("Outline")->DrawRect(image, RectI{0, 4, 0, 4}, RectI{0, 4, 0, 4});
    EXPECT_EQ(GLTestWindow::GetInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAGMENT_PROGRAM_ARB), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    // OpenGL keeps an error flag until it is read, so this also catches errors raised by earlier
    // calls in the test.
    EXPECT_EQ(GLTestWindow::GetError(), 0u);
}

TEST_F(RenderOperationPixels, HitTestsAskTheImageAndTheMask)
{
    Image* image = GC::New<GeneratedImage>(SolidImage(4, 4, 0xFFFFFFFFu).Get());
    RenderOperation* plain = scene.manager->GetDefaultOperation();
    // The arguments are the image, its quad, the source and the tested area. The area from 11 to
    // 12 lies inside the quad from 10 to 14; the one from 20 to 21 below misses it.
    EXPECT_TRUE(plain->HitTest(image, RectI{10, 14, 10, 14}, RectI{0, 4, 0, 4}, RectI{11, 12, 11, 12}));
    EXPECT_FALSE(plain->HitTest(image, RectI{10, 14, 10, 14}, RectI{0, 4, 0, 4}, RectI{20, 21, 20, 21}));
    // DrawRect insists on an image and throws on null; drawing without one is done with FillRect.
    EXPECT_THROW(plain->DrawRect(nullptr, RectI{0, 1, 0, 1}, RectI{0, 1, 0, 1}), NullPointerException);
}

} // namespace
} // namespace Corvanth
