/*
 * Tests how SDL events become input events, by queueing hand-built SDL events and comparing the
 * text lines a listener writes. The fixture starts SDL, subscribes one log to the manager's events
 * and empties the queue, so that only the test's own events are heard. Most tests go through
 * PumpEvents, which drains the queue; some call HandleEvent directly to see errors for a single
 * event. The last tests cover the text input flag and the manager's life across a driver shutdown.
 */
#include "platform/input/InputManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/support/SdlTestSupport.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Writes every event it hears as one line.
class InputLog : public virtual GCObject
{
public:
    void OnKeyDown(KeyEventArgs& args) { Key("KeyDown", args); }
    void OnKeyUp(KeyEventArgs& args) { Key("KeyUp", args); }
    // Writes the character as its numeric code, so the expected lines stay plain ASCII.
    void OnTextInput(TextInputEventArgs& args)
    {
        lines.push_back("TextInput " + std::to_string(args.GetChar()) + (args.IsAscii() ? " ascii" : "") +
                        (args.IsNonAscii() ? " non-ascii" : ""));
    }
    void OnMouseDown(MouseButtonEventArgs& args) { Button("MouseDown", args); }
    void OnMouseUp(MouseButtonEventArgs& args) { Button("MouseUp", args); }
    void OnMouseMove(MouseMotionEventArgs& args)
    {
        PointF relative = args.GetRelative();
        PointI rounded = args.GetRelativeRounded();
        lines.push_back("MouseMove " + Position(args) + " buttons " + std::to_string(args.GetButtons()) +
                        (args.IsLeftButtonDown() ? " left" : "") + " by " + Number(relative.x) + "," +
                        Number(relative.y) + " ~" + std::to_string(rounded.x) + "," +
                        std::to_string(rounded.y));
    }
    void OnMouseWheel(MouseWheelEventArgs& args)
    {
        lines.push_back("MouseWheel " + Position(args) + " delta " + std::to_string(args.GetDelta()));
    }
    void OnWindowChanged() { lines.push_back("WindowChanged"); }
    // Left out of SubscribeAll; the failure test subscribes it on a separate listener.
    void OnThrow() { throw RuntimeException("handler failed"); }

    void SubscribeAll(InputManager* input)
    {
        input->KeyDown().Subscribe<&InputLog::OnKeyDown>(this);
        input->KeyUp().Subscribe<&InputLog::OnKeyUp>(this);
        input->TextInput().Subscribe<&InputLog::OnTextInput>(this);
        input->MouseDown().Subscribe<&InputLog::OnMouseDown>(this);
        input->MouseUp().Subscribe<&InputLog::OnMouseUp>(this);
        input->MouseMove().Subscribe<&InputLog::OnMouseMove>(this);
        input->MouseWheel().Subscribe<&InputLog::OnMouseWheel>(this);
        input->WindowChanged().Subscribe<&InputLog::OnWindowChanged>(this);
    }

    std::vector<std::string> lines;

private:
    // std::to_string prints six decimals, so 10 arrives as "10.000000". Trimming zeros stops at
    // the point, which is then removed, giving "10"; 0.5 stays "0.5". Zeros before the point are
    // never reached, so 100 is kept whole.
    static std::string Number(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
    static std::string Position(const MouseEventArgs& args)
    {
        return Number(args.GetX()) + "," + Number(args.GetY());
    }
    // Modifiers are appended in a fixed order, shift, control, alt, caps, num, which the expected
    // lines depend on.
    void Key(const char* name, const KeyEventArgs& args)
    {
        std::string modifiers;
        if (args.IsShiftDown())
            modifiers += " shift";
        if (args.IsControlDown())
            modifiers += " control";
        if (args.IsAltDown())
            modifiers += " alt";
        if (args.IsCapsLockOn())
            modifiers += " caps";
        if (args.IsNumLockOn())
            modifiers += " num";
        lines.push_back(std::string(name) + " " + std::to_string(args.GetKey()) + " scan " +
                        std::to_string(args.GetScanCode()) + modifiers);
    }
    void Button(const char* name, const MouseButtonEventArgs& args)
    {
        lines.push_back(std::string(name) + " " + Position(args) + " button " +
                        std::to_string(args.GetButton()));
    }
};

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, SDL_Scancode scanCode, Uint16 modifiers)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scanCode;
    event.key.keysym.mod = modifiers;
    return event;
}

// The mouse argument becomes the device id; passing SDL_TOUCH_MOUSEID marks the event as one SDL
// made from a touch.
SDL_Event MotionEvent(Sint32 x, Sint32 y, Sint32 xrel, Sint32 yrel, Uint32 state, Uint32 mouse = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = mouse;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    event.motion.state = state;
    return event;
}

SDL_Event ButtonEvent(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 mouse = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.which = mouse;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event WheelEvent(Sint32 y, Uint32 mouse = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.which = mouse;
    // Horizontal movement is always present, so a y of 0 makes a purely sideways wheel event.
    event.wheel.x = 2;
    event.wheel.y = y;
    return event;
}

// The zeroed event supplies the terminating null, so the bytes must be shorter than SDL's fixed
// text array. The longest text here has 7 bytes.
SDL_Event TextEvent(const std::vector<unsigned char>& bytes)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::memcpy(event.text.text, bytes.data(), bytes.size());
    return event;
}

SDL_Event WindowEvent(Uint8 code)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = code;
    return event;
}

SDL_Event TypeOnly(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    return event;
}

class InputManagerTest : public Testing::SdlTest
{
protected:
    InputManagerTest() : SdlTest("x11") {}

    void SetUp() override
    {
        SdlTest::SetUp();
        Testing::StartSdlDriver();
        input = InputManager::Instance();
        log = GC::New<InputLog>();
        log->SubscribeAll(input);
        // Whatever the display server announced at start (keymap, displays) is not under test.
        SDL_PumpEvents();
        // Pumping first moves pending system events into the queue, where the flush can discard
        // them. Flushing alone would let them turn up during a test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Takes the events by value because SDL_PushEvent wants a non-const pointer; SDL copies each
    // one into its queue. Any result but 1 means the event was filtered or failed, and the helper
    // stops there.
    void Push(std::vector<SDL_Event> events)
    {
        for (SDL_Event& event : events)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    InputManager* input = nullptr;
    InputLog* log = nullptr;
};

TEST_F(InputManagerTest, QuitStopsThePumpAndLeavesLaterEventsQueued)
{
    Push({KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0), TypeOnly(SDL_QUIT),
          MotionEvent(5, 6, 1, 2, 0)});

    // False means that a quit was met. The key before it has been delivered, while the motion
    // behind it waits for the next call.
    EXPECT_FALSE(input->PumpEvents());
    EXPECT_EQ(log->lines, std::vector<std::string>{"KeyDown 27 scan 41"});

    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"KeyDown 27 scan 41", "MouseMove 5,6 buttons 0 by 1,2 ~1,2"}));
    // An empty queue is not a quit, so the pump answers true and raises nothing.
    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines.size(), 2u);
}

TEST_F(InputManagerTest, TextInputStopsAtTheFirstCharacterOutsideSixteenBits)
{
    // U+00E9, U+1F600, "a": the four-byte character and everything after it are dropped.
    Push({TextEvent({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0x61}), TextEvent({'h', 'i'})});
    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines, (std::vector<std::string>{"TextInput 233 non-ascii", "TextInput 104 ascii",
                                                    "TextInput 105 ascii"}));
}

TEST_F(InputManagerTest, OverlongTextIsRefused)
{
    // These two bytes encode 0x2F, which fits in one byte, so the form is invalid UTF-8. The text
    // is rejected before any character is raised.
    SDL_Event overlong = TextEvent({0xC0, 0xAF});
    EXPECT_THROW(input->HandleEvent(&overlong), UnicodeException);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(InputManagerTest, MouseEventsGiveButtonsPositionsAndWheelSteps)
{
    struct Case
    {
        const char* name;
        SDL_Event event;
        std::vector<std::string> lines;
        PointI lastPosition;
    };
    // Button numbers are SDL's minus one, so right, 3 in SDL, becomes 2. The motion mask keeps
    // left and right, 1 | 4 = 5, and drops 0x100. Wheel steps keep only the reversed sign: 3
    // becomes -1. Touch rows expect no line and an unchanged position.
    const Case cases[] = {
        {"right button down",
         ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20),
         {"MouseDown 10,20 button 2"},
         {10, 20}},
        {"left button up",
         ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8),
         {"MouseUp 7,8 button 0"},
         {7, 8}},
        {"second extra button",
         ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 1, 1),
         {"MouseDown 1,1 button 4"},
         {1, 1}},
        {"motion with the left button held",
         MotionEvent(30, 40, -3, 5, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | 0x100),
         {"MouseMove 30,40 buttons 5 left by -3,5 ~-3,5"},
         {30, 40}},
        {"wheel away from the user", WheelEvent(3), {"MouseWheel 100,200 delta -1"}, {100, 200}},
        {"wheel towards the user", WheelEvent(-1), {"MouseWheel 100,200 delta 1"}, {100, 200}},
        {"sideways wheel", WheelEvent(0), {}, {100, 200}},
        {"touch press",
         ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, SDL_TOUCH_MOUSEID),
         {},
         {100, 200}},
        {"touch motion", MotionEvent(3, 4, 1, 1, 0, SDL_TOUCH_MOUSEID), {}, {100, 200}},
        {"touch wheel", WheelEvent(1, SDL_TOUCH_MOUSEID), {}, {100, 200}},
    };
    for (const Case& c : cases)
    {
        // Wheel events carry no position in these tests, so the manager reports the last one it
        // knows. This motion sets it to 100,200 anew for each case, and its own line is then
        // cleared.
        SDL_Event start = MotionEvent(100, 200, 0, 0, 0);
        input->HandleEvent(&start);
        log->lines.clear();

        Push({c.event});
        EXPECT_TRUE(input->PumpEvents());
        EXPECT_EQ(log->lines, c.lines) << c.name;
        EXPECT_EQ(input->GetLastMousePosition(), c.lastPosition) << c.name;
    }
}

TEST_F(InputManagerTest, KeysCarrySdlCodesAndModifiers)
{
    // Left and right variants of a modifier are reported alike. F4 has no character, so SDL's key
    // code is the scan code with bit 30 set: 1073741824 + 61 = 1073741885.
    Push({KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT | KMOD_CAPS),
          KeyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL | KMOD_NUM),
          KeyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_RALT)});
    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"KeyDown 97 scan 4 shift caps", "KeyUp 97 scan 4 control num",
                                        "KeyDown 1073741885 scan 61 alt"}));
}

TEST_F(InputManagerTest, OnlyWindowChangesThatMoveOrRefocusRaiseWindowChanged)
{
    struct Case
    {
        Uint8 code;
        bool raises;
    };
    // SDL sends SIZE_CHANGED along with RESIZED when the user resizes a window, so raising on both
    // would report one resize twice.
    const Case cases[] = {
        {SDL_WINDOWEVENT_SHOWN, false},        {SDL_WINDOWEVENT_EXPOSED, false},
        {SDL_WINDOWEVENT_MOVED, true},         {SDL_WINDOWEVENT_RESIZED, true},
        {SDL_WINDOWEVENT_SIZE_CHANGED, false}, {SDL_WINDOWEVENT_MINIMIZED, true},
        {SDL_WINDOWEVENT_MAXIMIZED, true},     {SDL_WINDOWEVENT_RESTORED, true},
        {SDL_WINDOWEVENT_ENTER, false},        {SDL_WINDOWEVENT_LEAVE, false},
        {SDL_WINDOWEVENT_FOCUS_GAINED, true},  {SDL_WINDOWEVENT_FOCUS_LOST, true},
        {SDL_WINDOWEVENT_CLOSE, false},
    };
    for (const Case& c : cases)
    {
        log->lines.clear();
        Push({WindowEvent(c.code)});
        input->PumpEvents();
        EXPECT_EQ(log->lines.size(), c.raises ? 1u : 0u) << "window event " << int(c.code);
    }

    // A keyboard layout change is no window event, yet it is announced through the same event.
    log->lines.clear();
    Push({TypeOnly(SDL_KEYMAPCHANGED)});
    input->PumpEvents();
    EXPECT_EQ(log->lines, std::vector<std::string>{"WindowChanged"});
}

TEST_F(InputManagerTest, PumpDropsOtherEventsAndHandleEventRefusesThem)
{
    SDL_Event editing = TypeOnly(SDL_TEXTEDITING);
    SDL_Event user = TypeOnly(SDL_USEREVENT);
    // The key at the end proves that the pump goes on past events it drops.
    Push({editing, user, TypeOnly(SDL_CLIPBOARDUPDATE), KeyEvent(SDL_KEYUP, SDLK_b, SDL_SCANCODE_B, 0)});
    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines, std::vector<std::string>{"KeyUp 98 scan 5"});

    // Given directly, the same events are an error, because the caller chose to hand them over.
    for (const SDL_Event* event : {&editing, &user})
    {
        try
        {
            input->HandleEvent(event);
            ADD_FAILURE() << "handled event type " << event->type;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "sdlEvent: Cannot handle this event type.");
        }
    }
    EXPECT_THROW(input->HandleEvent(nullptr), NullPointerException);
}

TEST_F(InputManagerTest, HandlerFailureLeavesTheRestQueued)
{
    InputLog* failing = GC::New<InputLog>();
    // Subscribed after the log, which therefore still records the key before this handler throws.
    input->KeyDown().Subscribe<&InputLog::OnThrow>(failing);
    Push({KeyEvent(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C, 0), MotionEvent(1, 2, 0, 0, 0)});

    // The exception passes through the pump. The failing event has already left the queue, so it
    // is not delivered again, while the motion behind it stays.
    EXPECT_THROW(input->PumpEvents(), RuntimeException);
    input->KeyDown().Unsubscribe<&InputLog::OnThrow>(failing);
    EXPECT_TRUE(input->PumpEvents());
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"KeyDown 99 scan 6", "MouseMove 1,2 buttons 0 by 0,0 ~0,0"}));
}

TEST_F(InputManagerTest, TextInputReachesSdlOnlyWhenTheFlagChanges)
{
    // SDL's video start switches text input on; the manager's flag starts off regardless.
    ASSERT_TRUE(SDL_IsTextInputActive());
    EXPECT_FALSE(input->IsTextInputEnabled());
    // The flag is already off, so this call does not reach SDL and its text input stays active. To
    // switch it off from this state the flag has to go on and then off again, as below.
    input->SetTextInputEnabled(false);
    EXPECT_TRUE(SDL_IsTextInputActive());

    input->SetTextInputEnabled(true);
    EXPECT_TRUE(input->IsTextInputEnabled());
    input->SetTextInputEnabled(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    input->SetTextInputEnabled(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
}

// Code may keep a pointer to the manager across a driver shutdown. Such an instance must refuse
// calls that need its state with a clear message, until Reset makes it usable again.
TEST_F(InputManagerTest, ShutdownInvalidatesTheInstanceUntilReset)
{
    SdlDriver::Shutdown();
    EXPECT_FALSE(InputManager::Exists());
    const char* invalid = "This instance of InputManager has been made invalid.";
    // The wheel event belongs in this list because its translation needs the last mouse position.
    const std::function<void()> uses[] = {
        [&] { input->GetMousePosition(); },
        [&] { input->GetLastMousePosition(); },
        [&] { input->SetTextInputEnabled(true); },
        [&] { input->IsTextInputEnabled(); },
        [&] { input->CheckValid(); },
        [&]
        {
            SDL_Event wheel = WheelEvent(1);
            input->HandleEvent(&wheel);
        },
    };
    for (const auto& use : uses)
    {
        try
        {
            use();
            ADD_FAILURE() << "an invalidated instance answered";
        }
        catch (const InvalidOperationException& error)
        {
            EXPECT_STREQ(error.what(), invalid);
        }
    }
    // Translations that need no pointer state still run.
    SDL_Event key = KeyEvent(SDL_KEYDOWN, SDLK_d, SDL_SCANCODE_D, 0);
    input->HandleEvent(&key);
    // The log hears the key, so subscriptions on the old instance outlast the shutdown.
    EXPECT_EQ(log->lines, std::vector<std::string>{"KeyDown 100 scan 7"});

    Testing::StartSdlDriver();
    // A restarted driver comes with a new instance instead of reviving the old one, so pointers
    // held from before must be fetched again or reset.
    InputManager* fresh = InputManager::Instance();
    EXPECT_NE(fresh, input);
    input->Reset();
    EXPECT_NO_THROW(input->IsTextInputEnabled());
}

} // namespace
} // namespace Corvanth
