#pragma once
// A controller that listens to its view's input while it is attached: key down and up, mouse
// down and up, and the view's notification. The handlers do nothing here. Collectable; main
// thread.

#include "GameControlController.h"

namespace Corvanth
{

class EventArgs;
class KeyEventArgs;
class KeyPressEventArgs;
class MouseButtonEventArgs;

class GameControlInputController : public GameControlController
{
public:
    GameControlInputController() = default;

    // Subscribes the five handlers to the view's events ("eventHandler: Already registered."
    // when they are there already).
    void Attach() override;
    // Removes them again.
    void Detach() override;

    virtual void OnKeyDown(KeyPressEventArgs& args);
    virtual void OnKeyUp(KeyEventArgs& args);
    virtual void OnMouseDown(MouseButtonEventArgs& args);
    virtual void OnViewNotification(EventArgs& args);
    virtual void OnMouseUp(MouseButtonEventArgs& args);

    std::string_view GetTypeName() const override { return "Corvanth.GameControlInputController"; }
    std::size_t GetSize() const override { return sizeof(GameControlInputController); }

protected:
    ~GameControlInputController() override = default;
};

} // namespace Corvanth
