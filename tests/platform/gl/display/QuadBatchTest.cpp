#include "platform/gl/QuadBatch.h"

#include "core/GC.h"
#include "platform/gl/FragmentProgramOperation.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/RenderOperation.h"
#include "platform/gl/RenderTexture.h"
#include "platform/gl/TexturedOperation.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/GLTestWindow.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GLTestWindow;

constexpr std::int32_t kSide = 64;
constexpr std::uint32_t kBlack = 0xFF000000u; // "rgba32" as pixels read back
constexpr std::uint32_t kRed = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFFFF0000u;

int Channel(std::uint32_t pixel, int index)
{
    return static_cast<int>(pixel >> (8 * index) & 0xFF);
}

// A window with the OpenGL blit manager and three solid 8 x 8 images, each with its own texture.
class QuadBatchTest : public testing::Test
{
protected:
    QuadBatchTest() : window(kSide, kSide)
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        windowBuffer = MakeRef<GLWindowBuffer>(std::uint32_t(kSide), std::uint32_t(kSide), format);
        manager = GLBlitManager::Create(windowBuffer, format);
        window.PushPixelProjection();
        red = Solid(kRed);
        green = Solid(kGreen);
        blue = Solid(kBlue);
        window.Context().Clear(0xFF); // opaque black
    }

    static Image* Solid(std::uint32_t pixel)
    {
        RefPtr<BufferImage> pixels = FormattedImage::Create(8, 8, PixelFormat::FromName("rgba32"));
        {
            ImageLock lock(*pixels, "fill", LockMode::WriteOnly);
            for (std::uint32_t y = 0; y < 8; ++y)
                for (std::uint32_t x = 0; x < 8; ++x)
                    pixels->SetPixel(x, y, pixel);
        }
        return GC::New<GeneratedImage>(pixels.Get());
    }

    RenderOperation* Style(const std::string& text)
    {
        return manager->GetStyleOperation(nullptr, Matrix4::Identity(), text);
    }

    void Draw(RenderOperation* operation, Image* image, std::int32_t x, std::int32_t y, std::int32_t side = 8)
    {
        operation->DrawRect(image, RectI{x, x + side, y, y + side}, RectI{0, 8, 0, 8});
    }

    // The draw calls that reach the driver from here on (the batch keeps what it holds).
    std::uint64_t DrawCallsSince(std::uint64_t start) const
    {
        return window.Context().GetDrawCounters().drawCalls - start;
    }
    std::uint64_t Calls() const { return window.Context().GetDrawCounters().drawCalls; }
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return window.ReadPixelFromTop(x, y); }

    GLTestWindow window;
    RefPtr<GLWindowBuffer> windowBuffer;
    GLBlitManager* manager = nullptr;
    Image* red = nullptr;
    Image* green = nullptr;
    Image* blue = nullptr;
};

TEST_F(QuadBatchTest, QuadsOfTheSameStateAreOneCallAndEveryChangeStartsANewOne)
{
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        std::uint64_t calls;
        // Pixels (x, y from the top left) and the "rgba32" value each must read back.
        std::vector<std::tuple<int, int, std::uint32_t>> pixels;
    };
    RenderOperation* plain = Style("");
    RenderOperation* grayscale = Style("Grayscale");
    const Case cases[] = {
        {"one texture, eight places",
         [&] {
             for (int i = 0; i < 8; ++i)
                 Draw(plain, red, i * 8, 0);
         },
         1,
         {{1, 1, kRed}, {60, 4, kRed}, {60, 12, kBlack}}},
        // The order of overlapping quads survives the runs: red, then green over it, then red.
        {"texture changes",
         [&] {
             Draw(plain, red, 0, 0, 16);
             Draw(plain, green, 8, 0, 16);
             Draw(plain, red, 16, 0, 16);
         },
         3,
         {{4, 4, kRed}, {12, 4, kGreen}, {20, 4, kRed}, {28, 4, kRed}}},
        // Tinting only changes the vertex colour, so it shares the run of the plain quads: the
        // shadow darkens the red drawn just before it in the same call.
        {"plain and tinted",
         [&] {
             Draw(plain, red, 0, 0);
             Draw(plain, red, 8, 0);
             Draw(Style("Shadow: 0.5"), red, 8, 0);
             Draw(plain, red, 16, 0);
         },
         1,
         {{4, 4, kRed}, {12, 4, 0xFF00007Fu}, {20, 4, kRed}}},
        {"blend function changes",
         [&] {
             Draw(plain, blue, 0, 0, 16);
             Draw(Style("Additive: 0.5"), red, 8, 0, 16);
             Draw(plain, green, 16, 0, 16);
         },
         3,
         {{4, 4, kBlue}, {12, 4, 0xFFFF007Fu}, {20, 4, kGreen}}},
        {"fills between images",
         [&] {
             Draw(plain, red, 0, 0);
             plain->FillRect(Color::FromArgb(255, 0, 0, 255), RectI{8, 16, 0, 8}, 0, 1);
             plain->FillRect(Color::FromArgb(255, 0, 255, 0), RectI{16, 24, 0, 8}, 0, 1);
             Draw(plain, red, 24, 0);
         },
         3,
         {{4, 4, kRed}, {12, 4, kBlue}, {20, 4, kGreen}, {28, 4, kRed}}},
        {"one fragment program, then another",
         [&] {
             Draw(grayscale, red, 0, 0);
             Draw(grayscale, red, 8, 0);
             Draw(Style("Sepia"), red, 16, 0);
         },
         2,
         {}},
    };
    for (const Case& c : cases)
    {
        window.Context().Clear(0xFF);
        const std::uint64_t start = Calls();
        c.draw();
        EXPECT_EQ(DrawCallsSince(start), c.calls - 1) << c.name << ": only the last run waits";
        EXPECT_EQ(window.Context().GetQuadBatch().IsEmpty(), false) << c.name;
        // Reading pixels flushes.
        const std::uint32_t first = At(4, 4);
        EXPECT_EQ(DrawCallsSince(start), c.calls) << c.name;
        EXPECT_NE(first, kBlack) << c.name;
        for (const auto& [x, y, expected] : c.pixels)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(Channel(At(x, y), i), Channel(expected, i), 1) << c.name << " at " << x << "," << y;
    }
    // Both programs drew their own colours: grey, then sepia's warmer one.
    const std::uint32_t grey = At(4, 4);
    const std::uint32_t sepia = At(20, 4);
    EXPECT_EQ(Channel(grey, 0), Channel(grey, 2));
    EXPECT_GT(Channel(sepia, 0), Channel(sepia, 2));
}

TEST_F(QuadBatchTest, ParameterChangesOfAProgramEndTheRun)
{
    auto* matrix = dynamic_cast<MatrixProgramOperation*>(Style("Grayscale"));
    ASSERT_NE(matrix, nullptr);
    const std::uint64_t start = Calls();
    Draw(matrix, red, 0, 0);
    Matrix4 zero{};
    zero[15] = 1.0f; // only alpha stays
    matrix->SetMatrix(zero);
    EXPECT_EQ(DrawCallsSince(start), 1u) << "the quad drawn with the old matrix went first";
    Draw(matrix, red, 8, 0);
    EXPECT_NE(At(4, 4), kBlack);
    EXPECT_EQ(At(12, 4), kBlack);
    EXPECT_EQ(DrawCallsSince(start), 2u);
}

TEST_F(QuadBatchTest, ClipTargetUploadAndReadbackSeeTheQuadsDrawnBefore)
{
    GLContext& context = window.Context();
    RenderOperation* plain = Style("");

    // Scissor: the first quad is drawn unclipped, the second only inside the scissor box.
    Draw(plain, red, 0, 0, 16);
    context.SetScissor(RectI{20, 24, 0, 16}, kSide);
    Draw(plain, green, 16, 0, 16);
    context.DisableScissor();
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(18, 4), kBlack);
    EXPECT_EQ(At(22, 4), kGreen);
    EXPECT_EQ(At(26, 4), kBlack);

    // Target: the quad before the push lands in the window, the one inside in the texture.
    RenderTexture* target = RenderTarget::Create(16, 16, false);
    Draw(plain, blue, 0, 20, 16);
    context.PushFramebuffer(target);
    EXPECT_EQ(context.GetQuadBatch().IsEmpty(), true);
    context.PushViewport(RectI{0, 16, 0, 16}, 16, 16);
    Matrix4 ortho{};
    ortho[0] = 2.0f / 16.0f;
    ortho[5] = 2.0f / 16.0f;
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    ortho[15] = 1.0f;
    context.PushMatrix(GLContext::kProjection, ortho);
    context.Clear(0xFF);
    Draw(plain, green, 0, 0, 16);
    context.PopMatrix(GLContext::kProjection);
    context.PopViewport();
    context.PopFramebuffer();
    EXPECT_EQ(At(4, 24), kBlue);
    // The texture went through the target's own pixels: draw it onto the window.
    Image* targetImage = target->GetImage();
    plain->DrawRect(targetImage, RectI{40, 56, 20, 36}, RectI{0, 16, 0, 16});
    EXPECT_EQ(At(48, 28), kGreen);

    // Upload: the quad drawn before the texture changed shows the old pixels.
    Image* changing = Solid(kRed);
    Draw(plain, changing, 0, 40);
    auto* texture = dynamic_cast<GLTextureBuffer*>(changing->GetBufferImage()->GetBuffer().Get());
    ASSERT_NE(texture, nullptr);
    {
        std::uint8_t* pixels = nullptr;
        std::ptrdiff_t pitch = 0;
        ASSERT_TRUE(texture->Lock(pixels, pitch, LockMode::WriteOnly));
        for (std::uint32_t y = 0; y < texture->GetHeight(); ++y)
            for (std::uint32_t x = 0; x < texture->GetWidth(); ++x)
                std::memcpy(pixels + y * pitch + 4 * x, &kGreen, 4);
        texture->Unlock();
    }
    Draw(plain, changing, 8, 40);
    EXPECT_EQ(At(4, 44), kRed);
    EXPECT_EQ(At(12, 44), kGreen);

    // Readback through the window buffer, as a screenshot reads the frame.
    Draw(plain, blue, 56, 56);
    {
        std::uint8_t* pixels = nullptr;
        std::ptrdiff_t pitch = 0;
        ASSERT_TRUE(windowBuffer->Lock(pixels, pitch, LockMode::ReadOnly));
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, pixels + 60 * pitch + 4 * 60, 4);
        windowBuffer->Unlock();
        EXPECT_EQ(pixel, kBlue);
    }
    EXPECT_EQ(context.GetQuadBatch().IsEmpty(), true);
    EXPECT_EQ(GLTestWindow::GetError(), 0u);
    window.DumpFrame();
}

TEST_F(QuadBatchTest, EachQuadIsDrawnWithTheDepthStateItWasDrawnIn)
{
    GLContext& context = window.Context();
    RenderOperation* plain = Style("");
    const auto drawAt = [&](Image* image, float left, std::uint32_t layer)
    { plain->Draw(image, RenderOperation::QuadFromRect(RectF{left, left + 16, 0, 16}), RectF{0, 8, 0, 8}, layer); };
    context.ResetDepthState();
    // Red writes depth at layer 10; green at layer 5 lies behind it; blue, drawn once depth is
    // off again, covers whatever is there.
    context.SetDepthState(true, true, false);
    drawAt(red, 0, 10);
    drawAt(green, 8, 5);
    context.SetDepthState(false, false, false);
    drawAt(blue, 20, 1);
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(12, 4), kRed);
    EXPECT_EQ(At(18, 4), kGreen);
    EXPECT_EQ(At(22, 4), kBlue);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_TEST), 0);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_WRITEMASK), 0);
}

} // namespace
} // namespace Corvanth
