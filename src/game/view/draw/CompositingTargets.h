#pragma once
// The view's off-screen render targets, where the driver has framebuffer objects and textures of
// any size: two compositing targets that drawables draw into before putting the result on the
// screen, and two targets of the window's size with a depth buffer, one for the freeze-frame
// capture (the old picture fading out over a second while the view shows something new) and one
// for the ceiling cross-fade. Collectable; main thread.

#include "core/GCObject.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Corvanth
{

class GuiManager;
class Painter;
class RenderTexture;

class CompositingTargets : public virtual GCObject
{
public:
    // capture states
    static constexpr std::uint8_t kNoCapture = 0;
    static constexpr std::uint8_t kCaptureRequested = 1;
    static constexpr std::uint8_t kCaptured = 2;

    // Reads the support from the OpenGL context (which must exist) and, when supported, makes
    // the window-size targets. A null manager throws NullPointerException.
    explicit CompositingTargets(GuiManager* manager);

    bool IsSupported() const { return m_supported; }

    // The first or the second compositing target, exactly width x height, without a depth
    // buffer; kept while the size stays. "Compositing is not supported." without support,
    // "Invalid dimensions." for a side that is not above 0; the targets stay as they were.
    RenderTexture* GetCompositingTarget(bool second, std::int32_t width, std::int32_t height);

    // Null without support.
    RenderTexture* GetCaptureTarget() const { return m_captureTarget; }
    RenderTexture* GetCeilingFadeTarget() const { return m_ceilingFadeTarget; }
    // Makes the window-size targets again when the window (the GUI manager's video window
    // rectangle) is no longer their size, so that a resized window is captured whole.
    void FollowWindowSize(const RectI& windowRectangle);

    void RequestCapture() { m_captureState = kCaptureRequested; }
    bool IsCaptured() const { return m_captureState == kCaptured; }
    void ClearCapture() { m_captureState = kNoCapture; }
    std::uint8_t GetCaptureState() const { return m_captureState; }
    // The captured frame's opacity.
    float GetCaptureFade() const { return m_captureFade; }
    // The fade falls by one per second, down to 0.
    void Refresh(float timeStep);

    // The view's picture: a requested capture first draws the scene into the capture target;
    // then the live scene is drawn unless the captured frame covers it, and the captured frame
    // over it while it has not faded. A static view never shows the captured frame.
    // drawScene draws the live scene into whatever is bound.
    void Draw(const std::function<void()>& drawScene, bool isStatic, Painter& painter);
    // Binds the window-size target under a flipped projection, clears it to opaque black and
    // draws into it, at the same window positions as on the screen; the previous binding and
    // projection come back, also when draw throws.
    void DrawInto(RenderTexture* target, const std::function<void()>& draw);
    // The part of a window-size target under the painter's clip, over that clip, faded
    // (premultiplied) to the opacity; nothing for a null target or an opacity not above 0.
    void DrawCapturedFrame(RenderTexture* target, float opacity, Painter& painter);

    std::string_view GetTypeName() const override { return "CompositingTargets"; }
    std::size_t GetSize() const override { return sizeof(CompositingTargets); }
    void Trace() override;

protected:
    ~CompositingTargets() override = default;

private:
    void MakeWindowTargets(const RectI& windowRectangle);
    void Capture(const std::function<void()>& drawScene);

    GuiManager* m_manager;
    bool m_supported = false;
    std::array<RenderTexture*, 2> m_compositingTargets{};
    RenderTexture* m_captureTarget = nullptr;
    RenderTexture* m_ceilingFadeTarget = nullptr;
    RectI m_windowRectangle{0, 0, 0, 0};
    std::uint8_t m_captureState = kNoCapture;
    float m_captureFade = 0.0f;
};

} // namespace Corvanth
