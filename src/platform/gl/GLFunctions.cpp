/*
 * Defines the entry-point pointers, null until a look-up fills them through SDL, and lets tests
 * name functions that the look-up must then report as missing.
 */
#include "GLFunctions.h"

#include <SDL.h>
#include <algorithm>
#include <mutex>

namespace Corvanth::gl
{

#define VELMOR_GL_DEFINE(Name) decltype(&::gl##Name) Name = nullptr;
VELMOR_GL_ALWAYS_ENTRY_POINTS(VELMOR_GL_DEFINE)
VELMOR_GL_FRAGMENT_PROGRAM_ENTRY_POINTS(VELMOR_GL_DEFINE)
VELMOR_GL_FRAMEBUFFER_ENTRY_POINTS(VELMOR_GL_DEFINE)
VELMOR_GL_ON_DEMAND_ENTRY_POINTS(VELMOR_GL_DEFINE)
#undef VELMOR_GL_DEFINE

namespace
{

// A function-local static is built on first use, whatever the order of other files'
// initialisation.
std::vector<std::string>& HiddenEntryPoints()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

bool LoadGLEntryPointAddress(void*& pointer, const char* name)
{
    const std::vector<std::string>& hidden = HiddenEntryPoints();
    if (std::find(hidden.begin(), hidden.end(), name) != hidden.end())
    {
        // Clears a pointer found earlier too, so hiding a name also works after it was loaded
        // once.
        pointer = nullptr;
        return false;
    }
    if (pointer == nullptr)
        pointer = SDL_GL_GetProcAddress(name);
    return pointer != nullptr;
}

void SetHiddenEntryPoints(std::vector<std::string> names)
{
    HiddenEntryPoints() = std::move(names);
}

void DrainErrors()
{
    // Bounded: a lost context may report an error on every call.
    for (int i = 0; i < 1024 && GetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace Corvanth::gl
