#pragma once

#include <string>
// Turns SDL's event queue into the engine's input events (keys, text, mouse buttons, motion and
// wheel, window changes), remembers the last pointer position and switches SDL text input on
// and off. One instance per process, which the driver's last shutdown invalidates. Main thread
// only; handlers run inside PumpEvents and HandleEvent.

#include "core/Event.h"
#include "core/GCObject.h"
#include "InputEventArgs.h"
#include "platform/math/PointI.h"

union SDL_Event;

namespace Corvanth
{

class InputManager : public virtual GCObject
{
public:
    // Creates the instance on first use; InvalidOperationException before the SDL driver is
    // initialised.
    static InputManager* Instance();
    static bool Exists();
    // Marks the instance invalid (its next checked use throws) and forgets it, so the next
    // Instance builds a new one. Used by the driver's last shutdown.
    static void Invalidate();

    // Drains SDL's queue into the instance's events; false as soon as SDL asks the program to
    // quit (events behind the request stay queued for the next pump).
    bool PumpEvents();
    // Translates one window, key, text, keymap or mouse event; the invalid-argument error for
    // any other type.
    void HandleEvent(const SDL_Event* sdlEvent);

    PointI GetMousePosition() const;
    PointI GetLastMousePosition() const;
    // Clears the invalid and text-input flags and stores the current pointer position.
    void Reset();
    // Only a change of the flag reaches SDL.
    void SetTextInputEnabled(bool on);
    // Keeps mouse events coming while the pointer is outside the window; false with SDL's error
    // text when the platform refuses.
    static bool CaptureMouse(bool capture, std::string& error);
    bool IsTextInputEnabled() const;
    void RaiseWindowChanged();
    // InvalidOperationException once the driver's shutdown has invalidated this instance; the
    // GUI's cursor tests it before it reads the pointer.
    void CheckValid() const;

    Event<InputManager, KeyEventArgs>& KeyDown() { return m_keyDown; }
    Event<InputManager, KeyEventArgs>& KeyUp() { return m_keyUp; }
    Event<InputManager, TextInputEventArgs>& TextInput() { return m_textInput; }
    Event<InputManager, MouseButtonEventArgs>& MouseDown() { return m_mouseDown; }
    Event<InputManager, MouseMotionEventArgs>& MouseMove() { return m_mouseMove; }
    Event<InputManager, MouseWheelEventArgs>& MouseWheel() { return m_mouseWheel; }
    Event<InputManager, MouseButtonEventArgs>& MouseUp() { return m_mouseUp; }
    Event<InputManager, EventArgs>& WindowChanged() { return m_windowChanged; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(InputManager); }

protected:
    ~InputManager() override;

private:
    friend class GC;

    InputManager();

    void HandleText(const char* text, std::size_t capacity);

    Event<InputManager, KeyEventArgs> m_keyDown;
    Event<InputManager, KeyEventArgs> m_keyUp;
    Event<InputManager, TextInputEventArgs> m_textInput;
    Event<InputManager, MouseButtonEventArgs> m_mouseDown;
    Event<InputManager, MouseMotionEventArgs> m_mouseMove;
    Event<InputManager, MouseWheelEventArgs> m_mouseWheel;
    Event<InputManager, MouseButtonEventArgs> m_mouseUp;
    Event<InputManager, EventArgs> m_windowChanged;
    PointI m_lastMousePosition;
    bool m_invalid = false;
    bool m_textInputEnabled = false;
};

} // namespace Corvanth
