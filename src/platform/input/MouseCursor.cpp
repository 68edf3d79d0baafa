/*
 * Draws one frame of a horizontal image strip at the mouse pointer. The setters only store state;
 * the frame and both rectangles are worked out again on each draw. Draw can first refresh the
 * position from SDL, then hands the window's bounds to DrawClipped, which trims target and source
 * together before the render operation sees them.
 */
#include "MouseCursor.h"

#include "core/GC.h"
#include "platform/image/Image.h"
#include "InputManager.h"
#include "platform/math/RectangleClip.h"
#include "platform/gl/RenderOperation.h"
#include "platform/math/Vector2f.h"
#include "platform/window/VideoWindow.h"

#include <SDL.h>
#include <algorithm>

namespace Corvanth
{

MouseCursor::MouseCursor() : m_input(InputManager::Instance())
{
    UpdatePosition();
}

void MouseCursor::SetImage(Image* image, std::uint32_t frameCount)
{
    m_image = image;
    m_frameCount = frameCount;
}

void MouseCursor::SetOperation(RenderOperation* operation)
{
    m_operation = operation;
}

void MouseCursor::SetHotSpot(std::int32_t x, std::int32_t y)
{
    m_hotSpotX = x;
    m_hotSpotY = y;
}

void MouseCursor::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
}

void MouseCursor::SetPhase(float phase)
{
    m_phase = phase < 0.0f ? 0.0f : (phase > 1.0f ? 1.0f : phase);
}

void MouseCursor::UpdatePosition()
{
    // SDL_GetMouseState reports the state as of the last event pump, so pumping first keeps the
    // position current.
    SDL_PumpEvents();
    // Checked before either coordinate is written, so the old position stays if this throws.
    m_input->CheckValid();
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    m_x = static_cast<float>(x);
    m_y = static_cast<float>(y);
}

void MouseCursor::Draw(bool updatePosition)
{
    if (updatePosition)
        UpdatePosition();
    DrawClipped(RectF::FromRectI(VideoWindow::Instance()->GetBoundsRectangle()));
}

void MouseCursor::DrawClipped(const RectF& clip)
{
    if (!m_image || !m_operation || m_frameCount == 0)
        return;
    const Vector2f topLeft =
        Vector2f::Subtract({m_x, m_y}, {static_cast<float>(m_hotSpotX), static_cast<float>(m_hotSpotY)});
    // Negative sizes become 0 before the cast, since a negative int would turn into a huge
    // unsigned width.
    const std::uint32_t imageWidth = static_cast<std::uint32_t>(std::max(m_image->GetWidth(), 0));
    const std::uint32_t imageHeight = static_cast<std::uint32_t>(std::max(m_image->GetHeight(), 0));
    // Whole pixels only: a strip 100 wide with 8 frames gives 12 per frame, and the last 4 columns
    // are not drawn.
    const std::uint32_t frameWidth = imageWidth / m_frameCount;
    if (frameWidth < 1)
        return;
    // With 8 frames, phase 0.5 gives frame 4; phase 1 gives 8, one past the end, which the minimum
    // brings back to 7.
    const std::uint32_t frame =
        std::min(static_cast<std::uint32_t>(static_cast<float>(m_frameCount) * m_phase), m_frameCount - 1);

    RectF source{static_cast<float>(frame * frameWidth), static_cast<float>(frame * frameWidth + frameWidth),
                 0.0f, static_cast<float>(imageHeight)};
    RectF target{topLeft.x, topLeft.x + static_cast<float>(frameWidth), topLeft.y,
                 topLeft.y + static_cast<float>(imageHeight)};
    if (MapRectangleClip(target, source, clip))
        m_operation->DrawRect(m_image, target, source);
}

void MouseCursor::Trace()
{
    GC::AddRoot(m_input);
    GC::AddRoot(m_image);
    GC::AddRoot(m_operation);
    GCObject::Trace();
}

} // namespace Corvanth
