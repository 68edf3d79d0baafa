#include "LightingPass.h"

#include "LightMap.h"
#include "SecondPassSet.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/gl/GLContext.h"
#include "platform/window/DpiScale.h"
#include "platform/window/VideoWindow.h"

namespace Corvanth
{
namespace
{

// Scissors to the view's device rectangle while alive; nothing without a window.
class ViewScissor
{
public:
    ViewScissor(VideoWindow* window, const RectI& rectangle) : m_window(window)
    {
        if (m_window)
            m_window->SetScissor(rectangle);
    }
    ViewScissor(const ViewScissor&) = delete;
    ViewScissor& operator=(const ViewScissor&) = delete;
    ~ViewScissor()
    {
        if (m_window)
            m_window->ResetScissor();
    }

private:
    VideoWindow* m_window;
};

// Depth testing and writing (with the alpha test) while the rows draw; off afterwards, also
// when drawing throws.
class RowDepthState
{
public:
    RowDepthState() { GLContext::Require().SetDepthState(true, true, true); }
    RowDepthState(const RowDepthState&) = delete;
    RowDepthState& operator=(const RowDepthState&) = delete;
    ~RowDepthState() { GLContext::Require().SetDepthState(false, false, false); }
};

} // namespace

LightingPass::LightingPass(GuiManager* manager)
    : m_manager(manager), m_lightMap(GC::New<LightMap>(GLContext::IsUsingSrgb())), m_secondPass(GC::New<SecondPassSet>())
{
    if (!manager)
        ThrowNullPointerException("manager");
}

void LightingPass::Draw(Painter& painter, bool isStatic, const std::function<void()>& drawRows,
                        const std::function<void()>& addLights)
{
    RectI device = DpiScale::ToDeviceRect(painter.GetCurrentClip(), m_manager->GetDpiScale().GetScale());
    VideoWindow* window = m_manager->GetVideoWindow();
    // A render target is drawn under a flipped projection (its first row is the window's top),
    // while the scissor counts window rows from the bottom: mirrored, it falls on the view again.
    if (window && GLContext::Require().GetBoundTarget() != nullptr)
    {
        const std::int32_t height = window->GetBoundsRectangle().bottom;
        device = RectI{device.left, device.right, height - device.bottom, height - device.top};
    }
    {
        ProfileScope scope("GameControl2D::Draw #2");
        {
            // The rows' depth keys start from a cleared depth buffer inside the view only.
            ViewScissor scissor(window, device);
            GLContext::Require().ResetDepthState();
        }
        RowDepthState depth;
        drawRows();
        if (!isStatic)
        {
            ViewScissor scissor(window, device);
            m_secondPass->Draw();
        }
    }
    if (!isStatic)
    {
        ProfileScope scope("GameControl2D::Draw Lighting");
        BuildLightMap(painter, addLights);
    }
}

void LightingPass::BuildLightMap(Painter& painter, const std::function<void()>& addLights)
{
    const RectF clip = painter.GetCurrentClip();
    const PointF origin = painter.GetCurrentOffset();
    // In the painter's own coordinates, where the light map is drawn.
    const RectF view{clip.left - origin.x, clip.right - origin.x, clip.top - origin.y, clip.bottom - origin.y};
    if (!m_lightMap->Begin(view))
        return;
    m_collectingLights = true;
    try
    {
        addLights();
    }
    catch (...)
    {
        m_collectingLights = false;
        throw;
    }
    m_collectingLights = false;
    m_lightMap->Upload();
    m_lightMap->Draw(painter, m_manager->GetDefaultBlitter());
}

void LightingPass::AddLight(const LightEntry& light, const PointF& position, float intensity)
{
    if (m_collectingLights)
        m_lightMap->AddLight(light, position, intensity);
}

void LightingPass::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_lightMap);
    GC::AddRoot(m_secondPass);
}

} // namespace Corvanth
