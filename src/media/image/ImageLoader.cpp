/*
 * Resolves image names to pictures. Plain loads and saves go straight to the codec for the name's
 * extension, while LoadNamedImage sorts names into three kinds: art references, answered from an
 * archive's image chain; movies, wrapped in a LiveImage; and the rest, given to a LoadedImage that
 * calls back into LoadImage. The file system, archive manager and atlas are read at each call, so
 * replacing them affects later loads only.
 */
#include "ImageLoader.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ImageChain.h"
#include "LoadedImage.h"
#include "TextureAtlas.h"
#include "platform/gl/BlitStyle.h"
#include "platform/image/BufferImage.h"

#include <charconv>
#include <vector>

namespace Corvanth
{

namespace
{

// A plain decimal field of an art reference; anything else is a conversion error.
std::int32_t ParseArtField(const std::string& field)
{
    std::int32_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    // from_chars takes a minus sign but no plus sign or leading space, and reports overflow as an
    // error. Comparing stop with the end refuses trailing text: "12a" stops at the "a" and throws.
    if (field.empty() || error != std::errc() || stop != end)
        throw std::invalid_argument("Failed to convert '" + field + "' to an integer.");
    return value;
}

} // namespace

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
    // Tested before either member changes, so a refused call leaves the old pair in place.
    if (!fileSystem)
        ThrowNullPointerException("##variable");
    m_fileSystem = fileSystem;
    m_artArchiveManager = artArchiveManager;
}

void ImageLoader::SetTextureAtlas(const RefPtr<TextureAtlas>& atlas)
{
    // Pictures already loaded are not moved; a LoadedImage gets its atlas when it is constructed.
    m_atlas = atlas;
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
    // The archive is the last field of a reference, so its extension is also that of the whole
    // name. Without a manager such a name falls through to the codec lookup, which has no "pc3"
    // entry.
    if (m_artArchiveManager && ImageCodec::GetFileExtension(name) == "pc3")
        return LoadArtReference(name);
    if (ImageCodec::IsVideoFile(name))
    {
        RefPtr<BufferImage> image;
        std::int32_t alphaMode = 0;
        // The caller's options are dropped here; a movie is opened with default ones.
        LoadImage(name, image, ImageLoadOptions{}, alphaMode);
        return GC::New<LiveImage>(image, alphaMode);
    }
    return GC::New<LoadedImage>(this, name, options, m_artArchiveManager, m_atlas.Get());
}

Image* ImageLoader::LoadArtReference(const std::string& name)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;)
    {
        // Empty fields are kept, since the position of a field gives its meaning.
        const std::size_t end = name.find(';', start);
        fields.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::size_t count = fields.size();
    // The last field is the archive, so a value counts only when another field follows it.
    // "3;5;items.pc3" has three fields: row 3, column 5, and 0 for direction and season. A numeric
    // field that is present but empty, as in "3;;items.pc3", is a conversion error, not 0.
    const std::int32_t row = count >= 2 ? ParseArtField(fields[0]) : 0;
    const std::int32_t column = count >= 3 ? ParseArtField(fields[1]) : 0;
    const std::int32_t direction = count >= 4 ? ParseArtField(fields[2]) : 0;
    std::string chainName = count >= 5 ? fields[3] : std::string();
    const std::int32_t season = count >= 6 ? ParseArtField(fields[4]) : 0;

    ArtArchive* archive = m_artArchiveManager->OpenArchive(fields.back());
    // Reached both when the chain field is absent and when it is left empty, as in
    // "3;5;0;;items.pc3".
    if (chainName.empty())
        chainName = archive->GetFirstImageChainName();
    ImageChain* chain = archive->GetImageChain(chainName, direction, season);
    // The reference names the row first, but GetFrame takes the column first.
    Image* frame = chain->GetFrame(column, row);
    if (!frame)
        throw FileException("Failed to load image.");
    return frame;
}

Image* ImageLoader::LoadNamedImageFor(ImageLoader* loader, const std::string& name)
{
    if (!loader)
        ThrowNullPointerException("##variable");
    return loader->LoadNamedImage(ImageLoadOptions{}, name);
}

void ImageLoader::Trace()
{
    // The manager is held by a plain pointer and has to be reported to the collector; the file
    // system and the atlas are reference counted.
    GC::AddRoot(m_artArchiveManager);
    GCObject::Trace();
}

void InstallMediaHooks()
{
    BlitStyle::SetNamedImageLoader(
        [](FileSystem& fileSystem, std::string_view name) -> Image*
        {
            // Each call builds its own loader with neither manager nor atlas, so a mask image is
            // not reduced and gets a texture of its own. The loader may die after the call,
            // because the picture keeps no pointer to it.
            const auto files = MakeRef<VirtualFileSystem>();
            files->Mount(RefPtr<FileSystem>(&fileSystem));
            return ImageLoader::LoadNamedImageFor(GC::New<ImageLoader>(files), std::string(name));
        });
}

} // namespace Corvanth
