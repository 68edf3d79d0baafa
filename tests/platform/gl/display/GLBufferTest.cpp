/*
 * Drives the window and texture buffers on live OpenGL contexts and compares the stored texels or
 * the framebuffer with known pixels. Pixels go in through a lock, which hands out a pointer and a
 * pitch, and come back through glGetTexImage, a second lock or a read of the window. One pattern
 * function gives the value expected at x, y, so no reference pictures are needed. Tests that hide
 * an extension open their own window, the others use the fixture's. The sRGB tests switch the
 * context to sRGB before they create a texture, since its format and alpha correction depend on
 * that setting.
 */
#include "core/Exceptions.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/SrgbAlphaCorrection.h"
#include "platform/image/PixelFormat.h"
#include "support/ExpectThrowText.h"
#include "support/gl/GLTestWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::GLTestWindow;
using Testing::GLWindowTest;

std::uint32_t ReadPixel(const std::uint8_t* pixels, std::ptrdiff_t pitch, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t value;
    // The pitch is signed because the rows of the window buffer run backwards in memory; y is made
    // signed too, so that the product can be negative. Copying the bytes avoids reading them
    // through a pointer of another type.
    std::memcpy(&value, pixels + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x, 4);
    return value;
}

void WritePixel(std::uint8_t* pixels, std::ptrdiff_t pitch, std::uint32_t x, std::uint32_t y,
                std::uint32_t value)
{
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x, &value, 4);
}

// Fills the buffer through a write-only lock with a pattern of x, y and the given alpha.
std::uint32_t Pattern(std::uint32_t x, std::uint32_t y, std::uint32_t alpha)
{
    // Taking each channel modulo alpha + 1 keeps it at or below the alpha, as premultiplied
    // colours require. Pattern(5, 3, 96) has red 35, green 15 and blue 8, which gives 0x60080F23;
    // an alpha of 0 gives the pixel 0.
    const std::uint32_t limit = alpha == 0 ? 0 : alpha;
    return (x * 7 % (limit + 1)) | ((y * 5 % (limit + 1)) << 8) | ((x + y) % (limit + 1)) << 16 | alpha << 24;
}

void FillPattern(ImageBuffer& buffer, std::uint32_t alpha)
{
    std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    // A failed ASSERT leaves this helper but not the test that called it. The loops below use the
    // size of the buffer, not of the texture, so padding is not written here.
    ASSERT_TRUE(buffer.Lock(pixels, pitch, LockMode::WriteOnly));
    for (std::uint32_t y = 0; y < buffer.GetHeight(); ++y)
        for (std::uint32_t x = 0; x < buffer.GetWidth(); ++x)
            WritePixel(pixels, pitch, x, y, Pattern(x, y, alpha));
    buffer.Unlock();
}

std::vector<std::uint32_t> ReadTexture(const GLTextureBuffer& buffer)
{
    // The rows are packed without gaps and padding is included, so texel x, y is at y *
    // GetTextureWidth() + x, which differs from the picture width when the texture is padded.
    std::vector<std::uint32_t> texels(std::size_t(buffer.GetTextureWidth()) * buffer.GetTextureHeight());
    buffer.BindTexture();
    gl::GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    buffer.UnbindTexture();
    return texels;
}

TEST_F(GLWindowTest, OnlyTheThreeOpenGLFormatsMakeGLBuffers)
{
    ExpectThrowText<InvalidOperationException>(
        [] { MakeRef<GLWindowBuffer>(2u, 2u, PixelFormat::FromName("rgb24")); },
        "SdlGLBuffer only works with the gl-rgba8, gl-srgba8, and gl-lrgba8 formats.");
    ExpectThrowText<NullPointerException>([] { GLTextureBuffer::Create(2, 2, nullptr); },
                                          "##variable: Must not be null.");
    const RefPtr<GLWindowBuffer> buffer = MakeRef<GLWindowBuffer>(2u, 2u, PixelFormat::FromName("gl-srgba8"));
    EXPECT_EQ(buffer->GetBytesPerPixel(), 4u);
    // A window buffer has no texture behind it: its scale is 0, and asking for a texture name
    // fails with the message about disposal although nothing was disposed of.
    EXPECT_EQ(buffer->GetUScale(), 0.0f);
    ExpectThrowText<InvalidOperationException>([&] { buffer->GetTextureName(); },
                                               "The SdlGLBuffer has already been disposed of.");
}

TEST_F(GLWindowTest, WindowBufferLockReadsTheFrameTopRowFirst)
{
    window->PushPixelProjection();
    window->Context().Clear(0x000000FFu);                        // opaque black (alpha is the low byte)
    GLTestWindow::DrawFilledQuad(0, 0, 200, 10, 0xFF0000FFu);    // red band at the top
    GLTestWindow::DrawFilledQuad(0, 190, 200, 200, 0xFF00FF00u); // green band at the bottom
    // ReadPixels returns the bottom row first, so row y counted from the top is row 199 - y here.
    // The clear colour above has its alpha in the low byte, while the quads and the pixels read
    // back have it in the high byte.
    const std::vector<std::uint32_t> bottomUp = window->ReadPixels(0, 0, 200, 200);

    const RefPtr<GLWindowBuffer> buffer =
        MakeRef<GLWindowBuffer>(200u, 200u, PixelFormat::FromName("gl-rgba8"));
    std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadWrite));
    // The lock points at the top row, which lies last in memory, and each step down goes back by
    // 200 * 4 = 800 bytes.
    EXPECT_EQ(pitch, -800);
    for (std::uint32_t y = 0; y < 200; y += 13)
        for (std::uint32_t x = 0; x < 200; x += 17)
            ASSERT_EQ(ReadPixel(pixels, pitch, x, y), bottomUp[(199 - y) * 200 + x]) << x << "," << y;
    EXPECT_EQ(ReadPixel(pixels, pitch, 5, 0), 0xFF0000FFu);
    EXPECT_EQ(ReadPixel(pixels, pitch, 5, 199), 0xFF00FF00u);
    // A read-write lock must carry this change back to the window on Unlock.
    WritePixel(pixels, pitch, 3, 100, 0xFFFF0000u);
    buffer->Unlock();
    EXPECT_EQ(window->ReadPixelFromTop(3, 100), 0xFFFF0000u);

    // Read-only: what the caller changes is not written back.
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadOnly));
    WritePixel(pixels, pitch, 4, 100, 0xFFFFFFFFu);
    buffer->Unlock();
    EXPECT_EQ(window->ReadPixelFromTop(4, 100), 0xFF000000u);
}

TEST_F(GLWindowTest, TextureBufferUploadsWhatWasWrittenAndDraws)
{
    const RefPtr<GLTextureBuffer> buffer = GLTextureBuffer::Create(16, 8, PixelFormat::FromName("gl-rgba8"));
    EXPECT_EQ(buffer->GetTextureWidth(), 16u);
    EXPECT_EQ(buffer->GetTextureHeight(), 8u);
    EXPECT_FALSE(buffer->IsAlphaCorrected());
    EXPECT_EQ(GLTestWindow::GetTextureLevelParameter(buffer->GetTextureName(), GL_TEXTURE_INTERNAL_FORMAT),
              GL_RGBA8);
    FillPattern(*buffer, 255);
    const std::vector<std::uint32_t> texels = ReadTexture(*buffer);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(texels[y * 16 + x], Pattern(x, y, 255));

    window->PushPixelProjection();
    window->Context().ClearTransparent();
    buffer->BindTexture();
    // The size is a power of two, so there is no padding and coordinates up to 1 cover the whole
    // picture. At one texel per pixel, the window must show row 0 of the texture at the top.
    GLTestWindow::DrawTexturedQuad(0, 0, 16, 8, 1.0f, 1.0f);
    buffer->UnbindTexture();
    EXPECT_EQ(window->ReadPixelFromTop(3, 2), Pattern(3, 2, 255));
    EXPECT_EQ(window->ReadPixelFromTop(15, 7), Pattern(15, 7, 255));
}

TEST(GLTextureBufferTest, WithoutNonPowerOfTwoTexturesArePaddedAndStillReadBack)
{
    // With the extension hidden, each side is rounded up to a power of two: 100 becomes 128 and 30
    // becomes 32.
    GLTestWindow window(64, 64, GLCapabilityMask{{"GL_ARB_texture_non_power_of_two"}, {}});
    const RefPtr<GLTextureBuffer> buffer =
        GLTextureBuffer::Create(100, 30, PixelFormat::FromName("gl-rgba8"));
    EXPECT_EQ(buffer->GetTextureWidth(), 128u);
    EXPECT_EQ(buffer->GetTextureHeight(), 32u);
    // The scales turn pixel positions into texture coordinates, so they divide by the padded
    // sides. The external size counts the padding as well.
    EXPECT_EQ(buffer->GetUScale(), 1.0f / 128.0f);
    EXPECT_EQ(buffer->GetVScale(), 1.0f / 32.0f);
    EXPECT_EQ(buffer->GetExternalSize(), 4u * 128 * 32);
    FillPattern(*buffer, 255);

    // Locking reads the texture back: neither a read nor a read-write cycle loses the pixels.
    for (std::uint32_t mode : {LockMode::ReadOnly, LockMode::ReadWrite, LockMode::ReadOnly})
    {
        std::uint8_t* pixels;
        std::ptrdiff_t pitch;
        ASSERT_TRUE(buffer->Lock(pixels, pitch, mode));
        EXPECT_EQ(pitch, 4 * 128);
        // 99, 29 is the last pixel of the picture, where a mix-up of the picture width and the
        // padded width would show. The final read-only turn also checks what the read-write turn
        // before it left in the texture.
        EXPECT_EQ(ReadPixel(pixels, pitch, 99, 29), Pattern(99, 29, 255)) << mode;
        EXPECT_EQ(ReadPixel(pixels, pitch, 10, 3), Pattern(10, 3, 255)) << mode;
        buffer->Unlock();
    }
    EXPECT_EQ(ReadTexture(*buffer)[29 * 128 + 99], Pattern(99, 29, 255));
}

TEST_F(GLWindowTest, SrgbDecidesTextureFormatAndAlphaCorrection)
{
    // This has to come before SetSrgb(true): the same format is accepted further down, once the
    // context uses sRGB.
    ExpectThrowText<InvalidOperationException>(
        [] { GLTextureBuffer::Create(4, 4, PixelFormat::FromName("gl-lrgba8")); },
        "Video card does not support sRGB textures.");
    window->Context().SetSrgb(true);
    struct Case
    {
        const char* format;
        std::int32_t internalFormat;
        bool corrected;
    };
    // With sRGB on, plain gl-rgba8 is stored as sRGB and its colours are corrected. The other two
    // state their encoding by format, so their pixels are stored as written.
    const Case cases[] = {
        {"gl-rgba8", GL_SRGB8_ALPHA8, true},
        {"gl-srgba8", GL_SRGB8_ALPHA8, false},
        {"gl-lrgba8", GL_RGBA8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const RefPtr<GLTextureBuffer> buffer = GLTextureBuffer::Create(4, 1, PixelFormat::FromName(c.format));
        EXPECT_EQ(
            GLTestWindow::GetTextureLevelParameter(buffer->GetTextureName(), GL_TEXTURE_INTERNAL_FORMAT),
            c.internalFormat);
        EXPECT_EQ(buffer->IsAlphaCorrected(), c.corrected);
        const std::uint32_t written[4] = {0x00000000u, 0xFF203040u, 0x80404040u, 0x40102030u};
        std::uint8_t* pixels;
        std::ptrdiff_t pitch;
        ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::WriteOnly));
        // The buffer is one row high, so a single copy of 16 bytes fills it and the pitch plays no
        // part.
        std::memcpy(pixels, written, sizeof written);
        buffer->Unlock();
        const std::vector<std::uint32_t> texels = ReadTexture(*buffer);
        EXPECT_EQ(texels[0], written[0]);
        EXPECT_EQ(texels[1], written[1]);
        for (int i : {2, 3})
        {
            // For the corrected format 0x80404040 becomes 0x805D5D5D, since a channel of 64 at
            // alpha 128 maps to 93. The zero and opaque pixels checked above are the same for all
            // three formats.
            std::uint32_t expected = written[i];
            if (c.corrected)
                SrgbAlphaCorrection::CorrectPixel(reinterpret_cast<std::uint8_t*>(&expected));
            EXPECT_EQ(texels[i], expected) << i;
        }
    }
}

TEST_F(GLWindowTest, CorrectedColoursNeverDriftOverLockCycles)
{
    window->Context().SetSrgb(true);
    for (std::uint32_t extra : {0u, LockMode::Dynamic})
    {
        SCOPED_TRACE(extra);
        const RefPtr<GLTextureBuffer> buffer =
            GLTextureBuffer::Create(32, 4, PixelFormat::FromName("gl-rgba8"));
        ASSERT_TRUE(buffer->IsAlphaCorrected());
        FillPattern(*buffer, 96);
        // These texels are the reference: after five rounds of locking, the texture must still
        // hold exactly the same corrected values.
        const std::vector<std::uint32_t> first = ReadTexture(*buffer);
        for (int cycle = 0; cycle < 5; ++cycle)
        {
            std::uint8_t* pixels;
            std::ptrdiff_t pitch;
            // Nothing is changed under this lock, yet its Unlock may not alter the colours,
            // although the caller sees them uncorrected and the texture holds them corrected.
            ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadWrite | extra));
            buffer->Unlock();
            ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::WriteOnly | extra));
            if (extra != 0)
            {
                // With Dynamic, even a write-only lock hands out the earlier pixels, and in their
                // uncorrected form. Without it the test makes no claim about the contents, so the
                // loop below has to write every pixel.
                EXPECT_EQ(ReadPixel(pixels, pitch, 5, 3), Pattern(5, 3, 96)) << "kept copy as written";
            }
            // A write-only lock rewrites every pixel, here with the same pattern.
            for (std::uint32_t y = 0; y < 4; ++y)
                for (std::uint32_t x = 0; x < 32; ++x)
                    WritePixel(pixels, pitch, x, y, Pattern(x, y, 96));
            buffer->Unlock();
        }
        EXPECT_EQ(ReadTexture(*buffer), first);
        std::uint8_t* pixels;
        std::ptrdiff_t pitch;
        // Beyond stable texels, the caller must get back the exact pattern first written, so the
        // inverse has to recover these channels without loss.
        ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadOnly));
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(ReadPixel(pixels, pitch, x, y), Pattern(x, y, 96)) << x << "," << y;
        buffer->Unlock();
    }
}

// Large pictures go up in bands of rows; every texel, padding included, must be what the
// correction of its pixel gives, and the padding what was written there.
TEST(GLTextureBufferTest, CorrectedUploadsCoverEveryRowOfLargeAndPaddedTextures)
{
    struct Case
    {
        bool maskNonPowerOfTwo;
        std::uint32_t width, height;
    };
    // The first texture needs no padding; the second has its extension hidden and grows to 1024 by
    // 256.
    for (const Case& c : {Case{false, 1024, 203}, Case{true, 1000, 130}})
    {
        SCOPED_TRACE(c.width);
        GLCapabilityMask mask;
        if (c.maskNonPowerOfTwo)
            mask = GLCapabilityMask{{"GL_ARB_texture_non_power_of_two"}, {}};
        // The window is declared before the buffer, so at the end of each turn the buffer is
        // released first, while its context still exists.
        GLTestWindow window(64, 64, mask);
        window.Context().SetSrgb(true);
        const RefPtr<GLTextureBuffer> buffer =
            GLTextureBuffer::Create(c.width, c.height, PixelFormat::FromName("gl-rgba8"));
        ASSERT_TRUE(buffer->IsAlphaCorrected());
        const std::uint32_t textureWidth = buffer->GetTextureWidth();
        const std::uint32_t textureHeight = buffer->GetTextureHeight();
        std::uint8_t* pixels;
        std::ptrdiff_t pitch;
        ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::WriteOnly));
        // The loops run over the padded size, so the lock must cover the padding too. The alpha
        // rises by 1 per column and starts 3 higher on each row, so one row already goes through
        // all 256 values.
        for (std::uint32_t y = 0; y < textureHeight; ++y)
            for (std::uint32_t x = 0; x < textureWidth; ++x)
                WritePixel(pixels, pitch, x, y, Pattern(x, y, (x + 3 * y) % 256));
        buffer->Unlock();
        const std::vector<std::uint32_t> texels = ReadTexture(*buffer);
        for (std::uint32_t y = 0; y < textureHeight; ++y)
            for (std::uint32_t x = 0; x < textureWidth; ++x)
            {
                std::uint32_t expected = Pattern(x, y, (x + 3 * y) % 256);
                // Padding stays as written, without correction. In the 1000 wide picture, x = 999
                // on row 0 has alpha 231 and is corrected, while x = 1000 has alpha 232 and is
                // not.
                if (x < c.width && y < c.height)
                    SrgbAlphaCorrection::CorrectPixel(reinterpret_cast<std::uint8_t*>(&expected));
                ASSERT_EQ(texels[std::size_t(y) * textureWidth + x], expected) << x << "," << y;
            }
        // The picture drawn over the whole window, to look at by eye.
        window.PushPixelProjection();
        window.Context().ClearTransparent();
        buffer->BindTexture();
        // The scaled coordinates stop at the edge of the picture, for instance at 1000/1024, so
        // that the padding is left out of the drawing.
        GLTestWindow::DrawTexturedQuad(0, 0, 64, 64, buffer->GetUScale() * static_cast<float>(c.width),
                                       buffer->GetVScale() * static_cast<float>(c.height));
        buffer->UnbindTexture();
        if (!c.maskNonPowerOfTwo)
            window.DumpFrame();
    }
}

// A texture made with its pixels holds them whichever way they went up: with the texture itself,
// or through a lock where the texture is padded, corrected or the rows lie apart.
TEST(GLTextureBufferTest, FilledTexturesHoldTheirPixelsWhicheverWayTheyGoUp)
{
    struct Case
    {
        const char* name;
        bool maskNonPowerOfTwo;
        bool srgb;
        std::uint32_t extraPitch;
    };
    const Case cases[] = {
        {"packed", false, false, 0},
        {"padded", true, false, 0},
        {"corrected", false, true, 0},
        {"rows apart", false, false, 12},
    };
    const std::uint32_t width = 37;
    const std::uint32_t height = 11;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLCapabilityMask mask;
        if (c.maskNonPowerOfTwo)
            mask = GLCapabilityMask{{"GL_ARB_texture_non_power_of_two"}, {}};
        GLTestWindow window(64, 64, mask);
        window.Context().SetSrgb(c.srgb);
        // The pitch is 4 * 37 = 148 bytes for packed rows and 160 with the 12 extra bytes.
        const std::ptrdiff_t pitch = 4 * width + c.extraPitch;
        // The bytes between the rows keep the value 0xEE, so an upload that ignored the pitch
        // would put them into the texture and fail the comparison.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * height, 0xEE);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                WritePixel(pixels.data(), pitch, x, y, Pattern(x, y, (x * 11 + y) % 256));
        const RefPtr<GLTextureBuffer> buffer = GLTextureBuffer::CreateFilled(
            width, height, PixelFormat::FromName("gl-rgba8"), pixels.data(), pitch);
        ASSERT_EQ(buffer->IsAlphaCorrected(), c.srgb);
        const std::uint32_t textureWidth = buffer->GetTextureWidth();
        const std::vector<std::uint32_t> texels = ReadTexture(*buffer);
        for (std::uint32_t y = 0; y < buffer->GetTextureHeight(); ++y)
            for (std::uint32_t x = 0; x < textureWidth; ++x)
            {
                // Texels outside the picture must be 0 here, unlike after a write-only lock, where
                // the caller fills the padding.
                std::uint32_t expected = 0;
                if (x < width && y < height)
                {
                    expected = Pattern(x, y, (x * 11 + y) % 256);
                    if (c.srgb)
                        SrgbAlphaCorrection::CorrectPixel(reinterpret_cast<std::uint8_t*>(&expected));
                }
                ASSERT_EQ(texels[std::size_t(y) * textureWidth + x], expected) << x << "," << y;
            }
        if (c.srgb)
            continue;
        // A lock afterwards reads the pixels as they were given.
        std::uint8_t* read;
        std::ptrdiff_t readPitch;
        ASSERT_TRUE(buffer->Lock(read, readPitch, LockMode::ReadOnly));
        // The last pixel is 36, 10 with alpha (396 + 10) % 256 = 150, so it must read 0x962E3265.
        // The corrected case has left the loop by now; reading corrected colours back is covered
        // by CorrectedColoursNeverDriftOverLockCycles.
        EXPECT_EQ(ReadPixel(read, readPitch, width - 1, height - 1),
                  Pattern(width - 1, height - 1, ((width - 1) * 11 + height - 1) % 256));
        buffer->Unlock();
    }
    // The windows of the loop are gone, so a new one provides a context and the null pixels are
    // all that is wrong with the call.
    GLTestWindow window(8, 8);
    ExpectThrowText<NullPointerException>(
        [] { GLTextureBuffer::CreateFilled(2, 2, PixelFormat::FromName("gl-rgba8"), nullptr, 8); },
        "pixels: Must not be null.");
}

TEST_F(GLWindowTest, TexturesOverTheSideLimitAreOutOfRange)
{
    const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
    // The other side is 1 in both calls, so the error must name the side that is too large.
    ExpectThrowText<std::out_of_range>([&] { GLTextureBuffer::Create(32769, 1, format); },
                                       "width: Value out of range.");
    ExpectThrowText<std::out_of_range>([&] { GLTextureBuffer::Create(1, 40000, format); },
                                       "height: Value out of range.");
}

TEST_F(GLWindowTest, TextureLockFromAnotherThreadIsRefused)
{
    const RefPtr<GLTextureBuffer> buffer = GLTextureBuffer::Create(4, 4, PixelFormat::FromName("gl-rgba8"));
    std::string message;
    std::thread other(
        [&]
        {
            std::uint8_t* pixels;
            std::ptrdiff_t pitch;
            try
            {
                // The exception has to be caught inside the thread, because one that leaves a
                // thread function ends the program. The message is read after join, so the two
                // threads do not touch it at the same time.
                buffer->Lock(pixels, pitch, LockMode::ReadWrite);
            }
            catch (const InvalidOperationException& error)
            {
                message = error.what();
            }
        });
    other.join();
    EXPECT_EQ(message, "OpenGL calls must be made on the thread that created the OpenGL context.");
    // A refused lock must leave no trace, or the owner's lock below would meet a buffer that
    // counts as locked.
    EXPECT_FALSE(buffer->IsLocked());
    // The owner thread still locks it.
    std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadOnly));
    buffer->Unlock();
}

} // namespace
} // namespace Corvanth
