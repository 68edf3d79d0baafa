#pragma once
// What a controller that steers sprites offers its view: the sprites it controls and an event
// when they change. The view relays that event as its own ControlledSpritesChanged. Main thread.

#include "core/Event.h"
#include "core/GCObject.h"
#include "world/sprites/ObservableList.h"

#include <vector>

namespace Corvanth
{

class Sprite;

class ControlledSpritesSource : public virtual GCObject
{
public:
    virtual std::vector<Sprite*> GetControlledSprites() const = 0;

    Event<ControlledSpritesSource, ControlledSpritesChangedEventArgs>& ControlledSpritesChanged()
    {
        return m_controlledSpritesChanged;
    }

    void Trace() override;

protected:
    ControlledSpritesSource() = default;
    ~ControlledSpritesSource() override = default;

private:
    Event<ControlledSpritesSource, ControlledSpritesChangedEventArgs> m_controlledSpritesChanged;
};

} // namespace Corvanth
