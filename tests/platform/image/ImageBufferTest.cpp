/*
 * Checks raw pixel buffers below the level of pixel formats: allocation, locking between threads,
 * change counting, and the moves between a buffer, packed memory and a stream. Access goes through
 * Lock, which hands out a pointer and a pitch that stay valid until the same thread calls Unlock.
 * The tests mostly fill a buffer with counting bytes, run one operation, flatten the result to
 * packed rows and compare the bytes, so a wrong row start or byte order shows directly. Others
 * provoke a failure and then check that no lock is left behind.
 */
#include "platform/support/ImageTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "platform/image/FlippedImageBuffer.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "support/Patience.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <thread>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

// Writes the row bytes 0, 1, 2, ... of a buffer (each row counted on from the last).
void FillCounting(ImageBuffer& buffer)
{
    // The counter advances on pixel bytes only, not on padding: 3 by 2 pixels of 24 bits get 0 to
    // 8 in the first row and 9 to 17 in the second. It wraps after 255.
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    ASSERT_TRUE(buffer.Lock(pixels, pitch, LockMode::WriteOnly));
    std::uint8_t next = 0;
    for (std::uint32_t y = 0; y < buffer.GetHeight(); ++y)
        for (std::uint32_t i = 0; i < buffer.GetWidth() * buffer.GetBytesPerPixel(); ++i)
            pixels[y * pitch + i] = next++;
    buffer.Unlock();
}

// A stream whose writes stop after a number of bytes.
class ShortStream : public MemoryStream
{
public:
    explicit ShortStream(std::uint32_t room) : MemoryStream(MakeRef<MemoryBuffer>()), m_room(room) {}
    std::uint32_t Write(const void* source, std::uint32_t count) override
    {
        // Cuts the request to the room left: with 10 bytes left, a write of 12 stores 10 and later
        // ones nothing. It doesn't throw, so a caller has to compare the returned count with what
        // it asked for.
        const std::uint32_t n = std::min(count, m_room);
        m_room -= n;
        return MemoryStream::Write(source, n);
    }

private:
    // Bytes the stream still accepts; never drops below zero, because a write takes at most this
    // many.
    std::uint32_t m_room;
};

} // namespace

TEST(ImageBufferTest, DepthMustBeANonzeroMultipleOfEight)
{
    ExpectThrowText<std::invalid_argument>([] { MemoryImageBuffer::Create(1, 1, 12); },
                                           "bpp: Must be a multiple of eight.");
    // Zero is itself a multiple of eight, so it needs a check of its own.
    ExpectThrowText<std::invalid_argument>([] { MemoryImageBuffer::Create(1, 1, 0); },
                                           "bpp: Must be nonzero.");
    EXPECT_EQ(MemoryImageBuffer::Create(3, 2, 24)->GetBytesPerPixel(), 3u);
}

TEST(ImageBufferTest, SizesAreCheckedBeforeAllocating)
{
    // 2^32 x 2^32 x 4 does not even fit in 64 bits; 65536 x 65536 x 4 is 16 GiB.
    EXPECT_THROW(MemoryImageBuffer::Create(0xFFFFFFFFu, 0xFFFFFFFFu, 32), std::bad_alloc);
    // In 32 bits this size would wrap to 0 and the allocation would seem to succeed.
    EXPECT_THROW(MemoryImageBuffer::CreateUncleared(65536, 65536, 32), std::bad_alloc);
    // 2^31 * 4 is 2^33 bytes and would wrap to 0 in the same way.
    EXPECT_THROW(FlippedImageBuffer::Create(0x80000000u, 4, 8), std::bad_alloc);
}

TEST(ImageBufferTest, LockRecursionIsRefusedAndUnlockStillReleasesForOtherThreads)
{
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(2, 2, 32);
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    // Unlocking a buffer nobody has locked is an error, not a silent no-op.
    ExpectThrowText<InvalidOperationException>([&] { buffer->Unlock(); }, "The image buffer is not locked.");
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadWrite));
    // Two pixels of 4 bytes, with no padding.
    EXPECT_EQ(pitch, 8);
    EXPECT_TRUE(buffer->IsLocked());
    // A second lock by the owner throws instead of blocking the thread on itself. It must not add
    // to the lock either: the single Unlock below has to be enough.
    ExpectThrowText<InvalidOperationException>([&] { buffer->Lock(pixels, pitch, LockMode::ReadOnly); },
                                               "Lock recursion is not supported.");
    EXPECT_TRUE(buffer->IsLocked());
    buffer->Unlock();
    EXPECT_FALSE(buffer->IsLocked());
    // The pointer and pitch exist only while the lock is held.
    EXPECT_EQ(buffer->GetPixels(), nullptr);
    EXPECT_EQ(buffer->GetPitch(), 0);

    // Only another thread can show that the buffer was really released, since the refused second
    // lock might have left this one as owner. The async policy guarantees a thread of its own.
    auto other = std::async(std::launch::async,
                            [&]
                            {
                                std::uint8_t* p = nullptr;
                                std::ptrdiff_t q = 0;
                                const bool locked = buffer->Lock(p, q, LockMode::ReadOnly);
                                if (locked)
                                    buffer->Unlock();
                                return locked;
                            });
    ASSERT_EQ(other.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST(ImageBufferTest, SecondThreadWaitsForTheOwnersUnlock)
{
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(4, 4, 32);
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    ASSERT_TRUE(buffer->Lock(pixels, pitch, LockMode::ReadWrite));
    // Atomic because this thread reads it while the other may be writing.
    std::atomic<bool> otherLocked{false};
    std::atomic<std::uint8_t> seen{0};
    std::thread other(
        [&]
        {
            std::uint8_t* p = nullptr;
            std::ptrdiff_t q = 0;
            buffer->Lock(p, q, LockMode::ReadOnly);
            // Read under the lock, so it shows whether the owner's last write was visible by then.
            seen = p[0];
            otherLocked = true;
            buffer->Unlock();
        });
    // Gives the other thread time to reach Lock. If it starts late the check below still passes,
    // so a slow machine can't cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(otherLocked);
    // A third thread that doesn't own the lock gets the same error as for an unlocked buffer. get
    // passes the exception on to this thread.
    ExpectThrowText<InvalidOperationException>(
        [&] { std::async(std::launch::async, [&] { buffer->Unlock(); }).get(); },
        "The image buffer is not locked.");
    // Written while the other thread is still shut out; it must see 77 and not the earlier
    // contents.
    pixels[0] = 77;
    buffer->Unlock();
    other.join();
    EXPECT_TRUE(otherLocked);
    EXPECT_EQ(seen, 77);
}

TEST(ImageBufferTest, ChangeCountCountsEveryUnlockThatWasNotReadOnly)
{
    struct Case
    {
        std::uint32_t mode;
        std::uint32_t added;
    };
    // The Dynamic flag can be combined with either mode and makes no difference to the count.
    const Case cases[] = {{LockMode::ReadOnly, 0},
                          {LockMode::ReadWrite, 1},
                          {LockMode::WriteOnly, 1},
                          {LockMode::WriteOnly | LockMode::Dynamic, 1},
                          {LockMode::ReadOnly | LockMode::Dynamic, 0}};
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(1, 1, 8);
    for (const Case& c : cases)
    {
        // The cases share one buffer whose count keeps growing, so each is measured from its own
        // start.
        const std::uint32_t before = buffer->GetChangeCount();
        std::uint8_t* pixels = nullptr;
        std::ptrdiff_t pitch = 0;
        ASSERT_TRUE(buffer->Lock(pixels, pitch, c.mode));
        EXPECT_EQ(buffer->GetLockMode(), c.mode);
        buffer->Unlock();
        EXPECT_EQ(buffer->GetChangeCount(), before + c.added) << "mode " << c.mode;
    }
}

TEST(ImageBufferTest, RefusedMapLeavesBufferUnlockedAndNamesTheOperation)
{
    RefPtr<FetchedBuffer> buffer = FetchedBuffer::Create(2, 2, 32);
    buffer->refuseMap = true;
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    // Lock reports the refusal by returning false, while ZeroFill and ImageBufferLock turn it into
    // an exception.
    EXPECT_FALSE(buffer->Lock(pixels, pitch, LockMode::ReadWrite));
    EXPECT_FALSE(buffer->IsLocked());
    ExpectThrowText<InvalidOperationException>([&] { ImageBuffer::ZeroFill(*buffer); },
                                               "Failed to lock buffer (ZeroFill).");
    // Without an operation name the message leaves out the part in brackets.
    ExpectThrowText<InvalidOperationException>([&] { ImageBufferLock lock(*buffer, nullptr, 0); },
                                               "Failed to lock buffer.");
    // A refused writing lock changed nothing, so it must not count as a change.
    EXPECT_EQ(buffer->GetChangeCount(), 0u);
    buffer->refuseMap = false;
    // The refusals left no owner behind: another thread can lock.
    EXPECT_TRUE(std::async(std::launch::async,
                           [&]
                           {
                               // The constructor throws if the lock is refused, and get would
                               // bring that exception back to the test.
                               ImageBufferLock lock(*buffer, "probe", LockMode::ReadOnly);
                               return lock.GetPixels() != nullptr;
                           })
                    .get());
}

TEST(ImageBufferTest, EmptyBufferLocksFlattensAndCopies)
{
    RefPtr<MemoryImageBuffer> empty = MemoryImageBuffer::Create(0, 0, 32);
    // A null pointer is accepted here because an image of no size needs no bytes.
    ImageBuffer::Flatten(nullptr, 0, *empty);
    ImageBuffer::Unflatten(nullptr, 0, ByteOrder::BigEndian, 4, *empty);
    ImageBuffer::ZeroFill(*empty);
    RefPtr<MemoryImageBuffer> copy = ImageBuffer::Clone(*empty);
    EXPECT_EQ(copy->GetWidth(), 0u);
    EXPECT_EQ(empty->GetExternalSize(), 0u);
}

TEST(ImageBufferTest, UnflattenSkipsRowPaddingAndSwapsBigEndianPixels)
{
    // 3 pixels of 24 bits: 9 bytes of pixels and 3 of padding per row at alignment 4.
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(3, 2, 24);
    // Two rows of 12 bytes each, padding included.
    std::vector<std::uint8_t> source(24);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i);
    // Row 1 starts at byte 12, so 9, 10 and 11 are skipped as padding and must not appear in the
    // result.
    ImageBuffer::Unflatten(source.data(), source.size(), ByteOrder::Native, 4, *buffer);
    // Flatten writes rows without padding: 2 * 9 = 18 bytes.
    std::vector<std::uint8_t> flat(18);
    ImageBuffer::Flatten(flat.data(), flat.size(), *buffer);
    EXPECT_EQ(flat,
              (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

    // On a little-endian machine the three bytes of each pixel are reversed, so 0, 1, 2 becomes 2,
    // 1, 0. Pixels keep their places and the padding is skipped as before.
    ImageBuffer::Unflatten(source.data(), source.size(), ByteOrder::BigEndian, 4, *buffer);
    ImageBuffer::Flatten(flat.data(), flat.size(), *buffer);
    EXPECT_EQ(flat,
              (std::vector<std::uint8_t>{2, 1, 0, 5, 4, 3, 8, 7, 6, 14, 13, 12, 17, 16, 15, 20, 19, 18}));

    // The last row needs only its own 9 bytes; one byte less is refused before any copy.
    ImageBuffer::Unflatten(source.data(), 21, ByteOrder::Native, 4, *buffer);
    // The least that is needed is 12 + 9 = 21 bytes.
    ExpectThrowText<std::invalid_argument>(
        [&] { ImageBuffer::Unflatten(source.data(), 20, ByteOrder::Native, 4, *buffer); },
        "source: Too small for the image.");
    // The source is large enough here, so the refusal comes from the alignment alone: rows can't
    // be rounded up to a multiple of zero.
    ExpectThrowText<std::invalid_argument>(
        [&] { ImageBuffer::Unflatten(source.data(), 24, ByteOrder::Native, 0, *buffer); },
        "alignment: Must be nonzero.");
    ExpectThrowText<std::invalid_argument>([&] { ImageBuffer::Flatten(flat.data(), 17, *buffer); },
                                           "destination: Too small for the image.");
}

TEST(ImageBufferTest, EndianSwapReversesEachPixel)
{
    struct Case
    {
        std::uint32_t bits;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
    };
    // The 16-bit case holds two pixels, which shows that bytes are swapped within a pixel and not
    // across the row. At 8 bits there is nothing to reverse.
    const Case cases[] = {
        {32, {0x11, 0x22, 0x33, 0x44}, {0x44, 0x33, 0x22, 0x11}},
        {24, {0x11, 0x22, 0x33}, {0x33, 0x22, 0x11}},
        {16, {0x11, 0x22, 0x33, 0x44}, {0x22, 0x11, 0x44, 0x33}},
        {8, {0x11, 0x22}, {0x11, 0x22}},
    };
    for (const Case& c : cases)
    {
        // The width follows from the byte count: 4 bytes at 16 bits make 2 pixels.
        const auto width = static_cast<std::uint32_t>(c.before.size() / (c.bits / 8));
        RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(width, 1, c.bits);
        ImageBuffer::Unflatten(c.before.data(), c.before.size(), *buffer);
        // The two calls have opposite flags, and only one of them may swap on a given machine. If
        // both did, the second would undo the first and the bytes would come out unchanged.
        ImageBuffer::EndianSwap(*buffer, false);
        ImageBuffer::EndianSwap(*buffer, true);
        std::vector<std::uint8_t> out(c.before.size());
        ImageBuffer::Flatten(out.data(), out.size(), *buffer);
        EXPECT_EQ(out, c.after) << c.bits << " bits";
    }
}

TEST(ImageBufferTest, FlattenToDiskPadsRowsWithZerosAndUnflattenFromDiskReadsThemBack)
{
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::Create(3, 2, 24);
    FillCounting(*buffer);
    RefPtr<MemoryBuffer> file = MakeRef<MemoryBuffer>();
    RefPtr<MemoryStream> stream = MakeRef<MemoryStream>(file);
    // Each row of 9 bytes is padded to 12, which gives the 24 bytes checked below.
    ImageBuffer::FlattenToDisk(*buffer, 4, *stream, ByteOrder::BigEndian);
    ASSERT_EQ(file->GetLength(), 24u);
    const std::vector<std::uint8_t> written(file->GetData(), file->GetData() + 24);
    // The second row holds 9, 10, 11 and so on, so its first pixel is written as 11, 10, 9. The
    // padding must be zeros and not leftover memory.
    EXPECT_EQ(written, (std::vector<std::uint8_t>{2,  1,  0, 5,  4,  3,  8,  7,  6,  0, 0, 0,
                                                  11, 10, 9, 14, 13, 12, 17, 16, 15, 0, 0, 0}));

    RefPtr<MemoryStream> plain = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>());
    ImageBuffer::FlattenToDisk(*buffer, *plain);
    // Writing left the position at the end, so reading has to go back to the start first.
    Stream::Rewind(*plain);
    RefPtr<MemoryImageBuffer> back = MemoryImageBuffer::Create(3, 2, 24);
    ImageBuffer::UnflattenFromDisk(*back, *plain);
    // Both buffers are compared as packed rows, which leaves their pitch out of it.
    std::vector<std::uint8_t> a(18), b(18);
    ImageBuffer::Flatten(a.data(), a.size(), *buffer);
    ImageBuffer::Flatten(b.data(), b.size(), *back);
    EXPECT_EQ(a, b);

    // The read above used up the stream, so a second one finds nothing left.
    ExpectThrowText<FileException>([&] { ImageBuffer::UnflattenFromDisk(*back, *plain); },
                                   "Failed to read while unflattening an image from disk.");
    // Room for 10 of the 24 bytes, so writing breaks off partway through the image.
    RefPtr<ShortStream> full = MakeRef<ShortStream>(10);
    ExpectThrowText<FileException>([&] { ImageBuffer::FlattenToDisk(*buffer, 4, *full, ByteOrder::Native); },
                                   "Failed to write while flattening an image to disk.");
    // The failed operations released their locks.
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_FALSE(back->IsLocked());
}

TEST(ImageBufferTest, CopyToNeedsEqualSizeUnlessASmallerTargetIsAllowed)
{
    // Pixels of 2 bytes, so the rows hold 0 to 5 and 6 to 11.
    RefPtr<MemoryImageBuffer> source = MemoryImageBuffer::Create(3, 2, 16);
    FillCounting(*source);
    RefPtr<MemoryImageBuffer> narrow = MemoryImageBuffer::Create(2, 2, 16);
    ExpectThrowText<std::invalid_argument>([&] { ImageBuffer::CopyTo(*source, narrow.Get(), false); },
                                           "target: Must have the same dimensions and color depth.");
    // The dimensions match here; the depth alone is enough for a refusal.
    ExpectThrowText<std::invalid_argument>(
        [&] { ImageBuffer::CopyTo(*source, MemoryImageBuffer::Create(3, 2, 32).Get(), false); },
        "target: Must have the same dimensions and color depth.");
    // Even with smaller targets allowed, neither side may exceed the source: height 1 would fit,
    // but width 4 is more than 3.
    ExpectThrowText<std::invalid_argument>(
        [&] { ImageBuffer::CopyTo(*source, MemoryImageBuffer::Create(4, 1, 16).Get(), true); },
        "target: Must have the same dimensions and color depth.");
    EXPECT_THROW(ImageBuffer::CopyTo(*source, nullptr, true), NullPointerException);
    ImageBuffer::CopyTo(*source, narrow.Get(), true);
    std::vector<std::uint8_t> out(8);
    ImageBuffer::Flatten(out.data(), out.size(), *narrow);
    // The left two pixels of each row are kept. The second row starts at 6, so the copy steps
    // through the source by its own row length and not the target's.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 1, 2, 3, 6, 7, 8, 9}));

    RefPtr<MemoryImageBuffer> clone = ImageBuffer::Clone(*source);
    std::vector<std::uint8_t> a(12), b(12);
    ImageBuffer::Flatten(a.data(), a.size(), *source);
    ImageBuffer::Flatten(b.data(), b.size(), *clone);
    EXPECT_EQ(a, b);
}

TEST(ImageBufferTest, FlippedBufferShowsTheSourceUpsideDown)
{
    RefPtr<MemoryImageBuffer> source = MemoryImageBuffer::Create(2, 2, 8);
    FillCounting(*source);
    // Wraps the source without copying it, so a lock on either one concerns the same pixels.
    RefPtr<FlippedImageBuffer> flipped = FlippedImageBuffer::Create(source);
    EXPECT_EQ(flipped->GetWidth(), 2u);
    EXPECT_EQ(flipped->GetBitsPerPixel(), 8u);
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    ASSERT_TRUE(flipped->Lock(pixels, pitch, LockMode::ReadWrite));
    // The pointer starts at the source's last row and the pitch is negative, so stepping forward a
    // row moves back in memory. Code that walks a buffer must therefore keep the pitch signed.
    EXPECT_EQ(pitch, -2);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(pixels[1], 3);
    // Row 1 of the flipped view is the source's first row, which starts with 0.
    EXPECT_EQ(pixels[pitch], 0);
    // The source is locked along with it.
    EXPECT_TRUE(source->IsLocked());
    flipped->Unlock();
    EXPECT_FALSE(source->IsLocked());
    // One change comes from FillCounting and one from the writing lock taken through the flipped
    // buffer, which passes its mode on to the source.
    EXPECT_EQ(source->GetChangeCount(), 2u);
    EXPECT_THROW(FlippedImageBuffer::Create(RefPtr<ImageBuffer>()), NullPointerException);

    std::vector<std::uint8_t> out(4);
    // Flatten has to follow the negative pitch as well, so the rows come out in swapped order
    // while the bytes within each row keep theirs.
    ImageBuffer::Flatten(out.data(), out.size(), *flipped);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{2, 3, 0, 1}));
}
