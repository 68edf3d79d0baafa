/*
 * Turns keys and mouse buttons into named held actions, and those into actions on the controlled
 * creature's queue. A press passes through HeldActions to OnActivated, waits in m_pending and is
 * offered to the sources; Dispatch then asks the sources in order for an action to start. Refresh
 * drives both steps, and the queue's idle event runs Dispatch in between. The order of m_sources
 * decides priority: a source that takes a press or starts an action moves to the front, and a new
 * front interrupts the running action.
 */
#include "PlayerInputController.h"

#include "ActionSources.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/creatures/Creature.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/draw/ObjectDrawable.h"
#include "game/view/frame/GameControlBase.h"
#include "platform/input/InputEventArgs.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/ObservableList.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Corvanth
{
namespace
{

struct KeyBinding
{
    std::int32_t key;
    const char* name;
};

// Two keys may share a name and then drive the same held action. OnActivated and OnDeactivated
// compare these names as text, so a name changed here must change there too.
constexpr KeyBinding kKeyBindings[] = {
    {0x40000052, "U"},
    {0x40000060, "U"},
    {0x4000004B, "UR"},
    {0x40000061, "UR"},
    {0x4000004F, "R"},
    {0x4000005E, "R"},
    {0x4000004E, "DR"},
    {0x4000005B, "DR"},
    {0x40000051, "D"},
    {0x4000005A, "D"},
    {0x4000004D, "DL"},
    {0x40000059, "DL"},
    {0x40000050, "L"},
    {0x4000005C, "L"},
    {0x4000004A, "UL"},
    {0x4000005F, "UL"},
    {0x400000E0, "Primary Action"},
    {0x400000E4, "Primary Action"},
    {0x400000E1, "Run"},
    {0x400000E5, "Run"},
    {0x400000E2, "Halt Motion"},
    {0x400000E6, "Halt Motion"},
    {13, "Primary Action (Objects)"},
    {0x40000058, "Primary Action (Objects)"},
    {32, "Alternate Action (Targeting Self)"},
    {44, "Toggle Object Titles"},
    {46, "Next Controlled Sprite"},
    {96, "Get Details"},
};

// The position in the array is the button number.
constexpr std::array<const char*, 5> kButtonBindings{"Primary Action (Mouse)", "Menu Action (Mouse)",
                                                     "Alternate Action (Mouse)", "Menu Action (Mouse)",
                                                     "Menu Action (Mouse)"};

// The player controller attached last; cleared when it detaches or is destroyed.
PlayerInputController* g_attached = nullptr;

} // namespace

std::string_view PlayerInputController::GetKeyAction(std::int32_t key)
{
    for (const KeyBinding& binding : kKeyBindings)
        if (binding.key == key)
            return binding.name;
    return {};
}

std::string_view PlayerInputController::GetButtonAction(std::int32_t button)
{
    // The range is tested while the number is still signed; as an unsigned index, -1 would become
    // a huge value.
    if (button < 0 || button >= static_cast<std::int32_t>(kButtonBindings.size()))
        return {};
    return kButtonBindings[static_cast<std::size_t>(button)];
}

PlayerInputController* PlayerInputController::GetAttached()
{
    // A controller that is attached but has no view does not count.
    return g_attached != nullptr && g_attached->GetView() != nullptr ? g_attached : nullptr;
}

PlayerInputController::PlayerInputController(ObservableList* controllables) : m_controllables(controllables)
{
    if (controllables == nullptr)
        ThrowNullPointerException("controllables");
    m_actions = GC::New<HeldActions>(this);
    RebuildSources();
    // Lets control pass on when the controlled sprite is about to leave the list.
    controllables->Removing().Subscribe<&PlayerInputController::OnControllableRemoving>(this);
    m_actions->ReleaseAll();
}

PlayerInputController::~PlayerInputController()
{
    // Another controller may have attached since; its registration must stay.
    if (g_attached == this)
        g_attached = nullptr;
}

Model::Creature* PlayerInputController::GetControlledCreature() const
{
    return dynamic_cast<Model::Creature*>(GetTarget());
}

bool PlayerInputController::IsHeld(const std::string& name) const
{
    return m_actions->Contains(name);
}

GCObject* PlayerInputController::GetHeldValue(const std::string& name) const
{
    GCObject* value = nullptr;
    m_actions->IsActive(name, value);
    return value;
}

ActionTarget* PlayerInputController::GetHoverActionTarget() const
{
    GameControlBase* view = GetView();
    if (view == nullptr)
        return nullptr;
    // The two-dimensional view's hover target is its drawable; the action target beside it is
    // what the player's presses aim at.
    if (auto* view2D = dynamic_cast<GameControl2D*>(view))
        return view2D->GetInput().HasHover() ? view2D->GetInput().GetActionTarget() : nullptr;
    return dynamic_cast<ActionTarget*>(view->GetHoverTarget());
}

// ---- Controller ----

void PlayerInputController::Attach()
{
    SpriteFollowController::Attach();
    g_attached = this;
}

void PlayerInputController::Detach()
{
    // The release comes ahead of the base's Detach, so OnDeactivated still runs with the
    // controller attached and can clear "Run Desired" on the creature.
    m_actions->ReleaseAll();
    RebuildSources();
    SpriteFollowController::Detach();
    if (g_attached == this)
        g_attached = nullptr;
}

void PlayerInputController::Refresh(float timeStep)
{
    if (m_autoSelect && GetTarget() == nullptr)
        SetTarget(m_controllables->GetNext(nullptr));
    // Offering comes before the countdown, so even a long time step leaves a press one offer here.
    // With 0.25 left and steps of 0.1, presses are offered at 0.25, 0.15 and 0.05, and the fourth
    // call clears them. Dispatch runs last so that a source that has just taken a press can start
    // its action in the same call.
    OfferPending(true);
    if (m_pressWindow > 0.0f)
        m_pressWindow =
            static_cast<float>(static_cast<double>(m_pressWindow) - static_cast<double>(timeStep));
    Dispatch();
}

void PlayerInputController::OnKeyDown(KeyPressEventArgs& args)
{
    // The repeat flag stays clear: the GUI then keeps the platform's automatic repeats of the key
    // from this view, and every key-down here is one physical press.
    const std::string_view name = GetKeyAction(args.GetKey());
    // A key without a binding stays unhandled, free for others to use.
    if (name.empty())
        return;
    args.MarkHandled();
    m_actions->Press(std::string(name));
}

void PlayerInputController::OnKeyUp(KeyEventArgs& args)
{
    const std::string_view name = GetKeyAction(args.GetKey());
    if (name.empty())
        return;
    args.MarkHandled();
    m_actions->Release(std::string(name));
}

void PlayerInputController::OnMouseDown(MouseButtonEventArgs& args)
{
    const std::string_view name = GetButtonAction(args.GetButton());
    if (name.empty())
        return;
    args.MarkHandled();
    // The hover target travels as the action's value, so the press aims at what lies under the
    // pointer. OnViewNotification renews it while the button is held.
    m_actions->Press(std::string(name), GetHoverActionTarget());
}

void PlayerInputController::OnMouseUp(MouseButtonEventArgs& args)
{
    const std::string_view name = GetButtonAction(args.GetButton());
    if (name.empty())
        return;
    args.MarkHandled();
    m_actions->Release(std::string(name));
}

void PlayerInputController::OnViewNotification(EventArgs&)
{
    ActionTarget* hover = GetHoverActionTarget();
    // The first three buttons cover all the button names, as the later ones repeat the menu
    // action. Only held actions get the new hover target.
    for (std::int32_t button = 0; button < 3; ++button)
    {
        const std::string name(GetButtonAction(button));
        if (m_actions->Contains(name))
            m_actions->SetValue(name, hover);
    }
}

// ---- Held actions ----

void PlayerInputController::OnActivated(const std::string& name, GCObject* value)
{
    // The names tested one by one below take effect at once and return. All others become pending
    // presses for the sources, and those need a creature.
    Model::Creature* creature = GetControlledCreature();
    if (name == "Run")
    {
        if (creature != nullptr)
            creature->SetIntProperty("Run Desired", 1);
        return;
    }
    if (name == "Next Controlled Sprite")
    {
        SetTarget(m_controllables->GetNext(GetTarget()));
        return;
    }
    if (name == "Toggle Object Titles")
    {
        ObjectDrawable::SetTitlesShown(!ObjectDrawable::AreTitlesShown());
        return;
    }
    // An alternate click while "Get Details" is held counts as a menu click.
    if (name == "Menu Action (Mouse)" || (name == "Alternate Action (Mouse)" && IsHeld("Get Details")))
    {
        auto* target = dynamic_cast<ActionTarget*>(value);
        if (target != nullptr && target->IsSprite() && GetView() != nullptr)
            GetView()->OpenSpriteMenu(target->GetSprite());
        // Closing the window makes the next OfferPending drop the presses still waiting, unless a
        // new press opens it again first.
        m_pressWindow = 0.0f;
        return;
    }
    if (creature == nullptr)
        return;
    // One window serves the whole pending list, so a new press also gives the older ones more
    // time.
    m_pressWindow = kPressWindowSeconds;
    // A name is listed once at most; otherwise one press could be offered twice in a pass.
    if (std::find(m_pending.begin(), m_pending.end(), name) == m_pending.end())
        m_pending.push_back(name);
    OfferPending(false);
}

void PlayerInputController::OnDeactivated(const std::string& name)
{
    Model::Creature* creature = GetControlledCreature();
    if (name == "Run")
    {
        if (creature != nullptr)
            creature->SetIntProperty("Run Desired", 0);
        return;
    }
    // Done before the sources are told and even without a creature, so a released press is not
    // offered again.
    RemovePending(name);
    if (creature == nullptr)
        return;
    // A copy: a source may change the list while it is being told.
    const std::vector<ActionSource*> sources = m_sources;
    for (ActionSource* source : sources)
        source->OnReleased(name);
}

void PlayerInputController::OnValueChanged(const std::string& name, GCObject* value)
{
    if (name == "Run")
        return;
    // A new value withdraws the waiting press; the sources hear of the change instead.
    RemovePending(name);
    if (GetControlledCreature() == nullptr)
        return;
    const std::vector<ActionSource*> sources = m_sources;
    for (ActionSource* source : sources)
        source->OnValueChanged(name, value);
}

void PlayerInputController::OfferPending(bool repeated)
{
    // Written as a negation so that a window that is not a number counts as closed too.
    if (GetControlledCreature() == nullptr || !(m_pressWindow > 0.0f))
    {
        m_pending.clear();
        return;
    }
    // Both lists are walked as copies, because RemovePending and MoveToFront change the originals
    // during the loop.
    const std::vector<std::string> pending = m_pending;
    for (const std::string& name : pending)
    {
        GCObject* value = nullptr;
        if (!m_actions->IsActive(name, value))
        {
            RemovePending(name);
            continue;
        }
        const std::vector<ActionSource*> sources = m_sources;
        for (ActionSource* source : sources)
        {
            // The first source to accept takes the press and the others are not asked. At the
            // front it is the first that Dispatch turns to.
            if (source->OnPressed(name, value, repeated))
            {
                MoveToFront(source);
                RemovePending(name);
                break;
            }
        }
    }
}

void PlayerInputController::RemovePending(const std::string& name)
{
    std::erase(m_pending, name);
}

void PlayerInputController::MoveToFront(ActionSource* source)
{
    const auto found = std::find(m_sources.begin(), m_sources.end(), source);
    if (found == m_sources.end())
        return;
    // Only the found source changes its rank: A, B, C, D with C found becomes C, A, B, D.
    std::rotate(m_sources.begin(), found, found + 1);
}

void PlayerInputController::RebuildSources()
{
    // This order is the starting priority, before MoveToFront changes it. New objects also drop
    // whatever the old sources remembered.
    m_sources = {
        GC::New<KeyboardMoveSource>(this),        GC::New<MouseMenuActionSource>(this),
        GC::New<FacingMenuActionSource>(this),    GC::New<GroundObjectMenuActionSource>(this),
        GC::New<MouseSelectedActionSource>(this), GC::New<SelfSelectedActionSource>(this),
        GC::New<FacingDetailsSource>(this),
    };
    // Must not go on pointing at a source from the list just replaced.
    m_activeSource = nullptr;
}

void PlayerInputController::Dispatch()
{
    Model::Creature* creature = GetControlledCreature();
    if (creature == nullptr || GetView() == nullptr)
        return;
    Model::ActionQueue* queue = creature->GetActionQueue();
    if (queue == nullptr)
        return;
    if (!queue->IsEmpty())
    {
        // A busy queue gets no new action in this pass. It is interrupted when a source other than
        // the one that started the action has reached the front, or when the front source asks for
        // it; an empty queue then lets another Dispatch start the next action.
        ActionSource* front = m_sources.empty() ? nullptr : m_sources.front();
        if (m_activeSource != front || (front != nullptr && front->ShouldInterrupt()))
            queue->Interrupt();
        return;
    }
    if (!creature->IsDead())
    {
        const std::vector<ActionSource*> sources = m_sources;
        for (ActionSource* source : sources)
        {
            if (Model::Action* action = source->TryStart())
            {
                // Front and active source are set before the action is queued, so a Dispatch that
                // runs during AddSubAction finds them matching.
                MoveToFront(source);
                m_activeSource = source;
                queue->AddSubAction(action);
                return;
            }
        }
    }
    // Reached when the creature is dead or no source had anything to start.
    m_activeSource = nullptr;
}

void PlayerInputController::OnIdle()
{
    // Starts the next action at once instead of waiting for the next Refresh.
    Dispatch();
}

// ---- Target ----

void PlayerInputController::OnTargetChanged(Sprite* oldTarget, Sprite* newTarget)
{
    m_actions->ReleaseAll();
    RebuildSources();
    auto* oldCreature = dynamic_cast<Model::Creature*>(oldTarget);
    auto* newCreature = dynamic_cast<Model::Creature*>(newTarget);
    // Skipped when both are the same creature, whose subscription then simply stays; a second one
    // would run Dispatch twice.
    if (oldCreature != newCreature)
    {
        if (oldCreature != nullptr)
        {
            // Cleared here directly, because OnDeactivated reaches only the creature that is the
            // target at that moment.
            oldCreature->SetIntProperty("Run Desired", 0);
            if (Model::ActionQueue* queue = oldCreature->GetActionQueue())
                queue->Idle().Unsubscribe<&PlayerInputController::OnIdle>(this);
        }
        if (newCreature != nullptr)
            if (Model::ActionQueue* queue = newCreature->GetActionQueue())
                queue->Idle().Subscribe<&PlayerInputController::OnIdle>(this);
    }
    // No target is told as an empty list: taking control of a first sprite raises the event with
    // nothing before and one sprite after.
    std::vector<Sprite*> before;
    if (oldTarget != nullptr)
        before.push_back(oldTarget);
    std::vector<Sprite*> after;
    if (newTarget != nullptr)
        after.push_back(newTarget);
    ControlledSpritesChanged().Raise(this,
                                     ControlledSpritesChangedEventArgs(std::move(before), std::move(after)));
}

void PlayerInputController::ClearTarget()
{
    // With m_autoSelect set, the target goes to another sprite if there is one, and is not simply
    // emptied.
    PassControlOn();
}

void PlayerInputController::PassControlOn()
{
    if (!m_autoSelect)
    {
        SetTarget(nullptr);
        return;
    }
    Sprite* current = GetTarget();
    Sprite* next = m_controllables->GetNext(current);
    // When GetNext comes back to the current sprite, no other can take over. The target then
    // becomes null, since the current one is being given up.
    SetTarget(next != current ? next : nullptr);
}

void PlayerInputController::OnControllableRemoving(SpriteEventArgs& args)
{
    // The second test keeps a null sprite from matching an empty target.
    if (args.GetSprite() == GetTarget() && GetTarget() != nullptr)
        PassControlOn();
}

std::vector<Sprite*> PlayerInputController::GetControlledSprites() const
{
    if (Sprite* target = GetTarget())
        return {target};
    return {};
}

void PlayerInputController::Trace()
{
    SpriteFollowController::Trace();
    ControlledSpritesSource::Trace();
    // The collector learns of these raw pointers only here, so a new collectable member needs its
    // line too.
    GC::AddRoot(m_actions);
    GC::AddRoot(m_controllables);
    for (ActionSource* source : m_sources)
        GC::AddRoot(source);
}

// ---- HeldActions ----

void PlayerInputController::HeldActions::OnActivated(const std::string& name, GCObject* value)
{
    // The base runs first here and in the two overrides below. The owner's handlers call back into
    // this set, for instance through IsHeld, and so do that after the base has finished.
    InputActionSet::OnActivated(name, value);
    m_owner->OnActivated(name, value);
}

void PlayerInputController::HeldActions::OnDeactivated(const std::string& name)
{
    InputActionSet::OnDeactivated(name);
    m_owner->OnDeactivated(name);
}

void PlayerInputController::HeldActions::OnValueChanged(const std::string& name, GCObject* value)
{
    InputActionSet::OnValueChanged(name, value);
    m_owner->OnValueChanged(name, value);
}

void PlayerInputController::HeldActions::Trace()
{
    InputActionSet::Trace();
    // The set and its owner point at each other; tracing both ways keeps each alive while the
    // other is reachable.
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
