/*
 * Runs the locking that derived buffers share, and the whole-image operations built on top of it.
 * Lock makes the calling thread the owner, then asks the derived class to map its pixels; Unlock
 * unmaps them, counts a change unless the lock was read-only, and gives up ownership. The image
 * operations work row by row from the mapped pointer and pitch, so the pitch may differ from the
 * row length. They hold an ImageBufferLock, which unlocks when an exception passes, and call its
 * Release at the end so that a failed unmap reaches the caller instead of being swallowed by the
 * destructor.
 */
#include "ImageBuffer.h"

#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "ImageBufferLock.h"
#include "MemoryImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Corvanth
{

ImageBuffer::ImageBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel)
    : m_width(width), m_height(height)
{
    SetBitsPerPixel(bitsPerPixel);
}

ImageBuffer::~ImageBuffer() = default;

void ImageBuffer::SetBitsPerPixel(std::uint32_t bits)
{
    if (bits == 0)
        throw std::invalid_argument("bpp: Must be nonzero.");
    // Pixels are addressed in whole bytes: 24 bits become 3 bytes, while 12 bits are refused.
    if (bits % 8 != 0)
        throw std::invalid_argument("bpp: Must be a multiple of eight.");
    m_bytesPerPixel = bits / 8;
}

// Takes ownership for the calling thread; a default-constructed thread id marks the buffer as
// unowned. Each call must be matched by one ReleaseOne.
void ImageBuffer::Acquire()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_ownerLock);
    // The owner gets in again at once, since waiting for itself would never end. Lock relies on
    // this to report a second lock by the same thread.
    if (m_owner == self)
    {
        ++m_recursion;
        return;
    }
    // The predicate is tested again after a wake-up, so a spurious wake, or another thread having
    // taken the buffer first, sends this one back to waiting.
    m_ownerReleased.wait(lock, [this] { return m_owner == std::thread::id(); });
    m_owner = self;
    m_recursion = 1;
}

// Undoes one Acquire; the caller must be the owner. After a refused nested Lock the count drops
// from 2 to 1, and the outer lock stays in force.
void ImageBuffer::ReleaseOne()
{
    {
        std::lock_guard lock(m_ownerLock);
        if (--m_recursion != 0)
            return;
        m_owner = std::thread::id();
    }
    // One waiter is enough, because only one thread can become the next owner.
    m_ownerReleased.notify_one();
}

bool ImageBuffer::Lock(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode)
{
    Acquire();
    // Only the owner reaches this point, so the mapped state is ours to read.
    if (m_locked)
    {
        ReleaseOne();
        throw InvalidOperationException("Lock recursion is not supported.");
    }
    // Stored before mapping so that MapPixels can already see it through GetLockMode; Unlock reads
    // it later to decide whether to count a change.
    m_lockMode = mode;
    std::uint8_t* mapped = nullptr;
    std::ptrdiff_t mappedPitch = 0;
    bool ok;
    try
    {
        ok = MapPixels(mapped, mappedPitch, mode);
    }
    catch (...)
    {
        // Without this the thread would stay the owner and others would wait forever. m_locked is
        // still false, so a later Unlock is refused.
        ReleaseOne();
        throw;
    }
    if (!ok)
    {
        ReleaseOne();
        return false;
    }
    m_pixels = mapped;
    m_pitch = mappedPitch;
    m_locked = true;
    // The caller's variables are written only on success; a refused or throwing map leaves them
    // untouched.
    pixels = mapped;
    pitch = mappedPitch;
    return true;
}

void ImageBuffer::Unlock()
{
    {
        // Another thread's mapped lock is not this thread's to end.
        std::lock_guard lock(m_ownerLock);
        // The owner test comes first because the owner changes m_locked without holding this
        // mutex; a thread that is not the owner never gets to read it.
        if (m_owner != std::this_thread::get_id() || !m_locked)
            throw InvalidOperationException("The image buffer is not locked.");
    }
    // The closing steps sit in a destructor so that they run even when UnmapPixels throws; the
    // exception then carries on to the caller.
    struct Finish
    {
        ImageBuffer& buffer;
        ~Finish()
        {
            // Only the ReadOnly bit matters: ReadOnly with Dynamic (5) leaves the count alone,
            // while ReadWrite (0) and WriteOnly (2) raise it.
            if ((buffer.m_lockMode & LockMode::ReadOnly) == 0)
                buffer.m_changeCount.fetch_add(1, std::memory_order_acq_rel);
            // The mapped state is cleared before ReleaseOne, which may let another thread in
            // immediately.
            buffer.m_locked = false;
            buffer.m_pixels = nullptr;
            buffer.m_pitch = 0;
            buffer.ReleaseOne();
        }
    } finish{*this};
    UnmapPixels();
}

// The outer remainder turns a full alignment into 0: with alignment 4, a row of 10 bytes gets 2,
// and a row of 12 gets (4 - 0) % 4 = 0.
std::uint32_t ImageBuffer::GetRowPadding(std::uint64_t rowLength, std::uint32_t alignment)
{
    if (alignment == 0)
        throw std::invalid_argument("alignment: Must be nonzero.");
    return static_cast<std::uint32_t>((alignment - rowLength % alignment) % alignment);
}

void ImageBuffer::SwapBytes16(void* value)
{
    auto* b = static_cast<std::uint8_t*>(value);
    std::swap(b[0], b[1]);
}

void ImageBuffer::SwapBytes32(void* value)
{
    std::uint32_t v;
    // Going through a local with memcpy lets the value sit at an unaligned address.
    std::memcpy(&v, value, 4);
    v = __builtin_bswap32(v);
    std::memcpy(value, &v, 4);
}

void ImageBuffer::SwapBytes64(void* value)
{
    std::uint64_t v;
    std::memcpy(&v, value, 8);
    v = __builtin_bswap64(v);
    std::memcpy(value, &v, 8);
}

void ImageBuffer::ReverseElementBytes(void* elements, std::size_t count, std::uint32_t elementSize)
{
    auto* bytes = static_cast<std::uint8_t*>(elements);
    switch (elementSize)
    {
    case 0:
    case 1:
        return;
    case 2:
        for (std::size_t i = 0; i < count; ++i)
            SwapBytes16(bytes + 2 * i);
        return;
    case 4:
        for (std::size_t i = 0; i < count; ++i)
            SwapBytes32(bytes + 4 * i);
        return;
    case 8:
        for (std::size_t i = 0; i < count; ++i)
            SwapBytes64(bytes + 8 * i);
        return;
    // Other sizes, such as 3-byte pixels, are reversed in place: 01 02 03 becomes 03 02 01.
    default:
        for (std::size_t i = 0; i < count; ++i)
            std::reverse(bytes + i * elementSize, bytes + (i + 1) * elementSize);
        return;
    }
}

namespace
{

std::uint8_t* RowAddress(std::uint8_t* pixels, std::ptrdiff_t pitch, std::uint32_t y)
{
    // The row number is made signed first, so a negative pitch steps backwards: row 2 at pitch -16
    // lies 32 bytes before the first.
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch;
}

} // namespace

void ImageBuffer::EndianSwap(ImageBuffer& buffer, bool swap)
{
    // Returns before locking, so the change count stays as it was.
    if (!swap)
        return;
    ImageBufferLock lock(buffer, "EndianSwap", LockMode::ReadWrite);
    for (std::uint32_t y = 0; y < buffer.m_height; ++y)
        ReverseElementBytes(RowAddress(lock.GetPixels(), lock.GetPitch(), y), buffer.m_width,
                            buffer.m_bytesPerPixel);
    lock.Release();
}

void ImageBuffer::ZeroFill(ImageBuffer& buffer)
{
    ImageBufferLock lock(buffer, "ZeroFill", LockMode::WriteOnly);
    const std::size_t rowLength = static_cast<std::size_t>(buffer.m_width) * buffer.m_bytesPerPixel;
    // A zero row length skips the loop, as the mapped pointer of an empty image may be null. Only
    // the pixels of a row are cleared, not the gap a larger pitch leaves.
    for (std::uint32_t y = 0; y < buffer.m_height && rowLength != 0; ++y)
        std::memset(RowAddress(lock.GetPixels(), lock.GetPitch(), y), 0, rowLength);
    lock.Release();
}

void ImageBuffer::Flatten(void* destination, std::uint64_t destinationSize, ImageBuffer& buffer)
{
    // Checked before the lock is taken, so a refusal writes nothing.
    if (destinationSize < buffer.GetByteSize())
        throw std::invalid_argument("destination: Too small for the image.");
    ImageBufferLock lock(buffer, "Flatten", LockMode::ReadOnly);
    const std::size_t rowLength = static_cast<std::size_t>(buffer.m_width) * buffer.m_bytesPerPixel;
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t y = 0; y < buffer.m_height && rowLength != 0; ++y)
        std::memcpy(out + y * rowLength, RowAddress(lock.GetPixels(), lock.GetPitch(), y), rowLength);
    lock.Release();
}

void ImageBuffer::Unflatten(const void* source, std::uint64_t sourceSize, ByteOrder order,
                            std::uint32_t alignment, ImageBuffer& buffer)
{
    // The size test below divides instead of multiplying, so a huge height cannot overflow it.
    // With 10-byte rows, alignment 4 and height 3, the source pitch is 12 and 34 bytes suffice:
    // (34 - 10) / 12 = 2 further rows; 33 bytes give 1 and throw.
    const std::uint64_t rowLength = static_cast<std::uint64_t>(buffer.m_width) * buffer.m_bytesPerPixel;
    const std::uint64_t sourcePitch = rowLength + GetRowPadding(rowLength, alignment);
    // The last row needs only its pixels, not its padding.
    if (buffer.m_height != 0 && rowLength != 0 &&
        (sourceSize < rowLength || (sourceSize - rowLength) / sourcePitch < buffer.m_height - 1u))
        throw std::invalid_argument("source: Too small for the image.");
    ImageBufferLock lock(buffer, "Unflatten", LockMode::ReadWrite);
    const auto* in = static_cast<const std::uint8_t*>(source);
    for (std::uint32_t y = 0; y < buffer.m_height && rowLength != 0; ++y)
    {
        std::uint8_t* row = RowAddress(lock.GetPixels(), lock.GetPitch(), y);
        std::memcpy(row, in + y * sourcePitch, rowLength);
        if (order == ByteOrder::BigEndian)
            ReverseElementBytes(row, buffer.m_width, buffer.m_bytesPerPixel);
    }
    lock.Release();
}

void ImageBuffer::Unflatten(const void* source, std::uint64_t sourceSize, ByteOrder order,
                            ImageBuffer& buffer)
{
    Unflatten(source, sourceSize, order, 1, buffer);
}

void ImageBuffer::Unflatten(const void* source, std::uint64_t sourceSize, ImageBuffer& buffer)
{
    Unflatten(source, sourceSize, ByteOrder::Native, 1, buffer);
}

void ImageBuffer::FlattenToDisk(ImageBuffer& buffer, std::uint32_t alignment, Stream& stream, ByteOrder order)
{
    const std::uint64_t rowLength = static_cast<std::uint64_t>(buffer.m_width) * buffer.m_bytesPerPixel;
    const std::uint64_t paddedLength = rowLength + GetRowPadding(rowLength, alignment);
    if (paddedLength > 0xFFFFFFFFu)
        throw std::invalid_argument("buffer: Rows too long to write.");
    ImageBufferLock lock(buffer, "FlattenToDisk", LockMode::ReadOnly);
    // Rows are reordered in this copy, so the image itself is never changed under its read-only
    // lock. Bytes past rowLength are never overwritten, so the padding is written as zeros.
    std::vector<std::uint8_t> scratch(paddedLength, 0);
    for (std::uint32_t y = 0; y < buffer.m_height && paddedLength != 0; ++y)
    {
        std::memcpy(scratch.data(), RowAddress(lock.GetPixels(), lock.GetPitch(), y), rowLength);
        if (order == ByteOrder::BigEndian)
            ReverseElementBytes(scratch.data(), buffer.m_width, buffer.m_bytesPerPixel);
        const auto count = static_cast<std::uint32_t>(paddedLength);
        if (stream.Write(scratch.data(), count) != count || stream.HasError())
            throw FileException("Failed to write while flattening an image to disk.");
    }
    lock.Release();
}

void ImageBuffer::FlattenToDisk(ImageBuffer& buffer, Stream& stream)
{
    FlattenToDisk(buffer, 1, stream, ByteOrder::Native);
}

void ImageBuffer::UnflattenFromDisk(ImageBuffer& buffer, Stream& stream)
{
    const std::uint64_t rowLength = static_cast<std::uint64_t>(buffer.m_width) * buffer.m_bytesPerPixel;
    if (rowLength > 0xFFFFFFFFu)
        throw std::invalid_argument("buffer: Rows too long to read.");
    ImageBufferLock lock(buffer, "UnflattenFromDisk", LockMode::ReadWrite);
    const auto count = static_cast<std::uint32_t>(rowLength);
    for (std::uint32_t y = 0; y < buffer.m_height && count != 0; ++y)
    {
        // A short read throws partway: the rows already read stay in the buffer, and the lock's
        // destructor still unlocks it.
        if (stream.Read(RowAddress(lock.GetPixels(), lock.GetPitch(), y), count) != count ||
            stream.HasError())
            throw FileException("Failed to read while unflattening an image from disk.");
        stream.Seek(0, SeekOrigin::Current);
        if (stream.HasError())
            throw FileException("Failed to seek past alignment data while unflattening an image from disk.");
    }
    lock.Release();
}

void ImageBuffer::CopyTo(ImageBuffer& source, ImageBuffer* target, bool allowSmallerTarget)
{
    if (!target)
        ThrowNullPointerException("##variable");
    // Both sides must fit: a 64x64 target is refused for a 100x50 source, while a 64x32 one takes
    // its top-left part.
    const bool sizeOk = allowSmallerTarget
                            ? target->m_width <= source.m_width && target->m_height <= source.m_height
                            : target->m_width == source.m_width && target->m_height == source.m_height;
    if (!sizeOk || target->m_bytesPerPixel != source.m_bytesPerPixel)
        throw std::invalid_argument("target: Must have the same dimensions and color depth.");
    ImageBufferLock from(source, "CopyTo source", LockMode::ReadOnly);
    // Passing one buffer as both source and target fails here, because the second lock by the same
    // thread is reported as recursion.
    ImageBufferLock to(*target, "CopyTo target", LockMode::WriteOnly);
    // Measured on the target, which may be narrower than the source; each side then steps by its
    // own pitch.
    const std::size_t rowLength = static_cast<std::size_t>(target->m_width) * target->m_bytesPerPixel;
    for (std::uint32_t y = 0; y < target->m_height && rowLength != 0; ++y)
        std::memcpy(RowAddress(to.GetPixels(), to.GetPitch(), y),
                    RowAddress(from.GetPixels(), from.GetPitch(), y), rowLength);
    to.Release();
    from.Release();
}

// The copy can start uncleared because CopyTo, with equal sizes, overwrites every pixel. If
// copying throws, the reference frees the new buffer.
RefPtr<MemoryImageBuffer> ImageBuffer::Clone(ImageBuffer& source)
{
    RefPtr<MemoryImageBuffer> copy =
        MemoryImageBuffer::CreateUncleared(source.m_width, source.m_height, source.GetBitsPerPixel());
    CopyTo(source, copy.Get(), false);
    return copy;
}

} // namespace Corvanth
