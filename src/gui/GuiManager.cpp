#include "gui/GuiManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Element.h"
#include "gui/Painter.h"
#include "platform/GLWindowBuffer.h"
#include "platform/VideoWindow.h"

namespace Corvanth
{

GuiManager::GuiManager(VideoWindow* videoWindow, float scale)
{
    if (videoWindow == nullptr)
        throw NullPointerException("videoWindow");
    m_videoWindow = videoWindow;
    Init(videoWindow->GetBoundsRectangle(), scale);
}

GuiManager::GuiManager(const RectI& windowRectangle, float scale)
{
    Init(windowRectangle, scale);
}

void GuiManager::Init(const RectI& windowRectangle, float scale)
{
    m_windowRectangle = windowRectangle;
    m_dpiScale.Set(scale);
    m_screenRectangleF = m_dpiScale.ToLogicalRect(windowRectangle);
    m_screenRectangle = RectI{static_cast<std::int32_t>(m_screenRectangleF.left),
                              static_cast<std::int32_t>(m_screenRectangleF.right),
                              static_cast<std::int32_t>(m_screenRectangleF.top),
                              static_cast<std::int32_t>(m_screenRectangleF.bottom)};
    m_painter = GC::New<Painter>(this);
}

RefPtr<GLWindowBuffer> GuiManager::GetRenderTarget() const
{
    return m_videoWindow ? m_videoWindow->GetRenderTarget() : RefPtr<GLWindowBuffer>();
}

RectF GuiManager::SnapRectangleToPixels(const RectF& rectangle) const
{
    if (rectangle.IsEmpty())
        return RectF{};
    const PointI corner = m_dpiScale.ToDevicePoint(PointF{rectangle.left, rectangle.top});
    const float left = static_cast<float>(corner.x) * m_dpiScale.GetInverseScale();
    const float top = static_cast<float>(corner.y) * m_dpiScale.GetInverseScale();
    const float width = rectangle.right - rectangle.left;
    const float height = rectangle.bottom - rectangle.top;
    return RectF{left, left + (width > 0.0f ? width : 0.0f), top, top + (height > 0.0f ? height : 0.0f)};
}

void GuiManager::Trace()
{
    GC::AddRoot(m_painter);
    GC::AddRoot(m_videoWindow);
    GC::AddRoot(m_focusedElement);
    GC::AddRoot(m_hoveredElement);
}

} // namespace Corvanth
