#pragma once
// A blit manager for tests of the classes that only need the base: the instance, the texture
// format and the pulse. It makes no operations. Created on the main thread like the real one.

#include "core/GC.h"
#include "platform/gl/BlitManager.h"

namespace Corvanth::Testing
{

class TestBlitManager : public BlitManager
{
public:
    // Initialises the base and becomes the instance.
    static TestBlitManager* Create(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format)
    {
        TestBlitManager* manager = GC::New<TestBlitManager>();
        manager->Initialize(windowBuffer, format);
        SetInstance(manager);
        return manager;
    }

    // Makes the manager (or none, for null) the instance; the one it replaced.
    static BlitManager* Use(BlitManager* manager)
    {
        BlitManager* previous = Current();
        SetInstance(manager);
        return previous;
    }

    RenderOperation* CreateOperation(const BlitStyle&) override { return nullptr; }

    int initializations = 0;

protected:
    void OnInitialize() override { ++initializations; }
};

} // namespace Corvanth::Testing
