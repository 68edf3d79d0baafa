#pragma once
// The engine's input events as the input manager raises them. Key events carry SDL's key code,
// scan code and modifier mask unchanged; mouse buttons are SDL's button numbers minus one
// (0 left, 1 middle, 2 right, 3 and 4 the extra buttons). Values on the raising thread's stack.

#include "core/EventArgs.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"

#include <cstdint>

namespace Corvanth
{

class MouseEventArgs : public HandledEventArgs
{
public:
    MouseEventArgs(float x, float y) : m_x(x), m_y(y) {}

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }

private:
    float m_x;
    float m_y;
};

class MouseMotionEventArgs : public MouseEventArgs
{
public:
    MouseMotionEventArgs(float x, float y, std::uint32_t buttons, float relativeX, float relativeY)
        : MouseEventArgs(x, y), m_buttons(buttons), m_relativeX(relativeX), m_relativeY(relativeY)
    {
    }

    // Bit 0 left, 1 middle, 2 right, 3 and 4 the extra buttons.
    std::uint32_t GetButtons() const { return m_buttons; }
    bool IsLeftButtonDown() const { return (m_buttons & 0x1) != 0; }
    PointF GetRelative() const { return {m_relativeX, m_relativeY}; }
    // Each component rounded half away from zero.
    PointI GetRelativeRounded() const;

private:
    std::uint32_t m_buttons;
    float m_relativeX;
    float m_relativeY;
};

class MouseWheelEventArgs : public MouseEventArgs
{
public:
    // -1 for a turn away from the user, +1 towards.
    MouseWheelEventArgs(float x, float y, std::int32_t delta) : MouseEventArgs(x, y), m_delta(delta) {}

    std::int32_t GetDelta() const { return m_delta; }

private:
    std::int32_t m_delta;
};

class MouseButtonEventArgs : public MouseEventArgs
{
public:
    MouseButtonEventArgs(float x, float y, std::uint8_t button) : MouseEventArgs(x, y), m_button(button) {}

    std::uint8_t GetButton() const { return m_button; }

private:
    std::uint8_t m_button;
};

// Built by the GUI from a button event and its click count.
class MouseClickEventArgs : public MouseButtonEventArgs
{
public:
    MouseClickEventArgs(float x, float y, std::uint8_t button, std::int32_t clicks)
        : MouseButtonEventArgs(x, y, button), m_clicks(clicks)
    {
    }

    std::int32_t GetClicks() const { return m_clicks; }

private:
    std::int32_t m_clicks;
};

class KeyEventArgs : public HandledEventArgs
{
public:
    KeyEventArgs(std::int32_t key, std::int32_t scanCode, std::uint16_t modifiers)
        : m_key(key), m_scanCode(scanCode), m_modifiers(modifiers)
    {
    }

    std::int32_t GetKey() const { return m_key; }
    std::int32_t GetScanCode() const { return m_scanCode; }
    std::uint16_t GetModifiers() const { return m_modifiers; }

    bool IsLeftShiftDown() const { return (m_modifiers & 0x1) != 0; }
    bool IsRightShiftDown() const { return (m_modifiers & 0x2) != 0; }
    bool IsShiftDown() const { return IsLeftShiftDown() || IsRightShiftDown(); }
    bool IsLeftControlDown() const { return (m_modifiers & 0x40) != 0; }
    bool IsRightControlDown() const { return (m_modifiers & 0x80) != 0; }
    bool IsControlDown() const { return IsLeftControlDown() || IsRightControlDown(); }
    bool IsLeftAltDown() const { return (m_modifiers & 0x100) != 0; }
    bool IsRightAltDown() const { return (m_modifiers & 0x200) != 0; }
    bool IsAltDown() const { return IsLeftAltDown() || IsRightAltDown(); }
    bool IsNumLockOn() const { return (m_modifiers & 0x1000) != 0; }
    bool IsCapsLockOn() const { return (m_modifiers & 0x2000) != 0; }

private:
    std::int32_t m_key;
    std::int32_t m_scanCode;
    std::uint16_t m_modifiers;
};

// Built by the GUI from a key event. The flag is the key's repeat flag: a handler that consumes
// the key sets it together with the handled flag when the key is to repeat while it is held, and
// the GUI then gives the key's automatic repeats to that handler's element alone.
class KeyPressEventArgs : public KeyEventArgs
{
public:
    using KeyEventArgs::KeyEventArgs;

    bool GetFlag() const { return m_flag; }
    void SetFlag(bool value) { m_flag = value; }

private:
    bool m_flag = false;
};

class TextInputEventArgs : public HandledEventArgs
{
public:
    explicit TextInputEventArgs(char16_t character) : m_char(character) {}

    char16_t GetChar() const { return m_char; }
    bool IsAscii() const { return m_char < 128; }
    bool IsNonAscii() const { return m_char >= 128; }

private:
    char16_t m_char;
};

} // namespace Corvanth
