#pragma once
// Base of the image buffers whose pixels exist only while mapped from somewhere else (an SDL
// surface, an OpenGL texture or window); the owner thread is whichever thread locks them.

#include "ImageBuffer.h"

namespace Corvanth
{

class SurfaceBuffer : public ImageBuffer
{
protected:
    using ImageBuffer::ImageBuffer;
};

} // namespace Corvanth
