#pragma once
// A rectangle of pixels of one fixed size per pixel, reached only through a lock that maps the
// pixels and serialises threads: a worker may decode into a buffer while the main thread waits
// to upload it. Any thread may lock; the lock belongs to one thread at a time.

#include "core/RefCounted.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Corvanth
{

class MemoryImageBuffer;
class Stream;

// Lock-mode bits; 0 (none of them) means read and write.
struct LockMode
{
    static constexpr std::uint32_t ReadWrite = 0;
    // The contents do not change; unlocking does not count a change.
    static constexpr std::uint32_t ReadOnly = 1;
    // The caller overwrites every pixel; a buffer may skip fetching its contents.
    static constexpr std::uint32_t WriteOnly = 2;
    // The pixels will be rewritten again soon; a texture buffer keeps its memory copy.
    static constexpr std::uint32_t Dynamic = 4;
};

// Byte order of pixels outside the program; Native and LittleEndian copy bytes unchanged.
enum class ByteOrder : int
{
    Native = 0,
    LittleEndian = 1,
    BigEndian = 2,
};

class ImageBuffer : public RefCounted
{
public:
    ~ImageBuffer() override;

    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    std::uint32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    std::uint32_t GetBitsPerPixel() const { return m_bytesPerPixel * 8; }
    // Any thread may read the count without the lock.
    std::uint32_t GetChangeCount() const { return m_changeCount.load(std::memory_order_acquire); }

    // Meaningful only to the lock owner while locked.
    bool IsLocked() const { return m_locked; }
    std::uint8_t* GetPixels() const { return m_pixels; }
    std::ptrdiff_t GetPitch() const { return m_pitch; }
    std::uint32_t GetLockMode() const { return m_lockMode; }
    std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y) const
    {
        return m_pixels + static_cast<std::ptrdiff_t>(y) * m_pitch +
               static_cast<std::ptrdiff_t>(x) * m_bytesPerPixel;
    }
    std::uint64_t GetByteSize() const
    {
        return static_cast<std::uint64_t>(m_height) * m_width * m_bytesPerPixel;
    }

    // Waits while another thread owns the lock. False when the pixels could not be mapped (the
    // buffer stays unlocked); throws "Lock recursion is not supported." when this thread has it
    // mapped already.
    bool Lock(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode);
    // Throws "The image buffer is not locked." unless this thread holds a mapped lock.
    void Unlock();

    // Bytes that pad a row of rowLength bytes to a multiple of alignment (which must be nonzero).
    static std::uint32_t GetRowPadding(std::uint64_t rowLength, std::uint32_t alignment);
    static void SwapBytes16(void* value);
    static void SwapBytes32(void* value);
    static void SwapBytes64(void* value);
    // Reverses the bytes of each of count elements; elements below 2 bytes stay as they are.
    static void ReverseElementBytes(void* elements, std::size_t count, std::uint32_t elementSize);

    // Each operation holds one lock named after it for its whole run.
    static void EndianSwap(ImageBuffer& buffer, bool swap);
    static void ZeroFill(ImageBuffer& buffer);
    // The rows one after another with no padding; destinationSize must hold GetByteSize() bytes.
    static void Flatten(void* destination, std::uint64_t destinationSize, ImageBuffer& buffer);
    // Each source row is rowLength rounded up to the alignment; sourceSize is checked first.
    static void Unflatten(const void* source, std::uint64_t sourceSize, ByteOrder order,
                          std::uint32_t alignment, ImageBuffer& buffer);
    static void Unflatten(const void* source, std::uint64_t sourceSize, ByteOrder order, ImageBuffer& buffer);
    static void Unflatten(const void* source, std::uint64_t sourceSize, ImageBuffer& buffer);
    static void FlattenToDisk(ImageBuffer& buffer, std::uint32_t alignment, Stream& stream, ByteOrder order);
    static void FlattenToDisk(ImageBuffer& buffer, Stream& stream);
    static void UnflattenFromDisk(ImageBuffer& buffer, Stream& stream);
    // With allowSmallerTarget the target may be narrower and shorter (the top-left part is copied).
    static void CopyTo(ImageBuffer& source, ImageBuffer* target, bool allowSmallerTarget);
    static RefPtr<MemoryImageBuffer> Clone(ImageBuffer& source);

protected:
    ImageBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel);

    // Throws "bpp: Must be nonzero." or "bpp: Must be a multiple of eight.".
    void SetBitsPerPixel(std::uint32_t bits);

    // Called by Lock on the owner thread; the mode is also GetLockMode() until the unmap.
    virtual bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) = 0;
    virtual void UnmapPixels() = 0;

private:
    void Acquire();
    void ReleaseOne();

    std::uint32_t m_bytesPerPixel = 0;
    std::uint8_t* m_pixels = nullptr;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::mutex m_ownerLock;
    std::condition_variable m_ownerReleased;
    std::thread::id m_owner;
    std::uint32_t m_recursion = 0;
    std::atomic<std::uint32_t> m_changeCount{0};
    std::ptrdiff_t m_pitch = 0;
    bool m_locked = false;
    std::uint32_t m_lockMode = LockMode::ReadWrite;
};

} // namespace Corvanth
