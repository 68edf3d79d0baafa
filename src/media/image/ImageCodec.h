#pragma once
// Reads and writes one image file format, chosen by the file name's extension. A codec object is
// made for one load or save and used by one thread; it holds its stream only during that call.

#include "core/RefCounted.h"
#include "platform/math/RectI.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Corvanth
{

class BufferImage;
class Path;
class Stream;

// What the art formats may ask of a decoder: a crop, and an anchor that the decoder reports back.
// Every other codec ignores it; callers without options pass a default (zeroed) record.
struct ImageLoadOptions
{
    std::uint8_t cropFlag = 0;
    RectI crop;
    std::uint8_t anchorFlag = 0;
    RectI anchor;
};

// Where a save may go. Only a caller that chose the folder itself (the screenshot folder) may name
// a file outside the file system's root; names from anywhere else are kept inside it.
enum class SaveTarget
{
    InsideRoot,
    Trusted,
};

class ImageCodec : public RefCounted
{
public:
    // The alpha modes a load reports.
    static constexpr std::int32_t kAlphaPremultiplied = 0;
    static constexpr std::int32_t kAlphaPremultipliedColoredTransparent = 1;
    static constexpr std::int32_t kAlphaOpaque = 2;

    // Files this large or larger are refused before reading.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t(1) << 32;

    ~ImageCodec() override;

    // Decodes the current stream into a new image.
    virtual void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options,
                      std::int32_t& alphaMode) = 0;
    // Encodes the image to the current stream; the image itself is never changed.
    virtual void Save(BufferImage& image) = 0;
    virtual bool IsVideo() const;

    // A new codec for the path's extension, matched without regard to case; an extension without
    // a codec throws NotSupportedException "Image format not supported.".
    static RefPtr<ImageCodec> ForExtension(const std::string& path);

    // Opens the path for sequential reading and decodes it; the image is null unless it succeeds.
    void LoadFile(const RefPtr<Path>& path, RefPtr<BufferImage>& image, const ImageLoadOptions& options,
                  std::int32_t& alphaMode);
    // A name that leaves the file system's root ("..", a leading "/" or "\", ":") is refused with
    // FileException "Image file name leaves the data folder: '<name>'." unless the target is trusted.
    // The file is replaced only when the whole save succeeded ("Failed to finish writing the image
    // file." when the close fails); a failed save leaves the old file.
    void SaveFile(const RefPtr<Path>& path, const RefPtr<BufferImage>& image,
                  SaveTarget target = SaveTarget::InsideRoot);

    // The text after the last "." of the path, or "" when there is none.
    static std::string GetFileExtension(const std::string& path);
    // True when the extension is exactly "avi".
    static bool IsVideoFile(const std::string& path);

    std::size_t GetExternalSize() const override;

protected:
    ImageCodec();

    // The current stream; only valid inside Load and Save.
    Stream& GetStream() const;
    // The text of the path being loaded or saved, for messages; empty outside Load and Save.
    const std::string& GetFileName() const { return m_fileName; }
    // Reads the whole current stream into the codec's buffer, which grows only for a larger file.
    // Throws FileException "File is too big to fit in memory on this platform." from kMaxFileSize
    // on and "Failed while trying to read the full image file." on a short read.
    void ReadWholeFile(const std::uint8_t*& data, std::size_t& size);

private:
    std::unique_ptr<std::uint8_t[]> m_fileData;
    std::size_t m_fileCapacity = 0;
    RefPtr<Stream> m_stream;
    std::string m_fileName;
};

} // namespace Corvanth
