// A screenshot's capture on the main thread at 1920 x 1080 (the window's pixels copied into an
// image of their own), beside a bare glReadPixels of the same rectangle and format and a memcpy of
// its bytes. Run under scripts/with-xvfb.sh.

#include "client/Screenshot.h"
#include "platform/image/BufferImage.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;

VideoWindow* OpenWindow()
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    SdlDriver::Initialize();
    VideoWindow* window = VideoWindow::Instance();
    if (!window->IsInitialized())
        window->Initialize(kWidth, kHeight, 32);
    return window;
}

void BM_ScreenshotCapture(benchmark::State& state)
{
    VideoWindow* window = OpenWindow();
    for (auto _ : state)
    {
        RefPtr<BufferImage> image = Screenshot::Capture(window);
        benchmark::DoNotOptimize(image.Get());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_ScreenshotCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadPixelsAndCopy(benchmark::State& state)
{
    OpenWindow();
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    const auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    constexpr unsigned kRgba = 0x1908;
    constexpr unsigned kUnsignedByte = 0x1401;
    std::vector<std::uint8_t> read(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::vector<std::uint8_t> copy(read.size());
    for (auto _ : state)
    {
        readPixels(0, 0, kWidth, kHeight, kRgba, kUnsignedByte, read.data());
        std::memcpy(copy.data(), read.data(), read.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_BareReadPixelsAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Corvanth
