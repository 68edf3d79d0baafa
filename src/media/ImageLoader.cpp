/*
 * Turns image names into image objects, with the codec chosen by the name's extension and the file
 * looked up in the loader's file system. LoadNamedImage is the branching point: a video file is
 * decoded at once through LoadImage, while other names that resolve become a LoadedImage holding
 * on to this loader. InstallMediaHooks plugs the same path into BlitStyle, so that styles can load
 * images by name.
 */
#include "media/ImageLoader.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/Path.h"
#include "data/VirtualFileSystem.h"
#include "media/ArtArchiveManager.h"
#include "media/LoadedImage.h"
#include "platform/BlitStyle.h"
#include "platform/BufferImage.h"

namespace Corvanth
{

ImageLoader::ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem, ArtArchiveManager* artArchiveManager)
    : m_fileSystem(fileSystem), m_artArchiveManager(artArchiveManager)
{
    // Runs for the one-argument constructor too, since that one delegates here.
    if (!m_fileSystem)
        ThrowNullPointerException("##variable");
}

ImageLoader::ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem) : ImageLoader(fileSystem, nullptr) {}

ImageLoader::~ImageLoader() = default;

void ImageLoader::SetFileSystem(const RefPtr<VirtualFileSystem>& fileSystem,
                                ArtArchiveManager* artArchiveManager)
{
    // Checked before either field is assigned, so a null file system leaves the loader's former
    // pair intact.
    if (!fileSystem)
        ThrowNullPointerException("##variable");
    m_fileSystem = fileSystem;
    m_artArchiveManager = artArchiveManager;
}

void ImageLoader::LoadImage(const std::string& name, RefPtr<BufferImage>& image,
                            const ImageLoadOptions& options, std::int32_t& alphaMode)
{
    const auto path = MakeRef<Path>(m_fileSystem, name);
    ImageCodec::ForExtension(name)->LoadFile(path, image, options, alphaMode);
}

void ImageLoader::SaveImage(const std::string& name, const RefPtr<BufferImage>& image, SaveTarget target)
{
    if (!image)
        ThrowNullPointerException("##variable");
    const auto path = MakeRef<Path>(m_fileSystem, name);
    ImageCodec::ForExtension(name)->SaveFile(path, image, target);
}

Image* ImageLoader::LoadNamedImage(const ImageLoadOptions& options, const std::string& name)
{
    // Frames of art archives come once the archives can be opened; until then no art reference
    // resolves.
    if (m_artArchiveManager && ImageCodec::GetFileExtension(name) == "pc3")
        throw FileException("Failed to load image.");
    if (ImageCodec::IsVideoFile(name))
    {
        RefPtr<BufferImage> image;
        std::int32_t alphaMode = 0;
        // Default options are passed here; the caller's options reach only the LoadedImage below.
        LoadImage(name, image, ImageLoadOptions{}, alphaMode);
        return GC::New<LiveImage>(image, alphaMode);
    }
    return GC::New<LoadedImage>(this, name, options, m_artArchiveManager);
}

Image* ImageLoader::LoadNamedImageFor(ImageLoader* loader, const std::string& name)
{
    if (!loader)
        ThrowNullPointerException("##variable");
    return loader->LoadNamedImage(ImageLoadOptions{}, name);
}

void ImageLoader::Trace()
{
    // The manager is a plain pointer, so the collector learns of it only here; the file system is
    // kept alive by its RefPtr.
    GC::AddRoot(m_artArchiveManager);
    GCObject::Trace();
}

void InstallMediaHooks()
{
    BlitStyle::SetNamedImageLoader(
        [](FileSystem& fileSystem, std::string_view name) -> Image*
        {
            // Each call mounts the given file system in a fresh VirtualFileSystem and uses a new
            // loader that has no archive manager.
            const auto files = MakeRef<VirtualFileSystem>();
            files->Mount(RefPtr<FileSystem>(&fileSystem));
            return ImageLoader::LoadNamedImageFor(GC::New<ImageLoader>(files), std::string(name));
        });
}

} // namespace Corvanth
