/*
 * Keeps a view's off-screen render targets and fades a captured picture out over the live scene.
 * Draw leads: a requested capture renders the scene into the window-size target through DrawInto
 * and sets the fade to 1, Refresh lowers the fade between frames, and DrawCapturedFrame lays the
 * picture over the scene until the fade is 0. The compositing targets are separate;
 * GetCompositingTarget hands them out and remakes one when another size is asked for. Without the
 * two extensions there are no window targets, a capture only resets the fade, and
 * GetCompositingTarget throws.
 */
#include "CompositingTargets.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/RenderTexture.h"
#include "platform/image/Image.h"
#include "platform/window/DpiScale.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

bool IsTargetOfSize(RenderTexture* target, std::int32_t width, std::int32_t height)
{
    return target && target->GetImage()->GetWidth() == width && target->GetImage()->GetHeight() == height;
}

// Pops what Capture pushed, also when drawing the scene throws.
class CaptureBinding
{
public:
    CaptureBinding(GuiManager& manager, RenderTexture* target) : m_manager(manager)
    {
        m_manager.PushOrthoProjection(true);
        GLContext& context = GLContext::Require();
        context.PushFramebuffer(target);
        try
        {
            context.ApplyFramebuffer();
        }
        catch (...)
        {
            // The destructor does not run when the constructor throws, so both pushes are undone
            // here.
            context.PopFramebuffer();
            m_manager.PopProjection();
            throw;
        }
    }
    CaptureBinding(const CaptureBinding&) = delete;
    CaptureBinding& operator=(const CaptureBinding&) = delete;
    ~CaptureBinding()
    {
        m_manager.PopProjection();
        GLContext& context = GLContext::Require();
        context.PopFramebuffer();
        // The pop is followed by an apply, as the push was, so later drawing goes to the previous
        // framebuffer.
        context.ApplyFramebuffer();
    }

private:
    GuiManager& m_manager;
};

} // namespace

CompositingTargets::CompositingTargets(GuiManager* manager) : m_manager(manager)
{
    if (!manager)
        ThrowNullPointerException("manager");
    const GLContext& context = GLContext::Require();
    m_supported = context.HasExtension("GL_ARB_texture_non_power_of_two") &&
                  context.HasExtension("GL_EXT_framebuffer_object");
    if (m_supported)
        MakeWindowTargets(manager->GetWindowRectangle());
}

RenderTexture* CompositingTargets::GetCompositingTarget(bool second, std::int32_t width, std::int32_t height)
{
    if (!m_supported)
        throw RuntimeException("Compositing is not supported.");
    if (width <= 0 || height <= 0)
        throw RuntimeException("Invalid dimensions.");
    RenderTexture*& slot = m_compositingTargets[second ? 1 : 0];
    if (IsTargetOfSize(slot, width, height))
        return slot;
    // Cleared first, so a failing Create leaves an empty slot and not a target of the wrong size.
    slot = nullptr;
    GLContext::Instance(false);
    slot = RenderTarget::Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), false);
    return slot;
}

void CompositingTargets::MakeWindowTargets(const RectI& windowRectangle)
{
    m_windowRectangle = windowRectangle;
    // A negative side would turn into a huge unsigned number, so it is raised to 0 before the
    // cast.
    const auto width = static_cast<std::uint32_t>(std::max(0, m_windowRectangle.Width()));
    const auto height = static_cast<std::uint32_t>(std::max(0, m_windowRectangle.Height()));
    m_captureTarget = nullptr;
    m_ceilingFadeTarget = nullptr;
    m_captureTarget = RenderTarget::Create(width, height, true);
    m_ceilingFadeTarget = RenderTarget::Create(width, height, true);
}

void CompositingTargets::FollowWindowSize(const RectI& windowRectangle)
{
    // Only the size counts; a window that merely moved keeps its targets.
    if (m_supported && (windowRectangle.Width() != m_windowRectangle.Width() ||
                        windowRectangle.Height() != m_windowRectangle.Height()))
        MakeWindowTargets(windowRectangle);
}

void CompositingTargets::Refresh(float timeStep)
{
    // A step of 0.25 takes a fade of 1 to 0.75; a step longer than the rest stops at 0.
    m_captureFade = std::max(0.0f, m_captureFade - timeStep);
}

void CompositingTargets::DrawInto(RenderTexture* target, const std::function<void()>& draw)
{
    CaptureBinding binding(*m_manager, target);
    GLContext::Require().Clear(255);
    draw();
}

void CompositingTargets::Capture(const std::function<void()>& drawScene)
{
    if (!m_captureTarget)
    {
        // With the fade at 0, Draw shows the live scene; a fade of 1 would skip it with nothing to
        // put in its place.
        m_captureFade = 0.0f;
        return;
    }
    DrawInto(m_captureTarget, drawScene);
    m_captureFade = 1.0f;
}

void CompositingTargets::Draw(const std::function<void()>& drawScene, bool isStatic, Painter& painter)
{
    if (m_captureState == kCaptureRequested)
    {
        Capture(drawScene);
        // Reached only when Capture returns: if drawScene throws, the request stands and the next
        // Draw tries again.
        m_captureState = kCaptured;
    }
    if (isStatic)
        m_captureFade = 0.0f;
    // At a fade of 1 the captured frame covers everything and the live scene is skipped; at 0.75
    // both are drawn, the captured one on top.
    if (m_captureFade < 1.0f)
        drawScene();
    if (m_captureFade > 0.0f)
        DrawCapturedFrame(m_captureTarget, m_captureFade, painter);
}

void CompositingTargets::DrawCapturedFrame(RenderTexture* target, float opacity, Painter& painter)
{
    // Written as a negation so that a NaN opacity is turned away too.
    if (!target || !(opacity > 0.0f))
        return;
    // The target holds the window as the screen does, so the view's part of it is its clip (in
    // window pixels), drawn back where it came from. Putting the whole target over the view
    // would scale it and shift it by the view's place in the window.
    Image* image = target->GetImage();
    const float scale = m_manager->GetDpiScale().GetScale();
    const RectF clip = painter.GetCurrentClip();
    const PointF origin = painter.GetCurrentOffset();
    // At scale 2, a clip from 100 to 500 covers target pixels 200 to 1000. If the image is 900
    // wide the right edge becomes 900, and with an origin of 100 the destination runs from 0 to
    // 350.
    const RectF source{std::max(0.0f, clip.left * scale),
                       std::min(static_cast<float>(image->GetWidth()), clip.right * scale),
                       std::max(0.0f, clip.top * scale),
                       std::min(static_cast<float>(image->GetHeight()), clip.bottom * scale)};
    if (!(source.left < source.right) || !(source.top < source.bottom))
        return;
    const RectF destination{source.left / scale - origin.x, source.right / scale - origin.x,
                            source.top / scale - origin.y, source.bottom / scale - origin.y};
    painter.DrawImageClipped(image, m_manager->GetBlitter(ColorMatrix::UniformScale(opacity)), destination, source,
                             0);
}

void CompositingTargets::Trace()
{
    GC::AddRoot(m_manager);
    for (RenderTexture* target : m_compositingTargets)
        GC::AddRoot(target);
    GC::AddRoot(m_captureTarget);
    GC::AddRoot(m_ceilingFadeTarget);
}

} // namespace Corvanth
