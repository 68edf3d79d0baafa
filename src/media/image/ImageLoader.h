#pragma once
// Loads and saves image files by name through one file system, with the codec the name's
// extension picks; knows the art archive manager (if any) whose scale high-resolution art is shown
// at. Used by the thread that asks (the main thread for GUI images, the art worker for art).

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "ImageCodec.h"

#include <string>

namespace Corvanth
{

class ArtArchiveManager;
class BufferImage;
class TextureAtlas;
class Image;
class VirtualFileSystem;

class ImageLoader : public virtual GCObject
{
public:
    // A null file system throws the argument-null error; the manager may be null.
    ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem, ArtArchiveManager* artArchiveManager);
    explicit ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem);

    // Replaces both; a null file system throws the argument-null error.
    void SetFileSystem(const RefPtr<VirtualFileSystem>& fileSystem, ArtArchiveManager* artArchiveManager);
    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }
    ArtArchiveManager* GetArtArchiveManager() const { return m_artArchiveManager; }
    // The atlas whose pages the pictures of LoadNamedImage share where they fit; null (the
    // default) gives every picture a texture of its own.
    void SetTextureAtlas(const RefPtr<TextureAtlas>& atlas);
    TextureAtlas* GetTextureAtlas() const { return m_atlas.Get(); }

    // Decodes the named file; the file system's FileNotFoundException when it is missing,
    // NotSupportedException "Image format not supported." for an extension without a codec.
    void LoadImage(const std::string& name, RefPtr<BufferImage>& image, const ImageLoadOptions& options,
                   std::int32_t& alphaMode);
    // Encodes the image into the named file. Only a trusted target (the screenshot folder) may lie
    // outside the file system's root.
    void SaveImage(const std::string& name, const RefPtr<BufferImage>& image,
                   SaveTarget target = SaveTarget::InsideRoot);

    // A drawable image for the name: a movie ("avi") follows its codec's frames, any other file
    // is put into a texture at the art scale. An art reference ("pc3" names while there is an art
    // archive manager: "[row;[column;[direction;[chain;[season;]]]]]archive") gives a frame of a
    // chain, with FileException "Failed to load image." for a cell outside the grid or empty, and
    // the archive's own errors otherwise.
    Image* LoadNamedImage(const ImageLoadOptions& options, const std::string& name);
    // LoadNamedImage without options: the lookup the GUI hands out.
    static Image* LoadNamedImageFor(ImageLoader* loader, const std::string& name);

    void Trace() override;
    std::string_view GetTypeName() const override { return "image loader"; }
    std::size_t GetSize() const override { return sizeof(ImageLoader); }

protected:
    ~ImageLoader() override;

private:
    Image* LoadArtReference(const std::string& name);

    RefPtr<VirtualFileSystem> m_fileSystem;
    ArtArchiveManager* m_artArchiveManager;
    RefPtr<TextureAtlas> m_atlas;
};

// Lets the draw styles below media load their mask images through an image loader.
void InstallMediaHooks();

} // namespace Corvanth
