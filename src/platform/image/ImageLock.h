#pragma once
// A scope that locks a formatted image's buffer and lends the image the pixel pointer and pitch
// for the address-based operations. Lives on the stack of the thread that locked.

#include "core/RefCounted.h"

#include <cstdint>

namespace Corvanth
{

class FormattedImage;

class ImageLock
{
public:
    // A refused map throws InvalidOperationException "Failed to lock image (" + context + ")."
    // or, with a null context, "Failed to lock image.".
    ImageLock(FormattedImage& image, const char* context, std::uint32_t mode);
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    ~ImageLock();

    // Unlocks now and lets a failed unmap pass; the destructor then does nothing.
    void Release();

private:
    RefPtr<FormattedImage> m_image;
};

} // namespace Corvanth
