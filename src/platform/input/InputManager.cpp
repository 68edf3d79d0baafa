/*
 * PumpEvents takes events off SDL's queue, and HandleEvent turns each into an argument object on
 * the stack and raises the matching engine event, so handlers finish before the next SDL event is
 * read. A static pointer holds the current instance: Instance fills it, while Invalidate and the
 * destructor clear it. Motion and button events store the pointer position, which wheel events
 * then use. Methods that call CheckValid throw once the instance is invalidated, until Reset
 * clears the mark.
 */
#include "InputManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "platform/window/SdlDriver.h"

#include <SDL.h>
#include <cstring>
#include <stdexcept>

namespace Corvanth
{

namespace
{

InputManager* s_instance = nullptr;

PointI QueryMousePosition()
{
    PointI position;
    SDL_GetMouseState(&position.x, &position.y);
    return position;
}

// Picks the window events that matter to WindowChanged listeners; others, such as an exposed
// window, are dropped by HandleEvent without an error.
bool ChangesWindow(Uint8 windowEvent)
{
    switch (windowEvent)
    {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        return true;
    default:
        return false;
    }
}

} // namespace

InputManager::InputManager() : m_lastMousePosition(QueryMousePosition()) {}

InputManager::~InputManager()
{
    // An invalidated instance can be destroyed after a new one has taken its place, and must not
    // clear the pointer to its successor.
    if (s_instance == this)
        s_instance = nullptr;
}

InputManager* InputManager::Instance()
{
    if (!s_instance)
    {
        if (!SdlDriver::IsInitialized())
            throw InvalidOperationException(
                "InputManager cannot be created because SDLDriver has not been initialized.");
        s_instance = GC::New<InputManager>();
    }
    return s_instance;
}

bool InputManager::Exists()
{
    return s_instance != nullptr;
}

void InputManager::Invalidate()
{
    if (s_instance)
    {
        // Marked before the pointer is dropped, so code still holding the old instance gets an
        // exception from its checked methods.
        s_instance->m_invalid = true;
        s_instance = nullptr;
    }
}

void InputManager::Trace()
{
    // Each event member is passed to the collector; an event added to the class needs its line
    // here too.
    GC::TraceMember(m_keyDown);
    GC::TraceMember(m_keyUp);
    GC::TraceMember(m_textInput);
    GC::TraceMember(m_mouseDown);
    GC::TraceMember(m_mouseMove);
    GC::TraceMember(m_mouseWheel);
    GC::TraceMember(m_mouseUp);
    GC::TraceMember(m_windowChanged);
    GCObject::Trace();
}

bool InputManager::PumpEvents()
{
    SDL_PumpEvents();
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent))
    {
        switch (sdlEvent.type)
        {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_KEYMAPCHANGED:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            // The instance is looked up for each event, so if a handler invalidates this one, the
            // next event goes to a new instance, or throws when the SDL driver is no longer
            // initialised.
            Instance()->HandleEvent(&sdlEvent);
            break;
        default:
            break;
        }
    }
    return true;
}

void InputManager::HandleEvent(const SDL_Event* sdlEvent)
{
    if (!sdlEvent)
        ThrowNullPointerException("##variable");
    switch (sdlEvent->type)
    {
    case SDL_WINDOWEVENT:
        if (ChangesWindow(sdlEvent->window.event))
            RaiseWindowChanged();
        break;
    case SDL_KEYMAPCHANGED:
        RaiseWindowChanged();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Keysym& keysym = sdlEvent->key.keysym;
        KeyEventArgs args(keysym.sym, keysym.scancode, keysym.mod);
        // The state field, not the event type, decides between down and up.
        if (sdlEvent->key.state == SDL_PRESSED)
            m_keyDown.Raise(this, args);
        else
            m_keyUp.Raise(this, args);
        break;
    }
    case SDL_TEXTINPUT:
        HandleText(sdlEvent->text.text, sizeof(sdlEvent->text.text));
        break;
    case SDL_MOUSEMOTION:
    {
        const SDL_MouseMotionEvent& motion = sdlEvent->motion;
        // SDL also makes mouse events out of touches, marked with this id; they are dropped before
        // they can change the stored position.
        if (motion.which == SDL_TOUCH_MOUSEID)
            break;
        // Stored before the event is raised, so a handler calling GetLastMousePosition gets the
        // new position.
        m_lastMousePosition = {motion.x, motion.y};
        MouseMotionEventArgs args(static_cast<float>(motion.x), static_cast<float>(motion.y),
                                  motion.state & 0xFF, static_cast<float>(motion.xrel),
                                  static_cast<float>(motion.yrel));
        m_mouseMove.Raise(this, args);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const SDL_MouseButtonEvent& button = sdlEvent->button;
        if (button.which == SDL_TOUCH_MOUSEID)
            break;
        m_lastMousePosition = {button.x, button.y};
        // SDL counts buttons from 1, so left goes from 1 to 0 and right from 3 to 2.
        MouseButtonEventArgs args(static_cast<float>(button.x), static_cast<float>(button.y),
                                  static_cast<std::uint8_t>(button.button - 1));
        if (button.state == SDL_PRESSED)
            m_mouseDown.Raise(this, args);
        else
            m_mouseUp.Raise(this, args);
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        const SDL_MouseWheelEvent& wheel = sdlEvent->wheel;
        // A purely horizontal turn has y equal to 0 and raises nothing.
        if (wheel.which == SDL_TOUCH_MOUSEID || wheel.y == 0)
            break;
        CheckValid();
        // The event is placed at the last stored position. Only the direction of the turn
        // survives: y of 3 gives -1 and y of -2 gives 1.
        MouseWheelEventArgs args(static_cast<float>(m_lastMousePosition.x),
                                 static_cast<float>(m_lastMousePosition.y), wheel.y > 0 ? -1 : 1);
        m_mouseWheel.Raise(this, args);
        break;
    }
    default:
        throw std::invalid_argument("sdlEvent: Cannot handle this event type.");
    }
}

void InputManager::HandleText(const char* text, std::size_t capacity)
{
    // Lenient: a character outside the 16-bit range, or a malformed one, ends the text there.
    std::u16string units = DecodeUtf8(text, strnlen(text, capacity), true);
    // One event goes out per 16-bit unit, so a text of three letters raises three events in order.
    for (char16_t unit : units)
    {
        TextInputEventArgs args(unit);
        m_textInput.Raise(this, args);
    }
}

PointI InputManager::GetMousePosition() const
{
    CheckValid();
    // Asks SDL now, whereas GetLastMousePosition returns what the last motion or button event,
    // construction or Reset stored.
    return QueryMousePosition();
}

PointI InputManager::GetLastMousePosition() const
{
    CheckValid();
    return m_lastMousePosition;
}

void InputManager::Reset()
{
    m_invalid = false;
    // Only the flag is cleared and SDL is not told, so a later SetTextInputEnabled(true) calls
    // SDL_StartTextInput again.
    m_textInputEnabled = false;
    m_lastMousePosition = QueryMousePosition();
}

void InputManager::SetTextInputEnabled(bool on)
{
    CheckValid();
    if (on == m_textInputEnabled)
        return;
    m_textInputEnabled = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool InputManager::CaptureMouse(bool capture, std::string& error)
{
    // SDL returns 0 for success; the error text is written only on failure.
    if (SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE) == 0)
        return true;
    error = SDL_GetError();
    return false;
}

bool InputManager::IsTextInputEnabled() const
{
    CheckValid();
    return m_textInputEnabled;
}

void InputManager::RaiseWindowChanged()
{
    EventArgs args;
    m_windowChanged.Raise(this, args);
}

void InputManager::CheckValid() const
{
    if (m_invalid)
        throw InvalidOperationException("This instance of InputManager has been made invalid.");
}

} // namespace Corvanth
