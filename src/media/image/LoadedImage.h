#pragma once
// An image read from a file and put into an OpenGL texture: high-resolution ("@2x.", "@4x.")
// files are reduced to the art scale of the art archive manager, and the visible pixels of the
// texture answer the hit test. Loaded for a texture atlas, a picture that fits gets a place on one
// of its shared pages instead of a texture of its own: the buffer image is then the page, the
// origin the picture's top-left there, and the hit test takes that origin into account. Created
// and drawn on the main thread.

#include "core/RefCounted.h"
#include "media/image/TextureAtlas.h"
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
    // zoom is the file's factor; without an atlas the picture gets a texture of its own. Load and
    // geometry failures pass through and leave no image.
    LoadedImage(ImageLoader* loader, const std::string& name, const ImageLoadOptions& options,
                ArtArchiveManager* artArchiveManager, TextureAtlas* atlas = nullptr);

    std::string_view GetTypeName() const override { return "image"; }
    std::size_t GetSize() const override { return sizeof(LoadedImage); }
    std::size_t GetExternalSize() const override;
    int GetAlphaMode() const override { return m_alphaMode; }
    BufferImage* GetBufferImage() override { return m_texture.Get(); }
    BufferImage* GetStandaloneBufferImage() override;
    std::int32_t GetOriginX() override { return static_cast<std::int32_t>(m_place.x); }
    std::int32_t GetOriginY() override { return static_cast<std::int32_t>(m_place.y); }
    // In buffer pixels of the texture, the page's for a picture in an atlas.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    bool IsInAtlas() const { return m_atlas != nullptr; }

protected:
    ~LoadedImage() override;

private:
    std::int32_t m_alphaMode = 0;
    RefPtr<ImageAlphaHitTest> m_mask;
    RefPtr<BufferImage> m_texture;
    // Set while the picture holds a place on a page of the atlas.
    RefPtr<TextureAtlas> m_atlas;
    TextureAtlas::Place m_place;
    // The picture alone, copied from the page when first asked for.
    RefPtr<BufferImage> m_standalone;
};

} // namespace Corvanth
