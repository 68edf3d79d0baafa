#include "media/ImageLoader.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/Path.h"
#include "media/ArtArchiveManager.h"
#include "platform/BufferImage.h"

namespace Corvanth
{

ImageLoader::ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem, ArtArchiveManager* artArchiveManager)
    : m_fileSystem(fileSystem), m_artArchiveManager(artArchiveManager)
{
    if (!m_fileSystem)
        ThrowNullPointerException("##variable");
}

ImageLoader::ImageLoader(const RefPtr<VirtualFileSystem>& fileSystem) : ImageLoader(fileSystem, nullptr) {}

ImageLoader::~ImageLoader() = default;

void ImageLoader::SetFileSystem(const RefPtr<VirtualFileSystem>& fileSystem,
                                ArtArchiveManager* artArchiveManager)
{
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

void ImageLoader::Trace()
{
    GC::AddRoot(m_artArchiveManager);
    GCObject::Trace();
}

} // namespace Corvanth
