/*
 * Turns a file name into a codec and runs that codec's Load or Save with the file open around it.
 * ForExtension makes the codec from a constant table; LoadFile and SaveFile then let a
 * CurrentStream guard fill the codec's stream and name members, and the virtual Load or Save
 * reaches them through GetStream, GetFileName and ReadWholeFile. Once the guard is gone the stream
 * is null again, so GetStream throws outside such a call. The read buffer stays with the codec
 * afterwards.
 */
#include "ImageCodec.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/stream/Stream.h"
#include "BmpCodec.h"
#include "FsaCodec.h"
#include "PC1Codec.h"
#include "PngCodec.h"
#include "media/movie/VideoCodec.h"
#include "platform/image/BufferImage.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Corvanth
{

namespace
{

using CodecFactory = RefPtr<ImageCodec> (*)();

struct CodecEntry
{
    std::string_view extension;
    CodecFactory create;
};

// Sorted by extension; any extension not listed is refused.
constexpr std::array kCodecs{
    CodecEntry{"avi", [] { return RefPtr<ImageCodec>(MakeRef<VideoCodec>()); }},
    CodecEntry{"bmp", [] { return RefPtr<ImageCodec>(MakeRef<BmpCodec>()); }},
    CodecEntry{"fsa", [] { return RefPtr<ImageCodec>(MakeRef<FsaCodec>()); }},
    CodecEntry{"pc1", [] { return RefPtr<ImageCodec>(MakeRef<PC1Codec>()); }},
    CodecEntry{"png", [] { return RefPtr<ImageCodec>(MakeRef<PngCodec>(false)); }},
    CodecEntry{"pngp", [] { return RefPtr<ImageCodec>(MakeRef<PngCodec>(true)); }},
};

// Drops the codec's stream reference and file name on every way out of a load or save.
class CurrentStream
{
public:
    CurrentStream(RefPtr<Stream>& slot, std::string& nameSlot, const RefPtr<Path>& path, std::uint32_t access)
        : m_slot(slot), m_nameSlot(nameSlot)
    {
        m_slot = path->Open(access);
        m_nameSlot = path->GetText();
    }
    // A copy would empty the codec's members as soon as the first of the two guards died, while
    // the other was still in use.
    CurrentStream(const CurrentStream&) = delete;
    CurrentStream& operator=(const CurrentStream&) = delete;
    ~CurrentStream()
    {
        m_slot.Reset();
        m_nameSlot.clear();
    }

private:
    RefPtr<Stream>& m_slot;
    std::string& m_nameSlot;
};

} // namespace

ImageCodec::ImageCodec() = default;

ImageCodec::~ImageCodec() = default;

bool ImageCodec::IsVideo() const
{
    return false;
}

std::size_t ImageCodec::GetExternalSize() const
{
    // The capacity, not the size of the last file: after a 5 MB file and then a 1 MB file the
    // codec still holds 5 MB.
    return m_fileCapacity;
}

RefPtr<ImageCodec> ImageCodec::ForExtension(const std::string& path)
{
    const std::string extension = GetFileExtension(path);
    for (const CodecEntry& entry : kCodecs)
    {
        if (EqualsIgnoreAsciiCase(extension, entry.extension))
            return entry.create();
    }
    throw NotSupportedException("Image format not supported.");
}

std::string ImageCodec::GetFileExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool ImageCodec::IsVideoFile(const std::string& path)
{
    return GetFileExtension(path) == "avi";
}

Stream& ImageCodec::GetStream() const
{
    if (!m_stream)
        throw InvalidOperationException("The codec has no file open.");
    return *m_stream;
}

void ImageCodec::ReadWholeFile(const std::uint8_t*& data, std::size_t& size)
{
    Stream& stream = GetStream();
    const std::int64_t length = stream.GetLength();
    // Below 2^32 the length fits the 32-bit count given to Read, so the later cast loses nothing.
    // The sign is tested first because -1 cast to unsigned would look like a huge file and give
    // the wrong message.
    if (length >= 0 && static_cast<std::uint64_t>(length) >= kMaxFileSize)
        throw FileException("File is too big to fit in memory on this platform.");
    if (length < 0 || stream.HasError())
        throw FileException("Failed while trying to read the full image file.");
    const auto wanted = static_cast<std::size_t>(length);
    if (wanted > m_fileCapacity)
    {
        // The old buffer goes before the new one is made, so the two never exist together. The
        // capacity drops to 0 with it: if the allocation throws, the codec does not claim bytes it
        // no longer has.
        m_fileData.reset();
        m_fileCapacity = 0;
        m_fileData = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
        m_fileCapacity = wanted;
    }
    // An empty file makes no Read call; if no buffer exists yet, data comes back null with size 0,
    // so a caller has to look at the size first.
    const std::uint32_t read =
        wanted == 0 ? 0 : stream.Read(m_fileData.get(), static_cast<std::uint32_t>(wanted));
    if (read != wanted || stream.HasError())
        throw FileException("Failed while trying to read the full image file.");
    // The bytes still belong to the codec: the pointer ends with the codec or with the next larger
    // file read through it.
    data = m_fileData.get();
    size = wanted;
}

void ImageCodec::LoadFile(const RefPtr<Path>& path, RefPtr<BufferImage>& image,
                          const ImageLoadOptions& options, std::int32_t& alphaMode)
{
    if (!path)
        ThrowNullPointerException("##variable");
    // The caller's old picture is released before decoding, and the new one is built in a local,
    // so a Load that throws halfway cannot hand out a partial image.
    image.Reset();
    RefPtr<BufferImage> loaded;
    CurrentStream current(m_stream, m_fileName, path, FileAccess::Read | FileAccess::Sequential);
    Load(loaded, options, alphaMode);
    image = std::move(loaded);
}

void ImageCodec::SaveFile(const RefPtr<Path>& path, const RefPtr<BufferImage>& image, SaveTarget target)
{
    if (!path || !image)
        ThrowNullPointerException("##variable");
    std::uint32_t access = FileAccess::CreateOrTruncate | FileAccess::Sequential;
    if (target == SaveTarget::Trusted)
        access |= FileAccess::OutsideRoot;
    else if (const std::string name = path->GetText(); !IsSafeRelativePath(name))
        throw FileException("Image file name leaves the data folder: '" + name + "'.");
    CurrentStream current(m_stream, m_fileName, path, access);
    // If this throws, the Close below is skipped and the guard only drops the stream.
    Save(*image);
    // Files are replaced whole: the new contents take the name only once closed without error.
    m_stream->Close();
    // Tested after Close, because the last write errors may show up only then, and while the guard
    // still holds the stream.
    if (m_stream->HasError())
        throw FileException("Failed to finish writing the image file.");
}

} // namespace Corvanth
