/*
 * Checks that a buffer backed by an SDL surface has the requested layout, clears exact rectangles
 * and exposes the surface's own memory when locked. Each test builds a small buffer and compares
 * it with what GetSurface returns.
 */
#include "platform/image/SdlBuffer.h"

#include "platform/image/PixelFormat.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

TEST(SdlBufferTest, SurfaceTakesTheFormatColourMasksButNoAlpha)
{
    const RefPtr<PixelFormat> format = PixelFormat::FromName("rgba32");
    RefPtr<SdlBuffer> buffer = MakeRef<SdlBuffer>(7u, 3u, format);
    SDL_Surface* surface = buffer->GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 7);
    EXPECT_EQ(surface->h, 3);
    EXPECT_EQ(surface->format->BitsPerPixel, 32);
    EXPECT_EQ(surface->format->Rmask, format->GetMask(Channel::Red));
    EXPECT_EQ(surface->format->Gmask, format->GetMask(Channel::Green));
    EXPECT_EQ(surface->format->Bmask, format->GetMask(Channel::Blue));
    // The format has an alpha mask, yet the surface must report none.
    EXPECT_EQ(surface->format->Amask, 0u);
    EXPECT_EQ(buffer->GetBytesPerPixel(), 4u);
}

TEST(SdlBufferTest, ClearRectangleClearsOnlyNonEmptyRectangles)
{
    RefPtr<SdlBuffer> buffer = MakeRef<SdlBuffer>(10u, 10u, PixelFormat::FromName("rgba32"));
    SDL_Surface* surface = buffer->GetSurface();
    std::memset(surface->pixels, 0xAB, static_cast<std::size_t>(surface->pitch) * surface->h);
    // Rows are stepped by pitch, which counts bytes and may exceed 4 * width. The copy through
    // memcpy avoids reading the bytes through a pointer of another type.
    auto pixel = [&](int x, int y)
    {
        std::uint32_t value;
        std::memcpy(&value, static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + 4 * x, 4);
        return value;
    };
    // Left equals right, so the rectangle is empty and nothing may change, even though it spans
    // five rows.
    buffer->ClearRectangle(5, 5, 5, 10);
    EXPECT_EQ(pixel(5, 5), 0xABABABABu);
    // The arguments are left, top, right, bottom, with right and bottom exclusive: columns 2 to 3
    // and rows 3 to 5 are cleared, while column 4 and row 6 keep the fill.
    buffer->ClearRectangle(2, 3, 4, 6);
    EXPECT_EQ(pixel(2, 3), 0u);
    EXPECT_EQ(pixel(3, 5), 0u);
    EXPECT_EQ(pixel(4, 3), 0xABABABABu);
    EXPECT_EQ(pixel(2, 6), 0xABABABABu);
}

TEST(SdlBufferTest, LockMapsTheSurfacePixels)
{
    RefPtr<SdlBuffer> buffer = MakeRef<SdlBuffer>(4u, 2u, PixelFormat::FromName("rgba32"));
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadWrite));
    EXPECT_EQ(pixels, buffer->GetSurface()->pixels);
    EXPECT_EQ(pitch, buffer->GetSurface()->pitch);
    buffer->Unlock();
}

} // namespace
} // namespace Corvanth
