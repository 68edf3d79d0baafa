#pragma once
// The game window's hub for what it cannot handle itself: item drops on the game area and the
// digit keys, which the lower toolbar answers (drop quantity, quick-access slots). Also carries
// the game-speed factor of the local speed commands. Collectable; main thread.

#include "core/Event.h"
#include "core/GCObject.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "platform/input/InputEventArgs.h"

namespace Corvanth
{

class GameWindowEvents : public virtual GCObject
{
public:
    GameWindowEvents() = default;

    Event<GameWindowEvents, ItemDropEventArgs>& DropRequest() { return m_dropRequest; }
    Event<GameWindowEvents, KeyEventArgs>& NumberKeyDown() { return m_numberKeyDown; }
    Event<GameWindowEvents, KeyEventArgs>& NumberKeyUp() { return m_numberKeyUp; }

    virtual void RaiseDropRequest(ItemDropEventArgs& args);
    virtual void RaiseNumberKeyDown(KeyEventArgs& args);
    virtual void RaiseNumberKeyUp(KeyEventArgs& args);

    // Stored by "~fast", "~normal" and "~slow"; nothing reads it.
    float GetSpeedFactor() const { return m_speedFactor; }
    void SetSpeedFactor(float factor) { m_speedFactor = factor; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "GameWindowEvents"; }
    std::size_t GetSize() const override { return sizeof(GameWindowEvents); }

protected:
    ~GameWindowEvents() override = default;

private:
    Event<GameWindowEvents, ItemDropEventArgs> m_dropRequest;
    Event<GameWindowEvents, KeyEventArgs> m_numberKeyDown;
    Event<GameWindowEvents, KeyEventArgs> m_numberKeyUp;
    float m_speedFactor = 1.0f;
};

} // namespace Corvanth
