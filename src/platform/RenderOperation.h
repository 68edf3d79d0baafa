#pragma once
// The base of the draw operations that the blit manager builds for a draw style: draw an image
// through a quad, fill a quad, hit-test. Collectable; main thread only.

#include "core/GCObject.h"

namespace Corvanth
{

class BlitManager;

class RenderOperation : public virtual GCObject
{
public:
    BlitManager* GetManager() const { return m_manager; }
    // Set by the manager right after construction.
    void SetManager(BlitManager* manager) { m_manager = manager; }

    void Trace() override;

protected:
    RenderOperation() = default;
    ~RenderOperation() override = default;

private:
    BlitManager* m_manager = nullptr;
};

} // namespace Corvanth
