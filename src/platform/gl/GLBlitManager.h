#pragma once
// The OpenGL blit manager: builds, for each style, the cheapest render operation that the
// context's driver can run, and a plain textured operation as its default. Main thread only.

#include "BlitManager.h"

namespace Corvanth
{

class GLBlitManager : public BlitManager
{
public:
    GLBlitManager() = default;

    std::string_view GetTypeName() const override { return "OpenGL blit manager"; }
    std::size_t GetSize() const override { return sizeof(GLBlitManager); }

    // Initialises the base, builds the default operation and becomes the instance.
    static GLBlitManager* Create(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format);

    // The first rule that fits: mask, modulate, outline, fixed-function tints and additive blends,
    // the matrix programs, and the plain textured operation without programs. Each result has its
    // manager set and is prepared once.
    RenderOperation* CreateOperation(const BlitStyle& style) override;

protected:
    ~GLBlitManager() override = default;

private:
    RenderOperation* Choose(const BlitStyle& style);
};

} // namespace Corvanth
