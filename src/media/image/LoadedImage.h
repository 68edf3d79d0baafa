#pragma once
// An image read from a file and put into an OpenGL texture: high-resolution ("@2x.", "@4x.")
// files are reduced to the art scale of the art archive manager, and the visible pixels of the
// texture answer the hit test. Created and drawn on the main thread.

#include "core/RefCounted.h"
#include "platform/image/Image.h"

#include <string>

namespace Corvanth
{

class ArtArchiveManager;
class ImageAlphaHitTest;
class ImageLoader;
struct ImageLoadOptions;

class LoadedImage : public Image
{
public:
    // A null loader throws NullPointerException; without a manager nothing is reduced, so the
    // zoom is the file's factor. Load and geometry failures pass through and leave no image.
    LoadedImage(ImageLoader* loader, const std::string& name, const ImageLoadOptions& options,
                ArtArchiveManager* artArchiveManager);

    std::string_view GetTypeName() const override { return "image"; }
    std::size_t GetSize() const override { return sizeof(LoadedImage); }
    std::size_t GetExternalSize() const override;
    int GetAlphaMode() const override { return m_alphaMode; }
    BufferImage* GetBufferImage() override { return m_texture.Get(); }
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

protected:
    ~LoadedImage() override;

private:
    std::int32_t m_alphaMode = 0;
    RefPtr<ImageAlphaHitTest> m_mask;
    RefPtr<BufferImage> m_texture;
};

} // namespace Corvanth
