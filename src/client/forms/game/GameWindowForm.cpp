/*
 * Builds the controller behind the game view and routes the container's input. Opening loads the
 * layout and constructs the form, which fetches the view, makes the event hub and then subscribes
 * to the container and the frame update. A key press passes through up to three stages: digits go
 * to the hub, then the function-key table is tried, and what is still unhandled goes to the game
 * view. Windows built elsewhere are reached through the slot table, so the form needs none of
 * their headers.
 */
#include "GameWindowForm.h"

#include "GameWindowEvents.h"
#include "GameWindowSlots.h"
#include "LowerGameToolbar.h"
#include "client/ClientConstants.h"
#include "client/ClientHooks.h"
#include "client/forms/FetchControl.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/menus/HelpForm.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "game/view/controls/SpriteSource.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/frame/GameControlBase.h"
#include "game/view/frame/ViewWeather.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/QuickAccessItem.h"
#include "net/session/SessionSpriteManager.h"
#include "net/session/GameSession.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>

namespace Corvanth
{

template <>
inline constexpr const char* kControlTypeName<GameControlBase> = "GameControl";

namespace
{

constexpr std::int32_t kKeyEscape = 27;
// The keys from here on have bit 0x40000000 set, so they cannot collide with the character codes
// that IsDigitKey compares.
constexpr std::int32_t kKeyF1 = 0x4000003A;
constexpr std::int32_t kKeyF2 = 0x4000003B;
constexpr std::int32_t kKeyF3 = 0x4000003C;
constexpr std::int32_t kKeyF4 = 0x4000003D;
constexpr std::int32_t kKeyF5 = 0x4000003E;
constexpr std::int32_t kKeyF6 = 0x4000003F;
constexpr std::int32_t kKeyF7 = 0x40000040;
constexpr std::int32_t kKeyF9 = 0x40000042;
constexpr std::int32_t kKeyF10 = 0x40000043;
constexpr std::int32_t kKeyF12 = 0x40000045;
constexpr std::int32_t kKeyPrintScreen = 0x40000046;
constexpr std::int32_t kKeySysRq = 0x4000009A;

bool IsDigitKey(std::int32_t key)
{
    return key >= '0' && key <= '9';
}

// The object of an item icon's drag, or null for any other drag.
Object* DraggedItem(DragObject* drag)
{
    auto* itemDrag = dynamic_cast<ItemDragObject*>(drag);
    if (itemDrag == nullptr)
        return nullptr;
    auto* source = dynamic_cast<SpriteSource*>(itemDrag->GetPayload());
    // A cast of null gives null, so a missing payload, a payload that is no sprite source and a
    // sprite that is no Object all end as "no item".
    return source != nullptr ? dynamic_cast<Object*>(source->GetSprite()) : nullptr;
}

// Calling an empty std::function throws, so an unfilled slot is skipped. The key handlers return
// true either way, which keeps the key from the game view.
template <typename Slot, typename... Args>
void RunSlot(const Slot& slot, Args&&... args)
{
    if (slot)
        slot(std::forward<Args>(args)...);
}

} // namespace

GameWindowForm::Opened GameWindowForm::Open(Element* container)
{
    if (container == nullptr)
        ThrowNullPointerException("##variable");
    GuiManager* manager = container->GetManager();
    GameSession* session = GetCurrentGameSession(manager);
    // A game view read from the layout binds itself to the registered sprites.
    (*manager)[kSpritesObjectName] = dynamic_cast<SpriteManager*>(session->GetSpriteManager());
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, container);
    // A container that is an Element but not a Control turns into null in this cast, and the
    // constructor then throws.
    auto* form = GC::New<GameWindowForm>(keys, session, dynamic_cast<Control*>(container));
    return {form->GetEvents(), form->GetGameControl()};
}

GameWindowForm::GameWindowForm(const ElementKeyMap& keys, GameSession* session, Control* container)
    : m_session(session), m_container(container)
{
    if (container == nullptr)
        ThrowNullPointerException("##variable");
    m_gameControl = FetchControl<GameControlBase>(keys, kLayoutPath, kGameControlName);
    // The view never takes the keyboard focus: it gets its keys through this window.
    m_gameControl->SetFlag(Element::AcceptsFocus, false);
    // Until the weather sets the sky brightness, the world is shown in full light.
    if (auto* view = dynamic_cast<GameControl2D*>(m_gameControl))
    {
        // Another kind of game control gets neither ambient light nor weather, and GetWeather()
        // then stays null.
        view->SetAmbientLight(1.0f);
        // From now on the session's music, ambient sounds, light, weather and screen shake
        // reach this view.
        m_weather = GC::New<ViewWeather>(view, session);
    }
    m_events = GC::New<GameWindowEvents>();
    // The hub and the view are set before the first subscription, because the handlers use
    // m_events without a null check.
    m_container->DragDrop().Subscribe<&GameWindowForm::OnDragDrop>(this);
    m_container->KeyDown().Subscribe<&GameWindowForm::OnKeyDown>(this);
    m_container->TextInput().Subscribe<&GameWindowForm::OnTextInput>(this);
    m_container->KeyUp().Subscribe<&GameWindowForm::OnKeyUp>(this);
    GuiManager* manager = m_gameControl->GetManager();
    manager->Update.Subscribe<&GameWindowForm::OnFrame>(this);
    (*manager)[kObjectName] = this;
}

void GameWindowForm::OnDragDrop(DragEventArgs& args)
{
    Object* item = DraggedItem(args.GetDragObject());
    if (item == nullptr)
        return;
    // Marked before the view is checked, so an item dropped while there is no view or space is
    // used up here without a drop request.
    args.MarkHandled();
    if (m_gameControl == nullptr || m_gameControl->GetSpace() == nullptr)
        return;
    const Vector3f centre = m_gameControl->GetViewPosition();
    // std::round takes halves away from zero: a centre of 10.5 gives cell 11, -10.5 gives -11 and
    // 12.4 gives 12.
    const ItemCell cell{static_cast<std::int32_t>(std::round(centre.x)), static_cast<std::int32_t>(std::round(centre.y)),
                        static_cast<std::int32_t>(std::round(centre.z))};
    // The arguments live on the stack and end with this call, so a subscriber must not keep a
    // reference to them.
    ItemDropEventArgs drop(item, m_gameControl->GetSpace(), cell);
    m_events->RaiseDropRequest(drop);
}

void GameWindowForm::OnKeyDown(KeyPressEventArgs& args)
{
    if (IsDigitKey(args.GetKey()))
    {
        m_events->RaiseNumberKeyDown(args);
        if (args.IsHandled())
            return;
    }
    // A digit the hub left unhandled is not in the table either, so it goes on to the view. A key
    // the table takes never gets there.
    if (HandleFunctionKey(args))
        args.MarkHandled();
    if (!args.IsHandled())
        m_gameControl->OnKeyDown(args);
}

bool GameWindowForm::HandleFunctionKey(KeyPressEventArgs& args)
{
    GuiManager* manager = m_gameControl->GetManager();
    GameWindowSlots& slots = GameWindowSlots::Process();
    switch (args.GetKey())
    {
    case kKeyEscape:
    {
        // Escape goes to the chat line first. The main menu opens only when there is no toolbar or
        // ClearChatLine returns false.
        LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
        if (toolbar == nullptr || !toolbar->ClearChatLine())
            RunSlot(slots.openMainMenu, manager);
        return true;
    }
    case kKeyF1:
        HelpForm::Open(m_container);
        return true;
    case kKeyF2:
    case kKeyPrintScreen:
    case kKeySysRq:
        // Each press replaces the countdown, so several in one frame save one picture.
        (*manager)[kScreenshotObjectName] = GC::New<IntTagValue>(1);
        return true;
    case kKeyF3:
        m_session->RequestGuildList();
        return true;
    case kKeyF4:
        if (!args.IsShiftDown())
        {
            m_session->OpenMailbox();
            return true;
        }
        // Shift+F4 continues into the F5 case on purpose and opens the market list; plain F4 has
        // already returned.
        [[fallthrough]];
    case kKeyF5:
        RunSlot(slots.openMarketList, manager);
        return true;
    case kKeyF6:
        RunSlot(slots.openPartyOrJoin, m_container, m_session);
        return true;
    case kKeyF7:
        m_session->RequestWhoList();
        return true;
    case kKeyF9:
        (*manager)[kReloginObjectName] = GC::New<BoolTagValue>(true);
        // The relogin flag is registered first, so that it is already there when the quit is acted
        // on.
        manager->RequestQuit();
        return true;
    case kKeyF10:
        RunSlot(slots.openLogoff, m_container);
        return true;
    case kKeyF12:
        // Without the GM tag F12 does nothing but still counts as handled. With it, Shift sends
        // the chat command; otherwise the toggle slot is used when filled, and the client hook
        // when not.
        if (m_session->HasTag("GM"))
        {
            if (args.IsShiftDown())
                m_session->SendChat(u"GM MEXEC MENU");
            else if (slots.toggleGmMenu)
                slots.toggleGmMenu(manager);
            else
                RunSlot(ClientHooks::Process().openGmMenu, manager);
        }
        return true;
    default:
        return false;
    }
}

void GameWindowForm::OnTextInput(TextInputEventArgs& args)
{
    // Text is not offered to the hub, which takes digits as key presses and releases only.
    m_gameControl->OnTextInput(args);
}

void GameWindowForm::OnKeyUp(KeyEventArgs& args)
{
    if (IsDigitKey(args.GetKey()))
    {
        m_events->RaiseNumberKeyUp(args);
        if (args.IsHandled())
            return;
    }
    // Releases do not pass the function-key table, so the view gets the release of F1 although it
    // never got the press.
    m_gameControl->OnKeyUp(args);
}

void GameWindowForm::OnFrame(TimerEventArgs& args)
{
    // The manager is asked for anew each frame and not kept; one of another type is skipped.
    if (auto* sprites = dynamic_cast<SpriteManager*>(m_session->GetSpriteManager()))
        sprites->Refresh(args.GetSecondsActual());
}

void GameWindowForm::Trace()
{
    // The members are plain pointers, so each one the collector must keep alive has to be reported
    // here; a new one needs its own line.
    GC::AddRoot(m_session);
    GC::AddRoot(m_events);
    GC::AddRoot(m_container);
    GC::AddRoot(m_gameControl);
    GC::AddRoot(m_weather);
}

} // namespace Corvanth
