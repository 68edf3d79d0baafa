#include "ImageBufferLock.h"

#include "core/Exceptions.h"
#include "ImageBuffer.h"

#include <string>

namespace Corvanth
{

ImageBufferLock::ImageBufferLock(ImageBuffer& buffer, const char* context, std::uint32_t mode)
{
    Acquire(buffer, context, mode);
}

ImageBufferLock::~ImageBufferLock()
{
    // Unlock releases the lock even when unmapping fails; an operation that wants that failure
    // calls Release itself before the scope ends.
    try
    {
        Release();
    }
    catch (...)
    {
    }
}

void ImageBufferLock::Acquire(ImageBuffer& buffer, const char* context, std::uint32_t mode)
{
    Release();
    RefPtr<ImageBuffer> held(&buffer);
    if (!buffer.Lock(m_pixels, m_pitch, mode))
    {
        m_pixels = nullptr;
        m_pitch = 0;
        if (context)
            throw InvalidOperationException(std::string("Failed to lock buffer (") + context + ").");
        throw InvalidOperationException("Failed to lock buffer.");
    }
    m_buffer = std::move(held);
}

void ImageBufferLock::Release()
{
    if (!m_buffer)
        return;
    RefPtr<ImageBuffer> buffer = std::move(m_buffer);
    m_pixels = nullptr;
    m_pitch = 0;
    buffer->Unlock();
}

} // namespace Corvanth
