// Decoding one 2048 x 2048 RGBA PNG file: through our codec (straight colours, premultiplied on
// load, and the premultiplied "pngp" form) beside libpng's own simplified read of the same file
// into RGBA rows. Each iteration reads the file from disk (the page cache) and decodes it whole.

#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Corvanth;

namespace
{

constexpr std::uint32_t kSide = 2048;

// Art-like content: smooth colour ramps, soft noise and a transparent border, premultiplied.
RefPtr<BufferImage> MakeArt()
{
    RefPtr<BufferImage> image =
        BufferImage::Create(MemoryImageBuffer::Create(kSide, kSide, 32), PixelFormat::FromName("rgba32"));
    // A fixed seed keeps the picture, and with it the size of the PNG file, the same from run to
    // run.
    std::mt19937 random(7);
    std::vector<std::uint32_t> row(kSide);
    ImageLock lock(*image, "bench", 0);
    for (std::uint32_t y = 0; y < kSide; ++y)
    {
        for (std::uint32_t x = 0; x < kSide; ++x)
        {
            const std::uint32_t noise = random() % 24;
            // x / 8 reaches 255 at the right border, so each ramp crosses the picture once. The
            // mask wraps what the noise pushes over the top: 255 + 23 = 278 becomes 22.
            const std::uint32_t r = (x / 8 + noise) & 255, g = (y / 8 + noise) & 255,
                                b = ((x + y) / 16) & 255;
            const double dx = (double(x) - kSide / 2) / (kSide / 2),
                         dy = (double(y) - kSide / 2) / (kSide / 2);
            // 1 at the centre, falling to 0 on the circle that touches the borders; the corners
            // lie outside it and are clamped to 0.
            const double inside = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
            // The factor 600 saturates alpha wherever inside is at least 0.425, so a disc of about
            // 588 pixels radius is opaque and only the ring around it is translucent.
            const std::uint32_t a = static_cast<std::uint32_t>(std::min(255.0, inside * 600.0));
            // Premultiplied colours must not exceed their alpha. Red 200 at alpha 128 is stored as
            // 200 * 128 / 255 = 100. Red takes the low byte and alpha the high one.
            row[x] = (r * a / 255) | ((g * a / 255) << 8) | ((b * a / 255) << 16) | (a << 24);
        }
        image->WritePixels(0, y, row.data(), kSide);
    }
    return image;
}

struct Fixture
{
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the string has to be writable and
        // holds the real folder name only after this call.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        fileSystem = MakeRef<VirtualFileSystem>();
        // Mounted before saving, because the codec writes through this file system while the copy
        // below addresses the same folder directly.
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.string()));
        ImageCodec::ForExtension("art.png")->SaveFile(MakeRef<Path>(fileSystem, "art.png"), MakeArt());
        // The two files have identical bytes. Only the extension differs, and that is what
        // ForExtension goes by.
        std::filesystem::copy_file(folder / "art.png", folder / "art.pngp");
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> fileSystem;
};

Fixture& GetFixture()
{
    // Built on the first call and destroyed at program exit, which removes the folder. The
    // benchmarks call this ahead of their loops, so encoding the art is not timed.
    static Fixture fixture;
    return fixture;
}

void DecodeThroughCodec(benchmark::State& state, const char* name)
{
    Fixture& fixture = GetFixture();
    const auto path = MakeRef<Path>(fixture.fileSystem, name);
    for (auto _ : state)
    {
        // Both results start afresh in each pass, so no image is carried over from the pass
        // before.
        RefPtr<BufferImage> image;
        std::int32_t alphaMode = -1;
        ImageCodec::ForExtension(name)->LoadFile(path, image, {}, alphaMode);
        benchmark::DoNotOptimize(image.Get());
    }
    // Counts the 16 MiB of decoded pixels, not the smaller or larger size of the file.
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}

void BM_PngDecodeCodec(benchmark::State& state)
{
    DecodeThroughCodec(state, "art.png");
}

void BM_PngDecodeCodecPremultipliedFile(benchmark::State& state)
{
    DecodeThroughCodec(state, "art.pngp");
}

void BM_PngDecodeLibpngSimplified(benchmark::State& state)
{
    const std::filesystem::path file = GetFixture().folder / "art.png";
    for (auto _ : state)
    {
        std::ifstream input(file, std::ios::binary);
        std::vector<char> bytes(std::filesystem::file_size(file));
        input.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        png_image image{};
        // libpng checks the version when the read begins, so it must be set before that call.
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            state.SkipWithError("libpng could not read the header");
        // Beginning the read fills in the format found in the file. Replacing it here asks for
        // RGBA output, and it must happen before PNG_IMAGE_SIZE, which computes 2048 * 2048 * 4
        // bytes from it.
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means tightly packed rows. No background is needed as the output keeps
        // its alpha, and no colour map as the format has none.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng could not read the pixels");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}

} // namespace

BENCHMARK(BM_PngDecodeLibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeCodecPremultipliedFile)->Unit(benchmark::kMillisecond);
