/*
 * Decoding runs over the member twice: a first pass reads only the frame headers to size and pack
 * the rectangles, and a second pass decodes each frame into its rectangle. Both passes must visit
 * the frames row by row, because a frame finds its rectangle by its index. The decoded surface
 * then waits in m_surface until FinishLoad copies it to a texture and drops it, so a non-null
 * m_surface means that an upload is still due.
 */
#include "PC3ImageChain.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/Task.h"
#include "core/TaskQueue.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "PC3Archive.h"
#include "PC3Image.h"
#include "media/image/RectPacker.h"
#include "media/image/SurfaceBudget.h"
#include "platform/image/BufferImage.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace Corvanth
{

namespace
{

// Finishes a chain that a thread without the OpenGL context loaded synchronously.
class ChainUploadTask final : public Task
{
public:
    explicit ChainUploadTask(PC3ImageChain* chain) : m_chain(chain) {}

    void Run() override { m_chain->FinishLoad(); }
    // The task holds a plain pointer, so the chain is marked as a root to survive collections
    // while the task waits in the queue.
    void Trace() override { GC::AddRoot(m_chain); }
    std::string_view GetTypeName() const override { return "PC3 chain upload task"; }
    std::size_t GetSize() const override { return sizeof(ChainUploadTask); }

private:
    ~ChainUploadTask() override = default;

    PC3ImageChain* m_chain;
};

std::string ProfileLabel(const PC3ImageChain& chain, std::uint32_t width, std::uint32_t height)
{
    return chain.GetArchive()->GetName() + " " + chain.GetName() + " d" +
           std::to_string(chain.GetDirection()) + " " + std::to_string(width) + "x" + std::to_string(height);
}

// Relaxed access is enough, as the limit is a lone number and no other data is published through
// it.
std::atomic<std::uint32_t> g_maxSide{GLTextureBuffer::kMaxSide};

// Sides are checked against the texture limit before the surface is allocated.
std::uint32_t CheckedSide(std::uint64_t side)
{
    // The side arrives in 64 bits so that a product too large for 32 bits is refused here rather
    // than wrapped to a small value.
    if (side > g_maxSide.load(std::memory_order_relaxed))
        throw FileException("Image chain is larger than the texture limit.");
    return static_cast<std::uint32_t>(side);
}

} // namespace

PC3ImageChain::PC3ImageChain(const std::string& name, const RefPtr<Stream>& member, std::int32_t direction,
                             std::uint32_t frameWidth, std::uint32_t frameHeight, std::uint32_t columns,
                             std::uint32_t rows, PC3Archive* archive)
    : ImageChain(archive, name, direction), m_member(member)
{
    if (!m_member)
        ThrowNullPointerException("##variable");
    SetLayout(static_cast<std::int32_t>(frameWidth), static_cast<std::int32_t>(frameHeight),
              static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows));
}

PC3ImageChain::~PC3ImageChain() = default;

void PC3ImageChain::SetSurfaceLimitForTesting(std::uint32_t side)
{
    g_maxSide.store(side == 0 ? GLTextureBuffer::kMaxSide : side, std::memory_order_relaxed);
}

void PC3ImageChain::LoadFrames()
{
    // Decode gives up m_member as it starts, so a second run would have nothing to read; the guard
    // prevents that.
    m_loadGuard.Run([this] { Decode(); });
}

void PC3ImageChain::Decode()
{
    // The cast holds because the constructor accepts only a PC3Archive and passes it to the base.
    auto& archive = static_cast<PC3Archive&>(*GetArchive());
    const std::uint32_t scale = archive.GetScale();
    // A frame stores its rows 2^shift times finer than the surface. A height of 10 at scale 2 and
    // shift 1 fills 20 surface rows from 40 stored ones, so the row test below, counting four
    // commands to a byte, wants at least 10 command bytes.
    const std::uint32_t shift = archive.GetShift();
    const auto columns = static_cast<std::uint32_t>(GetColumns());
    const auto rows = static_cast<std::uint32_t>(GetRows());

    // The whole member is held in memory because the second pass has to go back to its start.
    auto stream = MakeRef<MemoryStream>(Stream::ReadAll(*m_member));
    m_member = nullptr;

    RectPacker packer;
    for (std::uint32_t frame = 0; frame < columns * rows; ++frame)
    {
        const PC3FrameHeader header = PC3FrameHeader::Read(*stream);
        stream->Seek(static_cast<std::int64_t>(header.GetSectionBytes()), SeekOrigin::Current);
        const std::uint32_t width = header.IsEmpty() ? 0u : header.right - header.left;
        const std::uint32_t height = header.IsEmpty() ? 0u : header.bottom - header.top;
        // The 2 is a border of one logical unit on each side: a width of 30 at scale 2 takes (30 +
        // 2) * 2 = 64 pixels.
        CheckedSide((std::uint64_t{width} + 2) * scale);
        CheckedSide((std::uint64_t{height} + 2) * scale);
        // Every stored row ends with a command: a frame with fewer cannot decode, so it is refused
        // before its surface is allocated.
        if (std::uint64_t{height} * scale << shift > std::uint64_t{header.commandLength} * 4)
            throw FileException("No more commands.");
        PackedRect rect;
        // An empty frame still adds a 2 by 2 rectangle, which keeps rectangle indices equal to
        // frame indices.
        rect.SetBounds(0, 0, width + 2, height + 2);
        packer.AddRect(rect);
    }
    packer.Pack();
    // The page is measured in logical units, and it is checked again because frames that fit
    // singly can exceed the limit together.
    const std::uint32_t surfaceWidth = CheckedSide(std::uint64_t{packer.GetPageWidth()} * scale);
    const std::uint32_t surfaceHeight = CheckedSide(std::uint64_t{packer.GetPageHeight()} * scale);
    // Read once, so that the surface format and the pixels the frames write agree on the colour
    // encoding.
    const bool srgb = GLContext::IsUsingSrgb();
    const RefPtr<PixelFormat> format = PixelFormat::FromName(srgb ? "gl-srgba8" : "gl-rgba8");
    CheckDecodedSurface(surfaceWidth, surfaceHeight, format->GetBitsPerPixel() / 8,
                        "PC3 image chain '" + GetName() + "' d" + std::to_string(GetDirection()) + " of '" +
                            archive.GetName() + "'");
    const std::uint32_t chainWidth = static_cast<std::uint32_t>(GetWidth()) * scale;
    const std::uint32_t chainHeight = static_cast<std::uint32_t>(GetHeight()) * scale;

    // Nothing is thrown here; the sizes are recorded before the allocations and the decoding,
    // either of which may fail.
    SetLastErrorMessage(std::runtime_error(
        "LoadComplete - " + archive.GetName() + " - " + GetName() + " - zoom " + std::to_string(scale) +
        " - chain width " + std::to_string(chainWidth) + " height " + std::to_string(chainHeight) +
        " - surface width " + std::to_string(surfaceWidth) + " height " + std::to_string(surfaceHeight)));

    auto mask = MakeRef<ImageAlphaHitTest>();
    // Frames check their pixels against the mask's size, so it must equal the surface's size to
    // keep their writes inside the surface.
    mask->Resize(surfaceWidth, surfaceHeight);
    RefPtr<BufferImage> surface =
        FormattedImage::Create(RefPtr<ImageBuffer>(MemoryImageBuffer::Create(surfaceWidth, surfaceHeight,
                                                                             format->GetBitsPerPixel())),
                               format);
    ImageLock lock(*surface, "PC3ImageChain", LockMode::WriteOnly);

    const std::string label = ProfileLabel(*this, surfaceWidth, surfaceHeight);
    ProfileScope profile(label.c_str(), 0.02);
    stream->Seek(0, SeekOrigin::Begin);
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column)
        {
            const PackedRect& rect = packer.GetRectRef(std::size_t{row} * columns + column);
            // The + 1 steps over the border: a rectangle at x 33 with scale 2 puts the frame's
            // pixels at 68. No seek separates the frames, so each constructor must leave the
            // stream at the next header.
            auto* image = GC::New<PC3Image>(
                scale * (rect.GetX() + 1), scale * (rect.GetY() + 1), static_cast<std::int32_t>(chainWidth),
                static_cast<std::int32_t>(chainHeight), stream.Get(), surface->GetPixels(),
                surface->GetPitch(), mask, scale, shift, srgb);
            SetFrame(image, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
        }
    profile.Report();
    lock.Release();
    // Set only after the last frame has decoded, so an exception above leaves no half-filled
    // surface to upload.
    m_hitMask = mask;
    m_surface = surface;
}

void PC3ImageChain::FinishLoad()
{
    // If two upload tasks were queued, the second one ends here.
    if (!m_surface)
        return;
    if (GLContext::Current() && !GLContext::IsOwnedByThisThread())
    {
        // OpenGL belongs to the main thread: the upload waits for it there.
        TaskQueue::GetMainThreadQueue()->Post(GC::New<ChainUploadTask>(this));
        return;
    }
    const std::uint32_t width = m_surface->GetWidth();
    const std::uint32_t height = m_surface->GetHeight();
    const std::string label = ProfileLabel(*this, width, height) + " (game thread)";
    ProfileScope profile(label.c_str(), 0.01);
    // CreateTexture is a method of an image, so any one frame will do to make the texture for the
    // whole surface.
    Image* first = nullptr;
    for (std::int32_t row = 0; row < GetRows() && !first; ++row)
        for (std::int32_t column = 0; column < GetColumns() && !first; ++column)
            first = GetFrame(column, row);
    if (first)
    {
        RefPtr<BufferImage> texture = first->CreateTexture(width, height, m_surface->GetFormat());
        m_surface->CopyTo(texture.Get());
        for (std::int32_t row = 0; row < GetRows(); ++row)
            for (std::int32_t column = 0; column < GetColumns(); ++column)
                if (auto* frame = dynamic_cast<PC3Image*>(GetFrame(column, row)))
                    frame->SetBufferImage(texture);
    }
    // Releases the pixels in memory once they are copied; the hit mask stays for later hit tests.
    m_surface = nullptr;
    profile.Report();
}

std::size_t PC3ImageChain::GetExternalSize() const
{
    // The shared texture is not counted here, so after finishing only the mask remains in the sum.
    std::size_t size = 0;
    if (m_surface)
        size += m_surface->GetSize() + m_surface->GetExternalSize();
    if (m_hitMask)
        size += m_hitMask->GetSize() + m_hitMask->GetExternalSize();
    return size;
}

} // namespace Corvanth
