// Texture upload of a 1024 x 1024 buffer (lock, write, unlock) in a window that blends in sRGB:
// a "gl-rgba8" buffer, whose colours are alpha-corrected on the way up, against a "gl-srgba8"
// buffer of the same texture format that is uploaded as it is, and a bare glTexSubImage2D of the
// same bytes. Run under Xvfb (scripts/with-xvfb.sh).

#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/GLTestWindow.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::uint32_t kSide = 1024;

// Every alpha value across each row, channels no brighter than the alpha (valid premultiplied);
// with mostlyOpaque, a picture as most art is: opaque inside, empty outside, an edge of 32
// translucent pixels a row.
std::vector<std::uint8_t> MakePixels(bool mostlyOpaque)
{
    std::vector<std::uint8_t> pixels(std::size_t(4) * kSide * kSide);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
        {
            std::uint8_t* pixel = pixels.data() + 4 * (std::size_t(y) * kSide + x);
            std::uint32_t alpha = x & 0xFF;
            if (mostlyOpaque)
                alpha = x < 128 ? 0 : x < 160 ? (x - 128) * 8 : 255;
            if (alpha == 0)
            {
                std::memset(pixel, 0, 4);
                continue;
            }
            pixel[0] = static_cast<std::uint8_t>(alpha * (y & 0xFF) / 255);
            pixel[1] = static_cast<std::uint8_t>(alpha / 2);
            pixel[2] = static_cast<std::uint8_t>(alpha * ((x + y) & 0xFF) / 255);
            pixel[3] = static_cast<std::uint8_t>(alpha);
        }
    return pixels;
}

struct Setup
{
    explicit Setup(bool mostlyOpaque) : window(64, 64)
    {
        window.Context().SetSrgb(true);
        pixels = MakePixels(mostlyOpaque);
    }
    Testing::GLTestWindow window;
    std::vector<std::uint8_t> pixels;
};

// state.range(0): 1 for the mostly opaque picture, 0 for every alpha.
void UploadThroughLock(benchmark::State& state, const char* format)
{
    Setup setup(state.range(0) != 0);
    {
        const RefPtr<GLTextureBuffer> buffer =
            GLTextureBuffer::Create(kSide, kSide, PixelFormat::FromName(format));
        const std::size_t rowLength = std::size_t(4) * kSide;
        for (auto _ : state)
        {
            std::uint8_t* pixels;
            std::ptrdiff_t pitch;
            buffer->Lock(pixels, pitch, LockMode::WriteOnly | LockMode::Dynamic);
            for (std::uint32_t y = 0; y < kSide; ++y)
                std::memcpy(pixels + y * pitch, setup.pixels.data() + y * rowLength, rowLength);
            buffer->Unlock();
            Testing::GLTestWindow::Finish();
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(setup.pixels.size()));
        state.counters["corrected"] = buffer->IsAlphaCorrected() ? 1 : 0;
    }
}

void BM_UploadWithAlphaCorrection(benchmark::State& state)
{
    UploadThroughLock(state, "gl-rgba8");
}
BENCHMARK(BM_UploadWithAlphaCorrection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadWithoutAlphaCorrection(benchmark::State& state)
{
    UploadThroughLock(state, "gl-srgba8");
}
BENCHMARK(BM_UploadWithoutAlphaCorrection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTexSubImage(benchmark::State& state)
{
    Setup setup(state.range(0) != 0);
    {
        const RefPtr<GLTextureBuffer> buffer =
            GLTextureBuffer::Create(kSide, kSide, PixelFormat::FromName("gl-srgba8"));
        std::vector<std::uint8_t> written(setup.pixels.size());
        for (auto _ : state)
        {
            // The same write into memory as the lock's caller does, then the upload alone.
            std::memcpy(written.data(), setup.pixels.data(), written.size());
            buffer->BindTexture();
            gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE,
                              written.data());
            buffer->UnbindTexture();
            Testing::GLTestWindow::Finish();
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(setup.pixels.size()));
    }
}
BENCHMARK(BM_BareTexSubImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Corvanth
