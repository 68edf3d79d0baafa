// Frames of 10,000 rectangle fills through the painter (offset, clip, premultiply), beside the
// same premultiplied quads sent to the render operation directly. Run under scripts/with-xvfb.sh; times are
// per frame.

#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/RenderOperation.h"
#include "support/gl/GLTestWindow.h"

#include <benchmark/benchmark.h>

namespace Corvanth
{
namespace
{

constexpr int kFillsPerFrame = 10000;
constexpr int kSide = 24;
constexpr int kWindow = 512;
// Alpha below 255, so premultiplying really changes the colour channels.
constexpr Color kColor = Color::FromArgb(200, 255, 120, 40);

struct Frame
{
    // The window is constructed before the body runs, so the GL objects made there have a window
    // to work with.
    Frame() : window(kWindow, kWindow)
    {
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        // Comes before the GUI manager, which needs a current blit manager.
        blitManager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kWindow), std::uint32_t(kWindow), format), format);
        window.PushPixelProjection();
        manager = GC::New<GuiManager>(RectI{0, kWindow, 0, kWindow}, 1.0f);
        operation = blitManager->GetDefaultOperation();
    }

    // Every fill lies inside the screen, so the painter's clip never cuts one away.
    static RectI Place(int i)
    {
        // The modulus is 512 - 24 - 10 = 478, so x is at most 477 and the right edge, after the
        // 10-pixel offset, at most 511. For i = 13, 481 wraps to x = 3 and 1183 to y = 227.
        const int x = (i * 37) % (kWindow - kSide - 10);
        const int y = (i * 91) % (kWindow - kSide - 10);
        return RectI{x, x + kSide, y, y + kSide};
    }

    Testing::GLTestWindow window;
    GLBlitManager* blitManager = nullptr;
    GuiManager* manager = nullptr;
    RenderOperation* operation = nullptr;
};

void BM_PainterFillFrame(benchmark::State& state)
{
    Frame frame;
    Painter* painter = frame.manager->GetPainter();
    // Pushed once outside the timed loop and matched by the Pop after it; each fill still has to
    // apply it.
    painter->PushOffset(10, 10);
    for (auto _ : state)
    {
        for (int i = 0; i < kFillsPerFrame; ++i)
            painter->FillRectangle(Frame::Place(i), frame.operation, kColor);
        // Inside the loop, so both benchmarks count its cost in each frame.
        Testing::GLTestWindow::Finish();
    }
    painter->Pop();
    state.SetItemsProcessed(state.iterations() * kFillsPerFrame);
}

void BM_DirectFillFrame(benchmark::State& state)
{
    Frame frame;
    // Scales each channel by alpha once, before timing: 255, 120 and 40 at alpha 200 become 200,
    // 94 and 31.
    const Color premultiplied = Color::FromArgb(kColor.a, kColor.r * kColor.a / 255,
                                                kColor.g * kColor.a / 255, kColor.b * kColor.a / 255);
    for (auto _ : state)
    {
        for (int i = 0; i < kFillsPerFrame; ++i)
        {
            const RectI place = Frame::Place(i);
            // RectI takes left, right, top, bottom. Adding 10 to every edge repeats the painter's
            // offset, so both benchmarks fill the same pixels.
            frame.operation->FillRect(
                premultiplied, RectI{place.left + 10, place.right + 10, place.top + 10, place.bottom + 10}, 0,
                0);
        }
        Testing::GLTestWindow::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kFillsPerFrame);
}

BENCHMARK(BM_DirectFillFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterFillFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
