/*
 * Opens an SDL window with an OpenGL context set up for 2D drawing, keeps its clip rectangles and
 * presents its frames. Instance makes the singleton; Initialize opens the window through Open and
 * then registers it with SdlDriver, whose last shutdown closes it. A frame ends in Update, which
 * flushes the queued quads, swaps, measures the frame and sleeps. Close gives up the window but
 * keeps the object, and m_renderTarget being set is what marks the window as open.
 */
#include "VideoWindow.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/BufferImage.h"
#include "FrameWait.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/PixelFormat.h"
#include "platform/image/SdlBuffer.h"

#include <SDL.h>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace Corvanth
{

namespace
{

VideoWindow* s_instance = nullptr;
// Read only while a window object is constructed, so a later change does not reach an existing
// one.
const FrameClock* s_nextClock = nullptr;

constexpr const char* kDefaultTitle = "Corvanth Studios";
constexpr const char* kClientTitle = "Velmor";

class SdlFrameClock final : public FrameClock
{
public:
    std::uint64_t NowTicks() const override { return SDL_GetTicks64(); }
    void Sleep(std::uint32_t milliseconds) const override { SDL_Delay(milliseconds); }
};

const FrameClock& NextClock()
{
    return s_nextClock ? *s_nextClock : FrameClock::Sdl();
}

// An empty result keeps zero width or height at the larger left or top edge.
RectI Intersect(const RectI& a, const RectI& b)
{
    RectI result;
    result.left = std::max(a.left, b.left);
    result.top = std::max(a.top, b.top);
    // For example, 0 to 100 against 150 to 200 gives left 150 and right max(150, 100) = 150: width
    // zero, never negative.
    result.right = std::max(result.left, std::min(a.right, b.right));
    result.bottom = std::max(result.top, std::min(a.bottom, b.bottom));
    return result;
}

std::string SdlError()
{
    const char* text = SDL_GetError();
    return text ? text : "";
}

// A failed query reads as 0, which the format check in Open then refuses.
int GLAttribute(SDL_GLattr attribute)
{
    int value = 0;
    SDL_GL_GetAttribute(attribute, &value);
    return value;
}

} // namespace

const FrameClock& FrameClock::Sdl()
{
    static const SdlFrameClock clock;
    return clock;
}

// Relies on the declaration order of the members: the clock is needed to build the timer, and the
// timer to give the first present tick.
VideoWindow::VideoWindow()
    : m_clock(&NextClock()), m_timer(GC::New<Timer>(*m_clock)), m_lastPresentTick(m_timer->GetTicks())
{
}

VideoWindow::~VideoWindow()
{
    Close();
    // Withdraws the registration only if it is still this object's, so that the driver's shutdown
    // does not call a destroyed window.
    if (SdlDriver::GetWindow() == this)
        SdlDriver::SetWindow(nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

VideoWindow* VideoWindow::Instance()
{
    if (!s_instance)
    {
        if (!SdlDriver::IsInitialized())
            throw InvalidOperationException(
                "VideoWindow cannot be created because SDLDriver has not been initialized.");
        s_instance = GC::New<VideoWindow>();
    }
    return s_instance;
}

bool VideoWindow::Exists()
{
    return s_instance != nullptr;
}

void VideoWindow::SetFrameClockForTesting(const FrameClock* clock)
{
    s_nextClock = clock;
}

void VideoWindow::Initialize(SdlBuffer* icon, WindowMode mode, std::int32_t width, std::int32_t height,
                             int colorDepth, bool vsync, const char* title, bool srgb)
{
    m_frameDelay = 0.0f;
    if (m_renderTarget)
        throw InvalidOperationException("Video window already created.");
    Open(icon, mode, width, height, colorDepth, vsync, title ? title : kDefaultTitle, srgb);
    // Reached only when Open did not throw, so a failed attempt registers nothing.
    SdlDriver::SetWindow(this);
}

void VideoWindow::Initialize(std::int32_t width, std::int32_t height, int colorDepth)
{
    Initialize(nullptr, WindowMode::Windowed, width, height, colorDepth, true, nullptr, false);
}

VideoWindow* VideoWindow::Initialize(SdlBuffer* icon, WindowMode mode, std::int32_t width,
                                     std::int32_t height, int colorDepth, bool vsync, bool srgb)
{
    VideoWindow* window = Instance();
    window->Initialize(icon, mode, width, height, colorDepth, vsync, kClientTitle, srgb);
    return window;
}

void VideoWindow::Open(SdlBuffer* icon, WindowMode mode, std::int32_t width, std::int32_t height,
                       int colorDepth, bool vsync, const char* title, bool srgb)
{
    // Must come before SDL_CreateWindow, because SDL chooses the window's pixel format from these
    // attributes when it creates the window.
    SdlDriver::SetGLColorDepth(colorDepth);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (mode == WindowMode::FullscreenDesktop)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    else if (mode == WindowMode::Fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    const int position = mode == WindowMode::Windowed ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
    SDL_Window* window = SDL_CreateWindow(title, position, position, width, height, flags);
    if (!window)
        throw RuntimeException("Could not set create video window: " + SdlError());

    if (icon)
    {
        if (!icon->GetSurface())
        {
            // The window exists by now; a refused icon must not leave it open.
            SDL_DestroyWindow(window);
            throw InvalidOperationException("The SdlBuffer has already been disposed of.");
        }
        SDL_SetWindowIcon(window, icon->GetSurface());
    }

    SDL_GLContext glContext = SDL_GL_CreateContext(window);
    if (!glContext)
    {
        // Copied before the window is destroyed, since that call may replace SDL's error text.
        std::string error = SdlError();
        SDL_DestroyWindow(window);
        throw RuntimeException("Could not set create OpenGL context: " + error);
    }

    // From here on both the window and the context exist, and the handler below is the one place
    // that releases them on failure.
    try
    {
        // With high-DPI drawing allowed, the drawable can be larger than the size asked for:
        // 800x600 at a scale of 2 gives 1600x1200. The render target, bounds, clip and viewport
        // all use these pixels, not the requested size.
        int drawableWidth = 0;
        int drawableHeight = 0;
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);

        // Interval -1 asks for adaptive vsync, which swaps a late frame at once; where it is not
        // supported the call returns -1 and ordinary vsync is used.
        if (!vsync)
            SDL_GL_SetSwapInterval(0);
        else if (SDL_GL_SetSwapInterval(-1) == -1)
            SDL_GL_SetSwapInterval(1);

        GLContext& context = GLContext::GetOrCreate();
        if (!context.SupportsSrgb())
            srgb = false;
        context.SetSrgb(srgb);

        // The attributes set before were only requests, so the sizes actually granted are read
        // back from the current context.
        const int red = GLAttribute(SDL_GL_RED_SIZE);
        const int green = GLAttribute(SDL_GL_GREEN_SIZE);
        const int blue = GLAttribute(SDL_GL_BLUE_SIZE);
        const int alpha = GLAttribute(SDL_GL_ALPHA_SIZE);
        const bool full = red == 8 && green == 8 && blue == 8 && alpha == 8;
        const bool reduced = red == 5 && green == 5 && blue == 5 && alpha == 1;
        if (!full && !reduced)
            throw RuntimeException("Unsupported video mode: " + std::to_string(red) + " " +
                                   std::to_string(green) + " " + std::to_string(blue) + " " +
                                   std::to_string(alpha) + ": " + SdlError());
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");

        RefPtr<GLWindowBuffer> renderTarget = MakeRef<GLWindowBuffer>(
            static_cast<std::uint32_t>(drawableWidth), static_cast<std::uint32_t>(drawableHeight), format);
        RefPtr<BufferImage> windowImage = FormattedImage::Create(renderTarget, format);

        BlitManager::Create(renderTarget, format);

        // The members are filled only after the render target, image and blit manager were
        // created. The steps that follow can still throw, which is why the handler clears them
        // again.
        m_window = window;
        m_glContext = glContext;
        m_renderTarget = renderTarget;
        m_windowImage = windowImage;
        m_bounds = RectI{0, drawableWidth, 0, drawableHeight};
        m_clip = m_bounds;
        m_requestedClip = m_bounds;
        m_width = drawableWidth;
        m_height = drawableHeight;
        m_presented = true;

        SDL_ShowCursor(SDL_DISABLE);
        SetInitialGLState();
        // SDL cannot reach a host window by its handle; raising our own window is what is left.
        if (SdlDriver::GetForeignWindow() != 0)
            SDL_RaiseWindow(window);
        context.PushViewport(m_bounds, m_width, m_height);
    }
    catch (...)
    {
        // Back to the closed state: with m_renderTarget empty, Initialize accepts another attempt.
        m_window = nullptr;
        m_glContext = nullptr;
        m_renderTarget.Reset();
        m_windowImage.Reset();
        SDL_GL_DeleteContext(glContext);
        SDL_DestroyWindow(window);
        throw;
    }
}

void VideoWindow::SetInitialGLState()
{
    // Queued quads must be drawn under the state they were queued for, so they go out before it
    // changes.
    GLContext::Require().FlushQuads();
    gl::AlphaFunc(GL_NOTEQUAL, 0.0f);
    gl::Disable(GL_ALPHA_TEST);
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // Premultiplied alpha.
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With these factors half-transparent red, stored as (0.5, 0, 0, 0.5), over white gives (1,
    // 0.5, 0.5).
    gl::Enable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_TEXTURE_2D);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Pixel rows in memory start at multiples of 4 bytes: a row of three 3-byte pixels takes 12
    // bytes, not 9.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::PixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    gl::PixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    GLContext::Require().SetDepthState(false, false, false);
}

RefPtr<GLWindowBuffer> VideoWindow::GetRenderTarget() const
{
    return m_renderTarget;
}

RefPtr<BufferImage> VideoWindow::GetSurface() const
{
    return m_windowImage;
}

RefPtr<PixelFormat> VideoWindow::GetPixelFormat() const
{
    return m_windowImage ? m_windowImage->GetFormat() : RefPtr<PixelFormat>();
}

void VideoWindow::SetFrameDelay(float delay)
{
    if (delay < 0.0f)
        throw std::invalid_argument("delay: Cannot be less than zero.");
    m_frameDelay = delay;
}

void VideoWindow::SetClipRectangle(const RectI& rect)
{
    // The rectangle is kept as given for GetRequestedClipRectangle, while the trimmed one limits
    // SetScissor. An active scissor does not change until SetScissor is called again.
    m_requestedClip = rect;
    m_clip = Intersect(rect, m_bounds);
}

void VideoWindow::SetScissor(const RectI& rect)
{
    GLContext::Require().FlushQuads();
    const RectI box = Intersect(m_clip, rect);
    gl::Enable(GL_SCISSOR_TEST);
    // OpenGL counts y from the bottom edge. In a window 600 high, a box from top 100 to bottom 250
    // starts at y = 600 - 250 = 350 and is 150 high.
    gl::Scissor(box.left, m_bounds.bottom - box.bottom, std::max(box.right - box.left, 0),
                std::max(box.bottom - box.top, 0));
}

void VideoWindow::ResetScissor()
{
    GLContext::Require().FlushQuads();
    gl::Disable(GL_SCISSOR_TEST);
}

void VideoWindow::Update()
{
    // Without a window there is nothing to show: it waits like a hidden one.
    const Uint32 flags = m_window ? SDL_GetWindowFlags(m_window) : static_cast<Uint32>(SDL_WINDOW_HIDDEN);
    const bool hasFocus = (flags & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0;
    // The frame's last quads go to the driver before it is shown (a hidden window's frame is
    // read back or drawn over, and flushes then).
    GLContext::FlushCurrentQuads();
    // A missing window carries the hidden flag from above, so the swap is never reached with a
    // null window.
    if ((flags & SDL_WINDOW_HIDDEN) == 0)
    {
        SDL_GL_SwapWindow(m_window);
        m_presented = true;
        m_visible = true;
    }
    else
        m_visible = false;

    // Measured after the swap, so time spent waiting there for vsync belongs to this frame.
    m_timer->Update();
    const std::uint64_t tick = m_timer->GetTicks();
    const FrameWait wait = ComputeFrameWait(m_lastPresentTick, tick, m_frameDelay, m_visible, hasFocus);
    if (BlitManager* manager = BlitManager::Current())
        manager->AdvancePulse(static_cast<float>(wait.elapsedSeconds));
    if (wait.sleepMilliseconds > 0)
        m_clock->Sleep(wait.sleepMilliseconds);
    // The sleep counts towards the next frame.
    m_lastPresentTick = tick;
}

void VideoWindow::Close()
{
    // The context goes before the window it was created for. The pointers are nulled afterwards,
    // so a second call, such as the destructor's after the driver's shutdown, deletes nothing
    // twice.
    if (m_glContext)
        SDL_GL_DeleteContext(m_glContext);
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_glContext = nullptr;
    m_window = nullptr;
    m_renderTarget.Reset();
    m_windowImage.Reset();
}

void VideoWindow::Trace()
{
    // The timer is held by a plain pointer, so the collector learns of it only here. The current
    // context and blit manager are not members, but this window's drawing and presenting go
    // through them.
    GC::AddRoot(m_timer);
    GC::AddRoot(GLContext::Current());
    GC::AddRoot(BlitManager::Current());
    GCObject::Trace();
}

} // namespace Corvanth
