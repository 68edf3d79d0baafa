// Frames of 10,000 small image draws through the render operations, beside a loop that makes
// the same immediate-mode calls directly. Run under scripts/with-xvfb.sh; times are per frame.

#include "DrawCounters.h"
#include "core/GC.h"
#include "platform/image/BufferImage.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/RenderOperation.h"
#include "platform/gl/SdlGLBuffer.h"
#include "support/gl/GLTestWindow.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace Corvanth
{
namespace
{

// Compares the cost of drawing one small image many times through render operations with the cost
// of issuing the GL calls by hand. Frame builds the window, the blit manager and the image, and
// its Place gives both sides the same rectangles. DrawFrames looks up its operations first and
// then cycles through them inside the timed loop, while the raw benchmark reads the texture's
// details once and repeats a fixed call sequence. Both call Finish at the end of a frame, within
// the measured time.
constexpr int kDrawsPerFrame = 10000;
constexpr int kSide = 32;
constexpr int kWindow = 512;

struct Frame
{
    Frame() : window(kWindow, kWindow)
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kWindow), std::uint32_t(kWindow), format), format);
        window.PushPixelProjection();
        RefPtr<BufferImage> pixels = FormattedImage::Create(kSide, kSide, PixelFormat::FromName("rgba32"));
        {
            // The inner scope releases the lock before the image is built on these pixels.
            ImageLock lock(*pixels, "fill", LockMode::WriteOnly);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    pixels->SetPixel(x, y, 0xFF000000u | std::uint32_t(x * 8) | std::uint32_t(y * 8) << 8);
        }
        image = GC::New<GeneratedImage>(pixels.Get());
    }

    // Spreads the draws over the window without random numbers. Offsets stay below 480, so a
    // 32-pixel square always fits within 512. For i = 10, x is 370 and y is 910 % 480 = 430.
    // Neither 37 nor 91 shares a factor with 480, so the sequence repeats after 480 draws.
    RectI Place(int i) const
    {
        const int x = (i * 37) % (kWindow - kSide);
        const int y = (i * 91) % (kWindow - kSide);
        return RectI{x, x + kSide, y, y + kSide};
    }

    Testing::GLTestWindow window;
    GLBlitManager* manager = nullptr;
    Image* image = nullptr;
};

// The list of styles must not be empty, because its size is the divisor that picks the operation
// for a draw.
void DrawFrames(benchmark::State& state, const std::vector<const char*>& styles)
{
    Frame frame;
    std::vector<RenderOperation*> operations;
    for (const char* style : styles)
        operations.push_back(frame.manager->GetStyleOperation(nullptr, Matrix4::Identity(), style));
    const RectI source{0, kSide, 0, kSide};
    const Bench::DrawCountersPerFrame counters;
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
            operations[i % operations.size()]->DrawRect(frame.image, frame.Place(i), source);
        Testing::GLTestWindow::Finish();
    }
    counters.Report(state);
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void BM_TexturedOperationFrame(benchmark::State& state)
{
    DrawFrames(state, {""});
}

void BM_MixedOperationFrame(benchmark::State& state)
{
    // Four operations take 2500 draws each per frame, and neighbouring draws always use different
    // ones, so this includes the cost of switching.
    DrawFrames(state, {"", "Shadow: 0.5", "Additive: 0.5", "Sepia"});
}

// The calls a plain textured draw makes, without the operation layer.
void BM_RawImmediateModeFrame(benchmark::State& state)
{
    Frame frame;
    auto* texture = dynamic_cast<SdlGLBuffer*>(frame.image->GetBufferImage()->GetBuffer().Get());
    // Converts the image's size in pixels to texture coordinates; a scale of 1/64, for instance,
    // would give 0.5.
    const float s2 = kSide * texture->GetUScale();
    const float t2 = kSide * texture->GetVScale();
    const std::uint32_t target = texture->GetTextureTarget();
    const std::uint32_t name = texture->GetTextureName();
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const RectI place = frame.Place(i);
            const auto l = float(place.left), r = float(place.right), t = float(place.top),
                       b = float(place.bottom);
            // The depth state a draw sets and restores.
            gl::Disable(GL_DEPTH_TEST);
            gl::DepthMask(GL_FALSE);
            gl::Disable(GL_ALPHA_TEST);
            gl::Enable(target);
            // Binding stays inside the loop although the texture never changes. Moving it out
            // would make the baseline cheaper than a self-contained draw.
            gl::BindTexture(target, name);
            gl::Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            // The fan starts at the bottom left and runs clockwise on screen, giving two triangles
            // that share the diagonal to the top right. Texture row 0 lies on the top edge.
            gl::Begin(GL_TRIANGLE_FAN);
            gl::TexCoord2f(0.0f, t2);
            gl::Vertex3f(l, b, 0.0f);
            gl::TexCoord2f(0.0f, 0.0f);
            gl::Vertex3f(l, t, 0.0f);
            gl::TexCoord2f(s2, 0.0f);
            gl::Vertex3f(r, t, 0.0f);
            gl::TexCoord2f(s2, t2);
            gl::Vertex3f(r, b, 0.0f);
            gl::End();
            gl::BindTexture(target, 0);
            gl::Disable(target);
            gl::Disable(GL_DEPTH_TEST);
            gl::DepthMask(GL_FALSE);
            gl::Disable(GL_ALPHA_TEST);
        }
        Testing::GLTestWindow::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

// One iteration is a whole frame, so 5 ms would mean 500 ns per draw.
BENCHMARK(BM_RawImmediateModeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedOperationFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedOperationFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
