/*
 * Renders a whole map into one reduced PNG by moving a hidden two-dimensional view across it
 * square by square and averaging each rendered square into an output image. The constructor builds
 * the view, measures the map in pixels and subscribes to the GUI's Update event, which then runs
 * one Step at a time. Start locks the output, NextColumn and NextTile pick the next square, the
 * waiting steps let the task queues drain, and ReadBack shrinks the pixels and moves on. Finish
 * saves the image. Once Step returns false, OnFrame calls Stop, which unsubscribes and closes the
 * hidden form.
 */
#include "game/view/editor/MapPreviewTask.h"

#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "core/Text.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/frame/ClientViewHooks.h"
#include "game/view/frame/GameControlElement.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Form.h"
#include "gui/controls/RenderToTextureContainer.h"
#include "media/image/ImageLoader.h"
#include "platform/gl/RenderTexture.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvanth
{

namespace
{

// The frame-event subscription of a running task: unlike the weak subscriptions of the GUI it
// holds the task, which nothing else keeps alive until it finishes.
class PreviewStepDelegate final : public Delegate<GuiManager, TimerEventArgs>
{
public:
    explicit PreviewStepDelegate(MapPreviewTask* task) : m_task(task) {}
    PreviewStepDelegate(const PreviewStepDelegate&) = default;

    void Invoke(GuiManager*, TimerEventArgs&) const override { m_task->OnFrame(); }
    // The delegate never reports itself dead, so ending the subscription is left to
    // MapPreviewTask::Stop.
    bool IsAlive() const override { return true; }
    bool Equals(const DelegateBase* other) const override
    {
        // Equality goes by the task, not by the delegate object, which lets Stop unsubscribe with
        // a freshly built delegate.
        return IsSameClass(other) && static_cast<const PreviewStepDelegate*>(other)->m_task == m_task;
    }
    std::size_t GetSize() const override { return sizeof(PreviewStepDelegate); }
    DelegateBase* CopyTo(void* destination) const override
    {
        return new (destination) PreviewStepDelegate(*this);
    }
    // Marking the task from here is what keeps it from being collected while it is subscribed.
    void Trace() override { GC::AddRoot(m_task); }

private:
    MapPreviewTask* m_task;
};

// Gives null both when no object is registered as "Sprites" and when the registered one is of
// another type.
SpriteManager* SpritesOf(GuiManager* manager)
{
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find("Sprites");
    return found == named.end() ? nullptr : dynamic_cast<SpriteManager*>(found->second);
}

// Rounded up to whole tiles.
std::int32_t RoundUpToTile(std::int32_t value)
{
    // The mask works only while kTileSize is a power of two. With 512, a value of 513 becomes
    // 1024, 512 stays as it is, and -600 becomes -512.
    return (value + MapPreviewTask::kTileSize - 1) & ~(MapPreviewTask::kTileSize - 1);
}

} // namespace

// The arguments are checked before the hidden form is created, so a null manager, a null space or
// a space without a tile map throws with nothing to undo.
MapPreviewTask::MapPreviewTask(GuiManager* manager, SpriteSpace* space) : m_manager(manager), m_space(space)
{
    if (!manager)
        ThrowNullPointerException("##manager");
    if (!space || !space->GetTileMap())
        ThrowNullPointerException("##space");
    m_hiddenForm = Form::FormWithParent(manager->GetDesktop());
    auto* container = GC::New<RenderToTextureContainer>(m_hiddenForm, kTileSize, kTileSize, false);
    // A preview view takes no input, so it never becomes the listener or the active view.
    m_view = dynamic_cast<GameControl2D*>(CreateGameControl(container, SpritesOf(manager), false));
    if (!m_view)
        throw RuntimeException("The map preview needs a two-dimensional view.");
    // The view gets the same size as its render target, so one rendering covers exactly one square
    // of kTileSize pixels.
    m_view->SetWidth(static_cast<float>(kTileSize));
    m_view->SetHeight(static_cast<float>(kTileSize));
    m_view->DisableCeilings();
    m_view->SetStatic();
    // From here the event holds the task, so whoever created it need not keep the pointer. The
    // flag lets Stop undo the subscription just once.
    manager->Update.Subscribe(PreviewStepDelegate(this));
    m_subscribed = true;
    m_renderTarget = container->GetRenderTarget();
    m_tiles = space->GetTileMap();
    m_tileBounds = m_tiles->GetBounds();
    // All four corners are projected because any of them may end up outermost on the screen; the
    // smallest and largest coordinates then bound the whole map.
    const TileRectangle& b = m_tileBounds;
    const PointF corners[] = {
        m_view->WorldToScreen(float(b.left), float(b.top), 0.0f),
        m_view->WorldToScreen(float(b.left), float(b.bottom), 0.0f),
        m_view->WorldToScreen(float(b.right), float(b.top), 0.0f),
        m_view->WorldToScreen(float(b.right), float(b.bottom), 0.0f),
    };
    float minX = corners[0].x, minY = corners[0].y, maxX = corners[0].x, maxY = corners[0].y;
    for (const PointF& corner : corners)
    {
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        maxX = std::max(maxX, corner.x);
        maxY = std::max(maxY, corner.y);
    }
    m_pixelMinX = static_cast<std::int32_t>(minX);
    m_pixelMinY = static_cast<std::int32_t>(minY);
    // Only the maximum is rounded up, so the span need not be a whole number of squares. A minimum
    // of -300 and a maximum of 512 span 812 pixels, which at a shrink of 4 makes an output 203
    // pixels wide. The lower limit of 1 below keeps a tiny map from asking for an empty image.
    m_pixelMaxX = RoundUpToTile(static_cast<std::int32_t>(maxX));
    m_pixelMaxY = RoundUpToTile(static_cast<std::int32_t>(maxY));
    const auto width = static_cast<std::uint32_t>(std::max(1, (m_pixelMaxX - m_pixelMinX) / kShrink));
    const auto height = static_cast<std::uint32_t>(std::max(1, (m_pixelMaxY - m_pixelMinY) / kShrink));
    m_output =
        BufferImage::Create(MemoryImageBuffer::Create(width, height, 32), PixelFormat::FromName("rgba32"));
}

// Returns true while the task wants another call. Each call does one stage, so the GUI goes on
// drawing between them and the hidden view gets frames in which to render.
bool MapPreviewTask::Step()
{
    switch (m_step)
    {
    case kStart:
        return Start();
    case kWaiting:
    case kStillWaiting:
        // The pixels are read only after both queues were seen empty, since work still queued
        // could change the picture. Even then the read waits for the following step instead of
        // happening in this one.
        m_step = TaskQueue::GetWorker()->IsEmpty() && TaskQueue::GetMainThreadQueue()->IsEmpty()
                     ? kReadBack
                     : kStillWaiting;
        return true;
    case kReadBack:
        return ReadBack();
    default:
        m_finished = true;
        return false;
    }
}

bool MapPreviewTask::Start()
{
    m_finished = false;
    if (!m_renderTarget)
        return Fail(u"No render target!");
    RefPtr<ImageBuffer> input;
    // ShrinkTile reads and writes four bytes a pixel, so both images must have 32 bits per pixel.
    if (!m_renderTarget->GetImage() || !m_renderTarget->GetImage()->GetImageBuffer(input) || !input ||
        input->GetBitsPerPixel() != 32 || m_output->GetBuffer()->GetBitsPerPixel() != 32)
        return Fail(u"Unsupported pixel format!");
    if (!m_output->GetBuffer()->Lock(m_outputPixels, m_outputPitch, LockMode::ReadWrite))
        return Fail(u"Failed to lock output image!");
    // The lock is held across all the steps of the run, until Finish or a failed ReadBack releases
    // it. Earlier failures in this method need no unlock.
    m_outputLocked = true;
    m_tileX = m_pixelMinX;
    return NextColumn();
}

// Columns run from left to right, and the squares of a column from top to bottom. Past the last
// column the run is complete.
bool MapPreviewTask::NextColumn()
{
    if (m_tileX >= m_pixelMaxX)
        return Finish();
    std::u16string text = u"{0}% done...";
    // The share counts finished columns: with a span of 2048 and squares of 512, the second column
    // reports 25%. The span cannot be zero here, because the check above would already have ended
    // the run.
    ReplacePlaceholderFloat(text, u"0",
                            static_cast<float>(m_tileX - m_pixelMinX) /
                                static_cast<float>(m_pixelMaxX - m_pixelMinX) * 100.0f);
    ClientViewHooks::ShowGameMessage(text);
    m_tileY = m_pixelMinY;
    return NextTile();
}

bool MapPreviewTask::NextTile()
{
    // Past the bottom of a column the work passes to NextColumn, which resets m_tileY and comes
    // back here for the top square.
    if (m_tileY >= m_pixelMaxY)
    {
        m_tileX += kTileSize;
        return NextColumn();
    }
    // m_tileX and m_tileY are in the pixel coordinates that WorldToScreen gave for the corners, so
    // the middle of the square is converted back to a world position before the view is moved
    // there.
    const PointF centre = m_view->ScreenToWorld(
        PointF{static_cast<float>(m_tileX + kTileSize / 2), static_cast<float>(m_tileY + kTileSize / 2)});
    m_view->SetSpace(m_space, Vector3f{centre.x, centre.y, 0.0f});
    m_step = kWaiting;
    return true;
}

bool MapPreviewTask::ReadBack()
{
    RefPtr<ImageBuffer> input;
    std::uint8_t* source = nullptr;
    std::ptrdiff_t pitch = 0;
    if (!m_renderTarget->GetImage()->GetImageBuffer(input) || !input ||
        !input->Lock(source, pitch, LockMode::ReadOnly))
    {
        // The output has been locked since Start, and Fail does not release it.
        UnlockOutput();
        return Fail(u"Failed to lock input image!");
    }
    const auto width = static_cast<std::int32_t>(input->GetWidth());
    const auto height = static_cast<std::int32_t>(input->GetHeight());
    const auto outputWidth = static_cast<std::int32_t>(m_output->GetWidth());
    const auto outputHeight = static_cast<std::int32_t>(m_output->GetHeight());
    constexpr std::int32_t cells = kTileSize / kShrink;
    // Both bases are in output pixels: a square that starts 1024 source pixels from the left edge
    // begins at output column 256 when the shrink is 4.
    const std::int32_t rowBase = (m_tileY - m_pixelMinY) / kShrink;
    const std::int32_t columnBase = (m_tileX - m_pixelMinX) / kShrink;
    // Mended: the last tiles of a map whose pixel size is no whole number of tiles are clipped
    // to the output instead of being written past it.
    const std::int32_t rows = std::clamp(outputHeight - rowBase, 0, cells);
    // In an output 203 pixels wide, a square that starts at column 128 has 75 columns written
    // instead of 128.
    const std::int32_t columns = std::clamp(outputWidth - columnBase, 0, cells);
    ShrinkTile(source, pitch, width, height, m_outputPixels + rowBase * m_outputPitch + columnBase * 4,
               m_outputPitch, rows, columns);
    // The input is locked anew for each square and released before the view moves on, so it is not
    // held while the next square is rendered.
    input->Unlock();
    m_tileY += kTileSize;
    return NextTile();
}

bool MapPreviewTask::Finish()
{
    // The lock must be released before the image is handed to the loader for saving.
    UnlockOutput();
    ClientViewHooks::ShowGameMessage(u"Map preview generated!");
    std::string folder = ClientViewHooks::GetPicturesDirectory();
    // Mended: the path keeps "/" separators, which every file call here takes.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // A folder of "C:\Pics" has become "C:/Pics" and now gets its closing slash. An empty folder
    // is left empty, which makes the path a bare file name.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + "Velmor Map " + std::to_string(m_tiles->GetId()) + " Preview.png";
    try
    {
        GC::New<ImageLoader>(m_manager->GetFileSystem())->SaveImage(path, m_output, SaveTarget::Trusted);
    }
    catch (const std::exception& error)
    {
        // Mended: a failed save is reported and ends the task like every other failure, so the
        // hidden form is closed and the frame event lets go of the task.
        ClientViewHooks::ShowGameMessage(u"Map preview failed: " + FromUtf8Lenient(error.what(), true));
        m_step = kStart;
        m_finished = true;
        return false;
    }
    // Set only after a successful save, so a failed run leaves no new path behind.
    m_savedPath = path;
    std::u16string text = u"Preview saved as {Filename}.";
    ReplacePlaceholder(text, u"Filename", FromUtf8Lenient(path, true));
    ClientViewHooks::ShowGameMessage(text);
    m_step = kStart;
    m_finished = true;
    return false;
}

// Shows the reason and returns false, so that a caller can return the result directly and OnFrame
// then stops the task. It does not touch the output lock.
bool MapPreviewTask::Fail(const char16_t* text)
{
    ClientViewHooks::ShowGameMessage(text);
    m_step = kStart;
    m_finished = true;
    return false;
}

// Does nothing when the output is not locked. Otherwise it also clears the pixel pointer and
// pitch, which mean nothing once the lock is gone.
void MapPreviewTask::UnlockOutput()
{
    if (!m_outputLocked)
        return;
    m_output->GetBuffer()->Unlock();
    m_outputLocked = false;
    m_outputPixels = nullptr;
    m_outputPitch = 0;
}

void MapPreviewTask::OnFrame()
{
    if (!GenerateMapPreview(this))
        Stop();
}

void MapPreviewTask::Stop()
{
    if (m_subscribed)
    {
        // The flag is cleared first, so a second call does not unsubscribe again. Once the
        // delegate is gone, the event no longer keeps the task alive.
        m_subscribed = false;
        m_manager->Update.Unsubscribe(PreviewStepDelegate(this));
    }
    if (m_hiddenForm)
        m_hiddenForm->Close();
}

void MapPreviewTask::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_renderTarget);
    GC::AddRoot(m_hiddenForm);
    GC::AddRoot(m_view);
    GC::AddRoot(m_space);
    GC::AddRoot(m_tiles);
}

namespace
{

// Exact 4 x 4 boxes, the tile of 512 x 512 pixels: four source rows of four pixels at a time,
// summed per byte in 16-bit lanes (16 x 255 fits).
void ShrinkFourByFour(const std::uint8_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* target,
                      std::ptrdiff_t targetPitch, std::int32_t rows, std::int32_t columns)
{
    for (std::int32_t m = 0; m < rows; ++m)
    {
        const std::uint8_t* row = source + 4 * m * sourcePitch;
        std::uint8_t* out = target + m * targetPitch;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (std::int32_t i = 0; i < columns; ++i)
        {
            __m128i low = zero;
            __m128i high = zero;
            for (int r = 0; r < 4; ++r)
            {
                // One unaligned load takes four neighbouring pixels; widening to 16 bits puts the
                // first two in low and the last two in high, each channel in its own lane.
                const __m128i pixels =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + r * sourcePitch + 16 * i));
                low = _mm_add_epi16(low, _mm_unpacklo_epi8(pixels, zero));
                high = _mm_add_epi16(high, _mm_unpackhi_epi8(pixels, zero));
            }
            // Adding low to high and then the upper half to the lower leaves the totals of all 16
            // pixels in the bottom four lanes. The shift by 4 divides by 16 and drops the
            // remainder, as the plain loop does: 4080 gives 255, and 31 gives 1. Only the lowest
            // 32 bits are stored, so the leftovers in the upper lanes do not matter.
            __m128i sums = _mm_add_epi16(low, high);
            sums = _mm_add_epi16(sums, _mm_srli_si128(sums, 8));
            const __m128i means = _mm_packus_epi16(_mm_srli_epi16(sums, 4), zero);
            const auto pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(means));
            std::memcpy(out + 4 * i, &pixel, 4);
        }
#else
        for (std::int32_t i = 0; i < columns; ++i)
            for (int c = 0; c < 4; ++c)
            {
                std::uint32_t sum = 0;
                for (int r = 0; r < 4; ++r)
                    for (int x = 0; x < 4; ++x)
                        sum += row[r * sourcePitch + 16 * i + 4 * x + c];
                out[4 * i + c] = static_cast<std::uint8_t>(sum / 16);
            }
#endif
    }
}

} // namespace

void ShrinkTile(const std::uint8_t* source, std::ptrdiff_t sourcePitch, std::int32_t width,
                std::int32_t height, std::uint8_t* target, std::ptrdiff_t targetPitch, std::int32_t rows,
                std::int32_t columns)
{
    constexpr std::int32_t cells = MapPreviewTask::kTileSize / MapPreviewTask::kShrink;
    // The fast path needs a source of exactly four pixels per output cell in both directions; any
    // other size takes the general loop below.
    if (width == 4 * cells && height == 4 * cells)
    {
        ShrinkFourByFour(source, sourcePitch, target, targetPitch, rows, columns);
        return;
    }
    for (std::int32_t m = 0; m < rows; ++m)
    {
        // Each box ends where the next begins, so no source row is skipped or counted twice. With
        // a height of 300 and 128 cells, cell 0 covers rows 0 and 1, and cell 1 covers rows 2 and
        // 3.
        const auto y0 = static_cast<std::int32_t>(static_cast<float>(m) * height / cells);
        const auto y1 = static_cast<std::int32_t>(static_cast<float>(m + 1) * height / cells);
        std::uint8_t* out = target + m * targetPitch;
        for (std::int32_t i = 0; i < columns; ++i)
        {
            const auto x0 = static_cast<std::int32_t>(static_cast<float>(i) * width / cells);
            const auto x1 = static_cast<std::int32_t>(static_cast<float>(i + 1) * width / cells);
            std::uint32_t sums[4] = {0, 0, 0, 0};
            for (std::int32_t y = y0; y < y1; ++y)
            {
                const std::uint8_t* pixel = source + y * sourcePitch + x0 * 4;
                for (std::int32_t x = x0; x < x1; ++x, pixel += 4)
                    for (int c = 0; c < 4; ++c)
                        sums[c] += pixel[c];
            }
            // A source smaller than the cell grid can give an empty box; the lower limit of 1
            // avoids a division by zero, and the cell becomes 0 in all four channels.
            const auto count = static_cast<std::uint32_t>(std::max(1, (y1 - y0) * (x1 - x0)));
            for (int c = 0; c < 4; ++c)
                out[4 * i + c] = static_cast<std::uint8_t>(sums[c] / count);
        }
    }
}

bool GenerateMapPreview(MapPreviewTask* task)
{
    return task != nullptr && task->Step();
}

// Gives null for a null sprite as well as for one whose space is not a SpriteSpace.
SpriteSpace* GetSpriteSpace(Sprite* sprite)
{
    return sprite ? dynamic_cast<SpriteSpace*>(sprite->GetSpace()) : nullptr;
}

// Answers -1 both for a null space and for one that reports no map id.
std::int32_t GetMapNumber(SpriteLocation* space)
{
    std::int32_t number = -1;
    if (!space || !space->GetTileMapId(number))
        return -1;
    return number;
}

// Each missing piece is reported to the player and gives null, ahead of the constructor, which
// would throw for it. The new task has taken no step on return; its first comes with the next
// Update event.
MapPreviewTask* PreviewCurrentMap(GuiManager* manager, Sprite* sprite)
{
    if (!manager)
        ThrowNullPointerException("##manager");
    if (!sprite)
    {
        ClientViewHooks::ShowGameMessage(u"No sprite!");
        return nullptr;
    }
    SpriteSpace* space = GetSpriteSpace(sprite);
    if (!space)
    {
        ClientViewHooks::ShowGameMessage(u"No map!");
        return nullptr;
    }
    if (!space->GetTileMap())
    {
        ClientViewHooks::ShowGameMessage(u"No map tiles!");
        return nullptr;
    }
    return GC::New<MapPreviewTask>(manager, space);
}

} // namespace Corvanth
