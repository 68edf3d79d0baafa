/*
 * Publishes the mapped pointer and pitch in the image only once its buffer is locked, and
 * withdraws them before unlocking, while this thread still owns the buffer.
 */
#include "ImageLock.h"

#include "core/Exceptions.h"
#include "FormattedImage.h"

#include <string>

namespace Corvanth
{

ImageLock::ImageLock(FormattedImage& image, const char* context, std::uint32_t mode)
{
    RefPtr<FormattedImage> held(&image);
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    if (!image.m_buffer->Lock(pixels, pitch, mode))
    {
        if (context)
            throw InvalidOperationException(std::string("Failed to lock image (") + context + ").");
        throw InvalidOperationException("Failed to lock image.");
    }
    image.m_pixels = pixels;
    image.m_pitch = pitch;
    m_image = std::move(held);
}

ImageLock::~ImageLock()
{
    try
    {
        Release();
    }
    catch (...)
    {
    }
}

void ImageLock::Release()
{
    if (!m_image)
        return;
    // Giving up m_image first keeps a throwing Unlock from being tried again by the destructor;
    // the local reference holds the image until Unlock is done.
    RefPtr<FormattedImage> image = std::move(m_image);
    image->m_pixels = nullptr;
    image->m_pitch = 0;
    image->m_buffer->Unlock();
}

} // namespace Corvanth
