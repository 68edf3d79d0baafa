#pragma once
// A controller stacked on a game view: it decides where the view looks and what its input
// means. Only the last pushed controller is attached (its view set) and refreshed; the view
// alone moves controllers between attached and waiting. Collectable; main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class GameControlBase;

class GameControlController : public virtual GCObject
{
public:
    GameControlController() = default;

    // It became the active controller; its view is set.
    virtual void Attach();
    // It stops being active; its view is still set during the call.
    virtual void Detach();
    virtual void Refresh(float timeStep);

    // Null while the controller is not the active one.
    GameControlBase* GetView() const { return m_view; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.GameControlController"; }
    std::size_t GetSize() const override { return sizeof(GameControlController); }

protected:
    ~GameControlController() override = default;

private:
    friend class GameControlBase;

    GameControlBase* m_view = nullptr;
};

} // namespace Corvanth
