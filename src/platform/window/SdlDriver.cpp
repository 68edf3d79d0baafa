/*
 * Starts and stops SDL for the process by a count, and keeps what was learned about the first
 * display. The first Initialize starts SDL and reads the desktop and available modes through a
 * DisplayQuery, which a caller may replace; the last matching Shutdown closes the registered
 * window and quits SDL. A foreign window handle has to be set while the count is zero.
 */
#include "SdlDriver.h"

#include "core/Exceptions.h"
#include "platform/input/InputManager.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Corvanth
{

namespace
{

constexpr Uint32 kInitFlags = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE;

class SdlDisplayQuery final : public DisplayQuery
{
public:
    int GetDisplayCount() override { return SDL_GetNumVideoDisplays(); }
    int GetDesktopMode(DisplayMode& mode) override
    {
        // On failure mode is left untouched, so callers must check the result for 0.
        SDL_DisplayMode sdlMode{};
        int result = SDL_GetDesktopDisplayMode(0, &sdlMode);
        if (result == 0)
            mode = DisplayMode(sdlMode.w, sdlMode.h);
        return result;
    }
    int GetModeCount() override { return SDL_GetNumDisplayModes(0); }
    int GetMode(int index, DisplayMode& mode) override
    {
        SDL_DisplayMode sdlMode{};
        int result = SDL_GetDisplayMode(0, index, &sdlMode);
        if (result == 0)
            mode = DisplayMode(sdlMode.w, sdlMode.h);
        return result;
    }
};

struct DriverState
{
    int initCount = 0;
    DisplayMode desktopMode;
    std::set<DisplayMode> availableModes;
    std::uint32_t foreignWindow = 0;
    // Borrowed, not owned: Shutdown calls Close on it, so it must stay valid until replaced or
    // cleared through SetWindow.
    DriverWindow* window = nullptr;
    DisplayQuery* query = nullptr;
};

DriverState& State()
{
    static DriverState state;
    return state;
}

DisplayQuery& Query()
{
    DriverState& state = State();
    return state.query ? *state.query : DisplayQuery::Sdl();
}

void ReadDisplays()
{
    DriverState& state = State();
    DisplayQuery& query = Query();
    if (query.GetDisplayCount() < 1)
        throw RuntimeException("No displays!");
    DisplayMode desktop;
    if (query.GetDesktopMode(desktop) != 0)
        throw RuntimeException("Failed to get desktop display mode!");
    state.desktopMode = desktop;
    state.availableModes.clear();
    int count = query.GetModeCount();
    for (int index = 0; index < count; ++index)
    {
        DisplayMode mode;
        // A mode that cannot be read is skipped. The set also merges entries of one size, such as
        // the same resolution at two refresh rates.
        if (query.GetMode(index, mode) == 0)
            state.availableModes.insert(mode);
    }
    if (state.availableModes.empty())
        throw RuntimeException("No available display modes!");
}

} // namespace

DisplayQuery::~DisplayQuery() = default;

DisplayQuery& DisplayQuery::Sdl()
{
    static SdlDisplayQuery query;
    return query;
}

void SdlDriver::Initialize()
{
    DriverState& state = State();
    if (state.initCount == 0)
    {
        if (SDL_Init(kInitFlags) < 0)
            throw RuntimeException(std::string("SDL could not initialize (Corvanth.SdlDriver): ") +
                                   SDL_GetError());
        try
        {
            ReadDisplays();
        }
        catch (...)
        {
            // Left started, SDL would keep the display connection open behind a driver that
            // reports itself uninitialised.
            SDL_QuitSubSystem(kInitFlags);
            throw;
        }
    }
    // Reached only when startup succeeded or had already happened, so a first call that throws
    // leaves the count at 0 and can be tried again.
    ++state.initCount;
}

void SdlDriver::Shutdown()
{
    DriverState& state = State();
    // A surplus call is ignored, so the count cannot go negative.
    if (state.initCount <= 0)
        return;
    if (--state.initCount > 0)
        return;
    // The window closes while SDL is still running; IsInitialized already answers false by then.
    if (state.window)
        state.window->Close();
    InputManager::Invalidate();
    SDL_Quit();
}

bool SdlDriver::IsInitialized()
{
    return State().initCount > 0;
}

DisplayMode SdlDriver::GetDesktopMode()
{
    // Before any reading this is the 0x0 mode; the last reading outlives Shutdown.
    return State().desktopMode;
}

const std::set<DisplayMode>& SdlDriver::GetAvailableModes()
{
    return State().availableModes;
}

void SdlDriver::SetForeignWindow(std::uint32_t handle)
{
    DriverState& state = State();
    if (state.initCount >= 1)
        throw InvalidOperationException("Can't set the foreign window handle after initialization.");
    // SDL reads the handle from the environment when its video starts.
    if (handle == 0)
        unsetenv("SDL_WINDOWID");
    else
        setenv("SDL_WINDOWID", std::to_string(handle).c_str(), 1);
    state.foreignWindow = handle;
}

std::uint32_t SdlDriver::GetForeignWindow()
{
    return State().foreignWindow;
}

void SdlDriver::PrintError()
{
    const char* text = SDL_GetError();
    if (!text)
        ThrowNullPointerException("##variable");
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

void SdlDriver::SetWindow(DriverWindow* window)
{
    State().window = window;
}

DriverWindow* SdlDriver::GetWindow()
{
    return State().window;
}

void SdlDriver::SetDisplayQuery(DisplayQuery* query)
{
    // Null goes back to SDL's own query. Displays are read only when Initialize starts SDL, so a
    // replacement set later waits for the next start.
    State().query = query;
}

void SdlDriver::SetGLColorDepth(int colorDepth)
{
    // SDL uses these attributes when it creates a window or context, so this has to run before
    // that.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    int red = 8, green = 8, blue = 8, alpha = 8;
    // 16 bits split as 5 + 6 + 5 with no alpha; 32 keeps 8 for each of the four channels. Other
    // depths throw before the channel sizes are set.
    if (colorDepth == 16)
    {
        red = 5;
        green = 6;
        blue = 5;
        alpha = 0;
    }
    else if (colorDepth != 32)
        throw NotSupportedException("Only 16 and 32 bit modes are supported presently.");
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha);
}

} // namespace Corvanth
