/*
 * Builds an image chain in two stages. The constructor checks the frame table, packs the frames'
 * bounding boxes into one atlas and has each PC2Image decode its pixels and hit mask into its own
 * rectangle, all in memory. FinishLoad then copies the atlas into a texture and gives it to the
 * frames, posting itself to the main-thread queue when another thread owns the OpenGL context.
 * m_surface carries the state between the stages: it is set once decoding has succeeded and
 * cleared after the upload.
 */
#include "PC2ImageChain.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/Task.h"
#include "core/TaskQueue.h"
#include "ArtArchive.h"
#include "media/image/PC1CompressRunner.h"
#include "media/image/RectPacker.h"
#include "media/image/SurfaceBudget.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr std::size_t kChainHeaderSize = 16;
constexpr std::size_t kBoxSize = 8;
// The 8-byte box and at least one 2-byte token.
constexpr std::size_t kMinFrameSize = 10;

std::uint32_t Le32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint16_t Le16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

class AtlasUploadTask final : public Task
{
public:
    explicit AtlasUploadTask(PC2ImageChain* chain) : m_chain(chain) {}

    void Run() override { m_chain->FinishLoad(); }
    // A queued task may hold the last reference to the chain, so it reports the chain to the
    // collector until it has run.
    void Trace() override { GC::AddRoot(m_chain); }
    std::string_view GetTypeName() const override { return "PC2 atlas upload task"; }
    std::size_t GetSize() const override { return sizeof(AtlasUploadTask); }

private:
    ~AtlasUploadTask() override = default;

    PC2ImageChain* m_chain;
};

// Atomic because chains can be built on the art worker while another thread changes the limit.
// Relaxed order is enough, as no other data depends on the value.
std::atomic<std::uint32_t> g_maxSide{GLTextureBuffer::kMaxSide};

// The atlas becomes one texture: its sides are checked before it is allocated.
std::uint32_t CheckedSide(std::uint32_t side)
{
    if (side > g_maxSide.load(std::memory_order_relaxed))
        throw FileException("Image chain is larger than the texture limit.");
    return side;
}

} // namespace

void PC2Image::ReadBox(const std::uint8_t* data, std::uint16_t& left, std::uint16_t& top,
                       std::uint16_t& right, std::uint16_t& bottom)
{
    left = Le16(data);
    top = Le16(data + 2);
    right = Le16(data + 4);
    bottom = Le16(data + 6);
}

PC2Image::PC2Image(std::uint32_t frameWidth, std::uint32_t frameHeight, const std::uint8_t* data,
                   std::size_t length, std::uint8_t* pixels, std::ptrdiff_t pitch,
                   const RefPtr<ImageAlphaHitTest>& mask, std::uint32_t x, std::uint32_t y)
    : m_mask(mask), m_x(x), m_y(y)
{
    if (!data || !pixels || !m_mask)
        ThrowNullPointerException("##variable");
    if (length % 2 != 0)
        throw std::invalid_argument("bytes: Size not a multiple of the token size.");
    if (length < kMinFrameSize)
        throw std::invalid_argument("bytes: Section too small to contain a proper PC2 image.");
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
    ReadBox(data, left, top, right, bottom);
    // The stored right and bottom are inclusive; adding 1 in 32 bits makes them exclusive without
    // wrapping at 65535. Left 10 with right 29 is 20 pixels wide, and left 10 with right 9 is an
    // empty box, which is allowed.
    const std::uint32_t boxRight = std::uint32_t{right} + 1;
    const std::uint32_t boxBottom = std::uint32_t{bottom} + 1;
    if (left > boxRight || top > boxBottom)
        throw std::invalid_argument("data: PC2 bounding box is inverted.");
    // The exclusive edge may equal the frame size: in a frame 64 wide, right 63 gives 64 and
    // passes.
    if (left > frameWidth || boxRight > frameWidth || top > frameHeight || boxBottom > frameHeight)
        throw std::invalid_argument("data: PC2 bounding box is outside the image chain bounding box.");
    // The tokens start after the box. The pixel pointer already addresses (x, y) of the atlas,
    // while the mask is shared by the whole chain and needs x and y to find the frame's place.
    PC1::CompressRunner::Decompress(std::span<const std::uint8_t>(data + kBoxSize, length - kBoxSize), pixels,
                                    pitch, m_mask.Get(), static_cast<std::int32_t>(x),
                                    static_cast<std::int32_t>(y), left, static_cast<std::int32_t>(boxRight),
                                    top, static_cast<std::int32_t>(boxBottom));
    SetGeometry(static_cast<std::int32_t>(frameWidth), left, top, static_cast<std::int32_t>(boxRight),
                static_cast<std::int32_t>(boxBottom), static_cast<std::int32_t>(frameHeight), 1);
}

bool PC2Image::HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // The coordinates reach the shared mask unshifted, so the frame's atlas origin must already be
    // included in them.
    return m_mask->HitTest(x, y, width, height);
}

PC2ImageChain::PC2ImageChain(ArtArchive* archive, const std::string& name, std::int32_t direction,
                             const std::uint8_t* payload, std::size_t length)
    : ImageChain(archive, name, direction)
{
    if (!payload)
        ThrowNullPointerException("##variable");
    if (length < kChainHeaderSize)
        throw BadImageFormatException("Section too small to contain a valid PC2 image chain.");
    // The header holds the table offset, the frame width and height and the frame count. The table
    // offset and the references in the table all count from the start of the payload.
    const std::uint32_t tableOffset = Le32(payload);
    const std::uint32_t frameWidth = Le32(payload + 4);
    const std::uint32_t frameHeight = Le32(payload + 8);
    const std::uint32_t count = Le32(payload + 12);
    // In 64 bits, so that a huge count cannot wrap past the check; the table itself lies inside.
    if (std::uint64_t{length} < std::uint64_t{tableOffset} + std::uint64_t{kMinFrameSize} * count)
        throw BadImageFormatException("Section too small to contain the claimed number of frames.");
    SetLayout(static_cast<std::int32_t>(frameWidth), static_cast<std::int32_t>(frameHeight),
              static_cast<std::int32_t>(count), 1);

    struct FrameSpan
    {
        std::size_t offset;
        std::size_t length;
    };
    std::vector<FrameSpan> frames;
    frames.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t reference = Le32(payload + tableOffset + std::size_t{i} * 4);
        // A frame ends where the next one begins, and the last at the end of the payload:
        // references 40 and 60 in 100 bytes give spans of 20 and 40.
        const std::uint64_t end =
            i + 1 < count ? Le32(payload + tableOffset + std::size_t{i + 1} * 4) : length;
        if (end < reference)
            throw BadImageFormatException(
                "PC2 frame references and the data they reference must be in order.");
        // This keeps the 8 box bytes that the packing loop reads inside the payload, even where
        // the next reference follows too closely. Such a short span passes here and is refused by
        // PC2Image when the frame is decoded.
        if (reference + kMinFrameSize > length)
            throw BadImageFormatException("Section reference is too far past the end of the file.");
        // The last reference is checked against the payload above; the others end at the next one.
        if (end > length)
            throw BadImageFormatException("Section reference is too far past the end of the file.");
        frames.push_back(
            FrameSpan{static_cast<std::size_t>(reference), static_cast<std::size_t>(end - reference)});
    }

    RectPacker packer;
    for (const FrameSpan& frame : frames)
    {
        std::uint16_t left = 0;
        std::uint16_t top = 0;
        std::uint16_t right = 0;
        std::uint16_t bottom = 0;
        // Packing needs only the boxes, so they are read here ahead of decoding. With left 10 and
        // right 4 the exclusive edge 5 is raised to 10, giving a width of 0; PC2Image later
        // compares 10 with 5 and throws.
        PC2Image::ReadBox(payload + frame.offset, left, top, right, bottom);
        PackedRect rect;
        // An inverted box is refused by its frame; packed as empty until then.
        const std::uint32_t boxRight = std::max<std::uint32_t>(std::uint32_t{right} + 1, left);
        const std::uint32_t boxBottom = std::max<std::uint32_t>(std::uint32_t{bottom} + 1, top);
        rect.SetBounds(left, top, boxRight, boxBottom);
        // Rectangles are added in frame order, because the decoding loop pairs rectangle i with
        // frame i.
        packer.AddRect(rect);
    }
    packer.Pack();
    const std::uint32_t atlasWidth = CheckedSide(packer.GetPageWidth());
    const std::uint32_t atlasHeight = CheckedSide(packer.GetPageHeight());
    // Decoded in memory, so that a chain built on the art worker makes no OpenGL call; the upload
    // waits for Finish on the main thread.
    const RefPtr<PixelFormat> format =
        PixelFormat::FromName(GLContext::IsUsingSrgb() ? "gl-srgba8" : "gl-rgba8");
    // Checked before the mask and the surface are created, so an atlas over the budget allocates
    // neither.
    CheckDecodedSurface(atlasWidth, atlasHeight, format->GetBitsPerPixel() / 8,
                        "PC2 image chain '" + name + "' d" + std::to_string(direction) + " of '" +
                            GetArchive()->GetName() + "'");

    auto mask = MakeRef<ImageAlphaHitTest>();
    mask->Resize(atlasWidth, atlasHeight);
    RefPtr<BufferImage> surface = FormattedImage::Create(
        RefPtr<ImageBuffer>(MemoryImageBuffer::Create(atlasWidth, atlasHeight, format->GetBitsPerPixel())),
        format);
    ImageLock lock(*surface, "PC2ImageChain", LockMode::WriteOnly);
    // The profile scope is given only a character pointer, so the label is a named local that
    // outlives it.
    const std::string label = GetArchive()->GetName() + " " + name + " d" + std::to_string(direction);
    ProfileScope profile(label.c_str(), 0.02);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const PackedRect& rect = packer.GetRectRef(i);
        // Four bytes per pixel: a rectangle at (10, 3) with a pitch of 1024 starts at byte 3 *
        // 1024 + 40 = 3112.
        std::uint8_t* pixels = surface->GetPixels() +
                               static_cast<std::ptrdiff_t>(rect.GetY()) * surface->GetPitch() +
                               std::ptrdiff_t{4} * rect.GetX();
        auto* image = GC::New<PC2Image>(frameWidth, frameHeight, payload + frames[i].offset, frames[i].length,
                                        pixels, surface->GetPitch(), mask, rect.GetX(), rect.GetY());
        SetFrame(image, static_cast<std::int32_t>(i), 0);
    }
    profile.Report();
    lock.Release();
    // The members are set only after every frame has decoded and the lock is released, so
    // FinishLoad never sees a partly filled atlas.
    m_hitMask = mask;
    m_surface = surface;
}

PC2ImageChain::~PC2ImageChain() = default;

void PC2ImageChain::SetAtlasLimitForTesting(std::uint32_t side)
{
    g_maxSide.store(side == 0 ? GLTextureBuffer::kMaxSide : side, std::memory_order_relaxed);
}

void PC2ImageChain::FinishLoad()
{
    // A null surface means that the upload is done. If several tasks were posted for one chain,
    // the first uploads and the rest return here.
    if (!m_surface)
        return;
    // Posting happens only when a context exists and belongs to another thread; with no current
    // context the work goes on here. The surface is kept when posting, since the task calls this
    // method again and needs it.
    if (GLContext::Current() && !GLContext::IsOwnedByThisThread())
    {
        // OpenGL belongs to the main thread: the upload waits for it there.
        TaskQueue::GetMainThreadQueue()->Post(GC::New<AtlasUploadTask>(this));
        return;
    }
    Image* first = GetFrame(0, 0);
    // A chain without frames has nothing to create a texture from; its surface is simply released
    // below.
    if (first)
    {
        RefPtr<BufferImage> texture =
            first->CreateTexture(m_surface->GetWidth(), m_surface->GetHeight(), m_surface->GetFormat());
        m_surface->CopyTo(texture.Get());
        for (std::int32_t column = 0; column < GetColumns(); ++column)
            if (auto* frame = dynamic_cast<PC2Image*>(GetFrame(column, 0)))
                frame->SetBufferImage(texture);
    }
    // Frees the pixels in memory and marks the chain as finished. It comes last, so a throw during
    // the upload leaves the atlas for another attempt. The hit mask stays, as the frames still
    // test against it.
    m_surface = nullptr;
}

std::size_t PC2ImageChain::GetExternalSize() const
{
    // Counts the atlas pixels while they are in memory: a pitch of 1024 and 128 rows give 131072
    // bytes, and 0 after the upload.
    return m_surface ? static_cast<std::size_t>(m_surface->GetPitch()) * m_surface->GetHeight() : 0;
}

} // namespace Corvanth
