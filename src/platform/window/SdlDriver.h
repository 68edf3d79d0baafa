#pragma once
// The process's use of SDL for video: a reference-counted start and stop (several owners may
// hold the driver), the desktop mode and the available modes of display 0, and the foreign
// window handle that must be set before the start. Process-wide state; main thread only.

#include "DisplayMode.h"

#include <cstdint>
#include <set>

namespace Corvanth
{

// What the driver's start asks about display 0: SDL's answers, unless a test hands in its own
// to stand for displays the machine does not have. Each query returns SDL's result code.
class DisplayQuery
{
public:
    virtual ~DisplayQuery();

    virtual int GetDisplayCount() = 0;
    virtual int GetDesktopMode(DisplayMode& mode) = 0;
    virtual int GetModeCount() = 0;
    // The resolution only: modes that differ in refresh rate or pixel format look the same.
    virtual int GetMode(int index, DisplayMode& mode) = 0;

    static DisplayQuery& Sdl();
};

// The video window as the driver sees it: the last shutdown closes it. The window registers
// itself while it exists.
class DriverWindow
{
public:
    virtual void Close() = 0;

protected:
    ~DriverWindow() = default;
};

class SdlDriver
{
public:
    SdlDriver() = delete;

    // The first call starts SDL and reads display 0; every call that does not throw adds one
    // holder. A failure after SDL started stops it again, so nothing is left half started.
    static void Initialize();
    // Drops one holder; the last one closes the window, invalidates the input manager and quits
    // SDL. Without a holder nothing happens (an extra release must not unbalance later starts).
    static void Shutdown();
    static void Release() { Shutdown(); }
    static bool IsInitialized();

    // Valid while initialised.
    static DisplayMode GetDesktopMode();
    static const std::set<DisplayMode>& GetAvailableModes();

    // Only before the start: InvalidOperationException otherwise. Handle 0 removes the entry.
    static void SetForeignWindow(std::uint32_t handle);
    static std::uint32_t GetForeignWindow();

    // Writes SDL's last error text and a line break to the standard error stream.
    static void PrintError();

    // The window the last shutdown closes; null when there is none.
    static void SetWindow(DriverWindow* window);
    static DriverWindow* GetWindow();

    // Null restores SDL's own answers. The query must outlive its use.
    static void SetDisplayQuery(DisplayQuery* query);

    // The OpenGL frame-buffer sizes the next window asks for: double buffering, a 16-bit depth
    // buffer and 5/6/5/0 colour bits for 16 or 8/8/8/8 for 32; NotSupportedException for other
    // depths (the first two attributes are set by then).
    static void SetGLColorDepth(int colorDepth);
};

} // namespace Corvanth
