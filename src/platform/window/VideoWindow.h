#pragma once
// The client's one main window: an SDL window with its OpenGL context, the back buffer as render
// target and as image, the clip and scissor rectangles, and the per-frame present that swaps the
// buffers, advances the frame timer and the blit manager's pulse and sleeps out the frame-rate
// limit. A collectable singleton; main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/math/RectI.h"
#include "SdlDriver.h"
#include "Timer.h"

#include <cstdint>

struct SDL_Window;

namespace Corvanth
{

class BufferImage;
class GLWindowBuffer;
class PixelFormat;
class SdlBuffer;

// What the present step reads its ticks from and waits on: SDL's tick and SDL_Delay, unless a
// test hands in its own.
class FrameClock : public TickClock
{
public:
    virtual void Sleep(std::uint32_t milliseconds) const = 0;

    static const FrameClock& Sdl();
};

enum class WindowMode
{
    Windowed = 0,
    // Changes the display mode.
    Fullscreen = 1,
    FullscreenDesktop = 2,
};

struct WindowSize
{
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const WindowSize&) const = default;
};

class VideoWindow : public virtual GCObject, public DriverWindow
{
public:
    // The singleton, created when missing (it opens no window); InvalidOperationException before
    // the SDL driver is initialised.
    static VideoWindow* Instance();
    static bool Exists();

    // Opens the window with its OpenGL context, render target and blit manager. A null title
    // gives "Corvanth Studios"; srgb is only a wish, dropped when the driver cannot write sRGB.
    // A failure leaves the window closed, so it can be tried again.
    void Initialize(SdlBuffer* icon, WindowMode mode, std::int32_t width, std::int32_t height, int colorDepth,
                    bool vsync, const char* title, bool srgb);
    // Windowed, no icon, vsync, the default title, no sRGB.
    void Initialize(std::int32_t width, std::int32_t height, int colorDepth);
    // The client's form: titled "Velmor"; returns the singleton.
    static VideoWindow* Initialize(SdlBuffer* icon, WindowMode mode, std::int32_t width, std::int32_t height,
                                   int colorDepth, bool vsync, bool srgb);

    bool IsInitialized() const { return static_cast<bool>(m_renderTarget); }
    // Initialised and shown by the last Update.
    bool IsVisible() const { return IsInitialized() && m_presented && m_visible; }

    // Null before initialisation.
    RefPtr<GLWindowBuffer> GetRenderTarget() const;
    RefPtr<BufferImage> GetSurface() const;
    RefPtr<PixelFormat> GetPixelFormat() const;

    WindowSize GetWindowSize() const { return {m_width, m_height}; }
    RectI GetClipRectangle() const { return m_clip; }
    RectI GetRequestedClipRectangle() const { return m_requestedClip; }
    RectI GetBoundsRectangle() const { return m_bounds; }

    // The shortest time from one present to the next, in seconds; the invalid-argument error when
    // negative.
    void SetFrameDelay(float delay);
    float GetFrameDelay() const { return m_frameDelay; }
    Timer* GetTimer() const { return m_timer; }

    // The clip becomes the part of rect inside the window.
    void SetClipRectangle(const RectI& rect);
    // Scissors drawing to the part of rect inside the clip.
    void SetScissor(const RectI& rect);
    void ResetScissor();

    // Once per frame after drawing: swaps unless the window is hidden, advances the timer and the
    // pulse, then sleeps until the frame delay has passed since the previous present (at least
    // 0.1 s without input or mouse focus and 0.25 s while hidden). Never throws for window states.
    void Update();

    // Deletes the context and destroys the window; the singleton stays and may be initialised
    // again.
    void Close() override;

    // Test-only: the clock of windows created afterwards; null restores SDL's.
    static void SetFrameClockForTesting(const FrameClock* clock);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.VideoWindow"; }
    std::size_t GetSize() const override { return sizeof(VideoWindow); }

protected:
    // Closes the window.
    ~VideoWindow() override;

private:
    friend class GC;

    VideoWindow();

    void Open(SdlBuffer* icon, WindowMode mode, std::int32_t width, std::int32_t height, int colorDepth,
              bool vsync, const char* title, bool srgb);
    void SetInitialGLState();

    RectI m_clip;
    RectI m_requestedClip;
    RectI m_bounds;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    RefPtr<GLWindowBuffer> m_renderTarget;
    RefPtr<BufferImage> m_windowImage;
    float m_frameDelay = 0.0f;
    const FrameClock* m_clock;
    Timer* m_timer;
    std::uint64_t m_lastPresentTick;
    bool m_presented = false;
    bool m_visible = false;
    SDL_Window* m_window = nullptr;
    void* m_glContext = nullptr;
};

} // namespace Corvanth
