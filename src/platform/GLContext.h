#pragma once
// The process-wide view of the OpenGL context that the video window creates: its capabilities
// and state stacks. Main thread only. There is at most one instance.

namespace Corvanth
{

class GLContext
{
public:
    // The instance, or null while none exists; never creates and never throws.
    static GLContext* Current();

    // Whether the window's frame buffer is written as sRGB; false while no context exists.
    static bool IsUsingSrgb();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

private:
    GLContext() = default;

    bool m_usingSrgb = false;
};

} // namespace Corvanth
