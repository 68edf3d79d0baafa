/*
 * Turns presses and releases of named input actions into actions for the controlled creature. A
 * source keeps what an accepted press asked for in its own fields, and a later TryStart turns that
 * into an action or null. Walking keeps a screen step, the menu sources a menu action with its
 * target, and the selected-action sources an action already built at the press. A flag marks a
 * press not yet served, so a tap released before TryStart runs still counts. The concrete menu and
 * selected sources mainly differ in the names they handle and in where they look for a target.
 */
#include "ActionSources.h"

#include "PlayerInputController.h"
#include "core/GC.h"
#include "game/model/actions/Action.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/MenuAction.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "world/map/TileMap.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/SpriteFilter.h"

#include <array>
#include <vector>

namespace Corvanth
{
namespace
{

struct Direction
{
    const char* name;
    // 2 leaves the component as it is.
    std::int32_t x;
    // Screen rows grow downward, so U is -1 and D is 1.
    std::int32_t y;
};

// Tested in this order, each held one overwriting the components it names.
constexpr std::array<Direction, 8> kDirections{{
    {"U", 2, -1},
    {"UR", 1, -1},
    {"R", 1, 2},
    {"DR", 1, 1},
    {"D", 2, 1},
    {"DL", -1, 1},
    {"L", -1, 2},
    {"UL", -1, -1},
}};

bool IsDirection(const std::string& name)
{
    for (const Direction& direction : kDirections)
        if (name == direction.name)
            return true;
    return false;
}

// Null stands both for a name that is not held and for a held value that is no ActionTarget, so
// callers need only one check.
ActionTarget* HeldTarget(const PlayerInputController* controller, const char* name)
{
    if (!controller->IsHeld(name))
        return nullptr;
    return dynamic_cast<ActionTarget*>(controller->GetHeldValue(name));
}

// Hands a held "Halt Motion" to the invoked menu action as its kDontMove option; otherwise the
// list is empty.
std::vector<std::string> HeldOptions(const PlayerInputController* controller)
{
    if (controller->IsHeld("Halt Motion"))
        return {Model::MenuAction::kDontMove};
    return {};
}

} // namespace

void ActionSource::Trace()
{
    GC::AddRoot(m_controller);
}

// ---- KeyboardMoveSource ----

void KeyboardMoveSource::GetHeldStep(std::int32_t& x, std::int32_t& y) const
{
    x = 0;
    y = 0;
    // Held keys combine: U sets y to -1 and R then sets x to 1, giving (1, -1). Opposite keys do
    // not cancel out, the later table entry wins: U with D gives (0, 1).
    for (const Direction& direction : kDirections)
    {
        if (!GetController()->IsHeld(direction.name))
            continue;
        if (direction.x != 2)
            x = direction.x;
        if (direction.y != 2)
            y = direction.y;
    }
}

bool KeyboardMoveSource::OnPressed(const std::string& name, GCObject*, bool)
{
    if (!IsDirection(name))
        return false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetHeldStep(x, y);
    if (x == 0 && y == 0)
        return false;
    // Reached only with a non-zero step, so a refused press leaves an earlier latched step and its
    // flag alone.
    m_stepX = x;
    m_stepY = y;
    m_fresh = true;
    return true;
}

void KeyboardMoveSource::OnReleased(const std::string&)
{
    // A tap released before the next dispatch still walks the step it pressed.
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetHeldStep(x, y);
    // Letting go of one of two keys before the dispatch narrows the step to what is still held:
    // (1, -1) from U and R becomes (0, -1) once R no longer counts as held. Without a fresh press
    // nothing is stored, since TryStart then reads the keys itself.
    if (m_fresh && (x != 0 || y != 0))
    {
        m_stepX = x;
        m_stepY = y;
    }
}

Model::Action* KeyboardMoveSource::TryStart()
{
    // A fresh press uses its latched step once; later calls reread the keys, so holding keeps
    // walking and letting go gives (0, 0) and null. The flag drops before the checks below, so a
    // press that finds no creature, view or tile map is spent.
    if (m_fresh)
        m_fresh = false;
    else
        GetHeldStep(m_stepX, m_stepY);
    if (m_stepX == 0 && m_stepY == 0)
        return nullptr;
    PlayerInputController* controller = GetController();
    Model::Creature* creature = controller->GetControlledCreature();
    GameControlBase* view = controller->GetView();
    if (creature == nullptr || view == nullptr)
        return nullptr;
    auto* space = dynamic_cast<SpriteSpace*>(creature->GetSpace());
    TileMap* tileMap = space != nullptr ? space->GetTileMap() : nullptr;
    if (tileMap == nullptr)
        return nullptr;
    // The keys give a step on the screen; the view converts it to the step on the map.
    const auto [worldX, worldY] = view->TransformDirection(m_stepX, m_stepY);
    const TilePosition tile = creature->GetCurrentTile();
    TilePosition destination;
    // The destination is read only after CanEnter has returned true. A held "Halt Motion" skips
    // that test and leads to the turn below.
    const bool walkable =
        !controller->IsHeld("Halt Motion") && tileMap->CanEnter(tile, worldX, worldY, destination);
    if (walkable && !space->IsBlocked(creature, destination, false))
        return Model::CreateMoveToAction(destination, space, true, true, false);
    // The target is the neighbouring tile, entered or not: from (10, 5) with a world step of (1,
    // 0) it is (11, 5) on the same z.
    return GC::New<Model::CreatureTargetAction>(
        GC::New<ActionTarget>(TilePosition{tile.x + worldX, tile.y + worldY, tile.z}, space), false);
}

// ---- MenuActionSource ----

bool MenuActionSource::OnPressed(const std::string& name, GCObject*, bool)
{
    if (!Handles(name))
        return false;
    ActionTarget* target = GetTarget();
    if (target == nullptr)
        return false;
    PlayerInputController* controller = GetController();
    Model::Creature* creature = controller->GetControlledCreature();
    if (creature == nullptr)
        return false;
    Model::MenuAction* menuAction = nullptr;
    // A held "Get Details" takes precedence over the default entry, which remains the fallback
    // when the target offers no such entry.
    if (controller->IsHeld("Get Details") && target->IsTargeting())
        menuAction = creature->FindMenuEntry(target, "Get Details", "");
    if (menuAction == nullptr)
        menuAction = creature->FindDefaultMenuEntry(target);
    if (menuAction == nullptr)
        return false;
    // The fields change together and only after every check has passed, so a refused press keeps
    // the previous choice. Setting m_retarget also makes ShouldInterrupt ask for the running
    // action to stop.
    m_menuAction = menuAction;
    m_target = target;
    m_held = true;
    m_fresh = true;
    m_retarget = true;
    return true;
}

void MenuActionSource::OnValueChanged(const std::string& name, GCObject*)
{
    if (!Handles(name) || m_menuAction == nullptr)
        return;
    ActionTarget* target = GetTarget();
    Model::Creature* creature = GetController()->GetControlledCreature();
    if (target == nullptr || creature == nullptr)
        return;
    // Only the target is replaced, the menu action stays the one chosen at the press. An action
    // that does not repeat keeps its first target.
    if (Model::CanInvoke(target, creature, m_menuAction) && m_menuAction->RepeatsWhileHeld())
    {
        m_target = target;
        m_retarget = true;
    }
}

void MenuActionSource::OnReleased(const std::string& name)
{
    // The fresh flag is left set on purpose of the tap: TryStart still serves that press once, and
    // only the repeating ends.
    if (Handles(name))
        m_held = false;
}

Model::Action* MenuActionSource::TryStart()
{
    if (m_menuAction == nullptr || m_target == nullptr)
        return nullptr;
    // A fresh press always passes. After it, a repeatable action goes on while held or after a
    // retarget, and one that does not repeat stops here even if the key is still down.
    if (!m_fresh && ((!m_held && !m_retarget) || !m_menuAction->RepeatsWhileHeld()))
    {
        Clear();
        return nullptr;
    }
    Model::Creature* creature = GetController()->GetControlledCreature();
    if (creature == nullptr || !Model::CanInvoke(m_target, creature, m_menuAction))
    {
        Clear();
        return nullptr;
    }
    Model::Action* action =
        Model::InvokeIfTargetable(creature, HeldOptions(GetController()), m_target, m_menuAction);
    // Drops only the fresh and retarget marks. Action, target and m_held stay, so a held
    // repeatable action is invoked again at the next call.
    Clear();
    return action;
}

ActionTarget* MenuActionSource::FindInFront(bool onlyAlive) const
{
    Model::Creature* creature = GetController()->GetControlledCreature();
    if (creature == nullptr)
        return nullptr;
    auto* space = dynamic_cast<SpriteSpace*>(creature->GetSpace());
    if (space == nullptr)
        return nullptr;
    // Counts from the creature's next tile, not its current one, so a walking creature looks ahead
    // of where it will stand. With next tile (10, 5) and a facing step of (0, -1) the search is at
    // (10, 4).
    const TilePosition destination = creature->GetNextTile();
    const TileStep step = DirectionToStep(creature->GetFacing());
    const TilePosition front{destination.x + step.dx, destination.y + step.dy, destination.z};
    const AliveCreatureFilter alive;
    const AnySpriteFilter any;
    // The order is live creature, live player, then creature and player in any state; a live
    // player thus wins over a dead creature on the same tile.
    Sprite* found = GridSpace::FindSpriteAt(space, "Creature", front, alive);
    if (found == nullptr)
        found = GridSpace::FindSpriteAt(space, "Player", front, alive);
    if (found == nullptr && !onlyAlive)
        found = GridSpace::FindSpriteAt(space, "Creature", front, any);
    if (found == nullptr && !onlyAlive)
        found = GridSpace::FindSpriteAt(space, "Player", front, any);
    return found != nullptr ? GC::New<ActionTarget>(found) : nullptr;
}

// Collected pointers added to a source must be rooted in its Trace, and the base call must stay
// because it roots the controller.
void MenuActionSource::Trace()
{
    ActionSource::Trace();
    GC::AddRoot(m_menuAction);
    GC::AddRoot(m_target);
}

ActionTarget* MouseMenuActionSource::GetTarget() const
{
    return HeldTarget(GetController(), "Primary Action (Mouse)");
}

bool MouseMenuActionSource::Handles(const std::string& name) const
{
    return name == "Primary Action (Mouse)";
}

bool FacingMenuActionSource::Handles(const std::string& name) const
{
    return name == "Primary Action" || name == "Get Details";
}

ActionTarget* GroundObjectMenuActionSource::GetTarget() const
{
    Model::Creature* creature = GetController()->GetControlledCreature();
    auto* space = creature != nullptr ? dynamic_cast<SpriteSpace*>(creature->GetSpace()) : nullptr;
    if (space == nullptr)
        return nullptr;
    // Searches the tile the creature stands on or is stepping to, not the one in front; an object
    // there wins over a portal.
    const TilePosition tile = creature->GetNextTile();
    Sprite* found = GridSpace::FindSpriteAt(space, "Object", tile, AnySpriteFilter());
    if (found == nullptr)
        found = GridSpace::FindSpriteAt(space, "Portal", tile, AnySpriteFilter());
    return found != nullptr ? GC::New<ActionTarget>(found) : nullptr;
}

bool GroundObjectMenuActionSource::Handles(const std::string& name) const
{
    return name == "Primary Action (Objects)";
}

bool FacingDetailsSource::Handles(const std::string& name) const
{
    return name == "Get Details";
}

// ---- SelectedActionSource ----

bool SelectedActionSource::OnPressed(const std::string& name, GCObject*, bool repeated)
{
    if (!Handles(name))
        return false;
    ActionTarget* target = GetTarget();
    Model::Creature* creature = GetController()->GetControlledCreature();
    if (target == nullptr || creature == nullptr)
        return false;
    bool cancelled = false;
    Model::Action* action = creature->CreateSelectedAction(target, repeated, TargetsSelf(), cancelled);
    // Null without cancelling refuses the press and keeps an earlier prepared action. A cancelled
    // one is consumed and discards that action, so TryStart then returns null.
    if (action == nullptr && !cancelled)
        return false;
    m_action = cancelled ? nullptr : action;
    m_ready = true;
    return true;
}

Model::Action* SelectedActionSource::TryStart()
{
    if (m_action == nullptr || !m_ready)
        return nullptr;
    // Each accepted press starts its action at most once; m_action itself stays set until another
    // press replaces it.
    m_ready = false;
    return m_action;
}

void SelectedActionSource::Trace()
{
    ActionSource::Trace();
    GC::AddRoot(m_action);
}

ActionTarget* MouseSelectedActionSource::GetTarget() const
{
    return HeldTarget(GetController(), "Alternate Action (Mouse)");
}

bool MouseSelectedActionSource::Handles(const std::string& name) const
{
    return name == "Alternate Action (Mouse)";
}

ActionTarget* SelfSelectedActionSource::GetTarget() const
{
    // A target under a held mouse action wins, the alternate one before the primary; the hovered
    // target serves when neither is held with one.
    const PlayerInputController* controller = GetController();
    if (ActionTarget* target = HeldTarget(controller, "Alternate Action (Mouse)"))
        return target;
    if (ActionTarget* target = HeldTarget(controller, "Primary Action (Mouse)"))
        return target;
    return controller->GetHoverActionTarget();
}

bool SelfSelectedActionSource::Handles(const std::string& name) const
{
    return name == "Alternate Action (Targeting Self)";
}

} // namespace Corvanth
