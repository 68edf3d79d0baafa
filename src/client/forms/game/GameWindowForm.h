#pragma once
// The game window: the full-screen game view under every in-game window. It takes the keys,
// text and drops that no window above it handles: the global function keys are its own, the
// digit keys go to its hub first, everything else to the game view; an item icon dropped on the
// game area becomes a drop request at the view's centre. It refreshes the session's sprites once
// per frame, and hands the game view to the session's weather. Registered as "GameWindowHandler"; collectable; main thread.

#include "core/GCObject.h"
#include "gui/DragEventArgs.h"
#include "gui/ElementXmlContext.h"
#include "gui/TimerEventArgs.h"
#include "platform/input/InputEventArgs.h"

namespace Corvanth
{

class Control;
class Element;
class GameControlBase;
class GameSession;
class GameWindowEvents;
class ViewWeather;

class GameWindowForm final : public virtual GCObject
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Game Window/Layout.xml";
    static constexpr const char* kObjectName = "GameWindowHandler";
    static constexpr const char* kGameControlName = "Game Control";

    struct Opened
    {
        GameWindowEvents* events;
        GameControlBase* gameControl;
    };

    // Registers the session's sprites as "Sprites", loads the layout under the container and
    // builds the controller. A null container or no game session throws the argument-null error.
    static Opened Open(Element* container);

    GameWindowForm(const ElementKeyMap& keys, GameSession* session, Control* container);

    GameWindowEvents* GetEvents() const { return m_events; }
    GameControlBase* GetGameControl() const { return m_gameControl; }
    // What the session's weather acts on: the game view, while it is on the desktop.
    ViewWeather* GetWeather() const { return m_weather; }

    void OnDragDrop(DragEventArgs& args);
    void OnKeyDown(KeyPressEventArgs& args);
    void OnTextInput(TextInputEventArgs& args);
    void OnKeyUp(KeyEventArgs& args);
    void OnFrame(TimerEventArgs& args);

    void Trace() override;
    std::string_view GetTypeName() const override { return "GameWindowForm"; }
    std::size_t GetSize() const override { return sizeof(GameWindowForm); }

protected:
    ~GameWindowForm() override = default;

private:
    // The function-key table; false for the keys it leaves to the game view.
    bool HandleFunctionKey(KeyPressEventArgs& args);

    GameSession* m_session;
    GameWindowEvents* m_events = nullptr;
    Control* m_container;
    GameControlBase* m_gameControl = nullptr;
    ViewWeather* m_weather = nullptr;
};

} // namespace Corvanth
