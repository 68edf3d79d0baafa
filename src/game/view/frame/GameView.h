#pragma once
// The face of a game view that the world, the game model and the windows see: where it looks,
// which space it shows and the sprites its active controller steers. The sprite manager's view
// list (the world's controller stack) holds game views; its last entry is the active view.
// Main thread.

#include "core/Vector3f.h"
#include "world/sprites/ObservableList.h"

#include <cstdint>

namespace Corvanth
{

class ControlledSpritesSource;
class SpriteSpace;

class GameView : public GameViewController
{
public:
    // The active controller as a sprites source, or null.
    virtual ControlledSpritesSource* GetActiveSpritesSource() const = 0;
    virtual Vector3f GetViewPosition() const = 0;
    virtual std::int32_t GetViewLevel() const = 0;
    virtual SpriteSpace* GetSpace() const = 0;
    // A value the view's tile animations read back (the weather code).
    virtual void SetViewValue(std::uint16_t value) = 0;

    void RaiseControlledSpritesChanged(ControlledSpritesChangedEventArgs& args);
    void RaiseViewChanged(EventArgs& args);

protected:
    GameView() = default;
    ~GameView() override = default;
};

} // namespace Corvanth
