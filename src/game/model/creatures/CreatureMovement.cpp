// Creature steps, facing, animation requests and the animation player's hooks, art, death and
// the sounds and particles that go with them.

#include "Creature.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/items/ItemData.h"
#include "media/animation/AnimationGraph.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtDatabase.h"
#include "world/map/TileMap.h"
#include "world/particles/LegacyParticleSystem.h"
#include "world/particles/ParticleSystem.h"
#include "world/sprites/EffectSprite.h"
#include "world/sprites/SpriteListing.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>

namespace Corvanth::Model
{

namespace
{

constexpr const char* kWalkingState = "walking";
constexpr const char* kIdleState = "idle";
constexpr const char* kDeadState = "dead";
constexpr const char* kAttackingState = "attacking";
constexpr const char* kCastingState = "casting";
constexpr float kDegreesPerRadian = 57.29565f;
constexpr float kWalkCycleSeconds = 1.59f;
constexpr float kCastingSeconds = 0.322f;

[[noreturn]] void ThrowStepRefused(const char* text)
{
    InvalidOperationException failure(text);
    SetLastErrorMessage(failure);
    throw failure;
}

// Zero and negative costs count as 1, so callers can divide by the result.
float CostOf(TileMap* tileMap, const TilePosition& tile)
{
    const float cost = tileMap->GetCostFactor(tile);
    return cost > 0.0f ? cost : 1.0f;
}

} // namespace

// Codes 0 to 7 index the step table, and the angle is in radians from atan2(dy, dx). Code 3 is the
// step (0, 1) and gives about 1.57. A code out of range gives 0, the same angle as code 1.
float DirectionToAngle(std::int32_t code)
{
    static constexpr TileStep kSteps[] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                                          {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    if (code < 0 || code >= 8)
        return 0.0f;
    return std::atan2(static_cast<float>(kSteps[code].dy), static_cast<float>(kSteps[code].dx));
}

// Starts a step that AdvanceStep then carries out. It leaves m_stepProgress alone, relying on
// AdvanceStep and AbandonStep to have zeroed it when the previous step ended.
void Creature::SetNextTile(const TilePosition& tile)
{
    if (IsMoving())
        ThrowStepRefused("Cannot set the next tile.");
    if (tile == GetCurrentTile())
        ThrowStepRefused("Cannot make the next tile the current tile.");
    m_nextTile = tile;
}

void Creature::PlaceAt(SpriteLocation* space, const TilePosition& tile)
{
    MoveTo(tile, space, MoveMode::Place, true);
}

void Creature::CancelStep()
{
    // A standing creature returns here, so no step-abandoned event is raised for a step that does
    // not exist.
    if (IsStanding())
        return;
    AbandonStep();
}

// Does not check for a step in progress; MoveTo relies on that. The fields are reset before the
// event, so handlers already find the next tile equal to the current one.
void Creature::AbandonStep()
{
    m_nextTile = GetCurrentTile();
    m_stepProgress = 0.0f;
    EventArgs args;
    OnStepAbandoned(args);
    UpdatePlacement();
}

void Creature::MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force)
{
    // The old space and the stepping state must be read before the base move, which can change
    // both.
    SpriteLocation* const oldSpace = GetSpace();
    const bool wasStepping = IsMoving();
    ::Corvanth::Creature::MoveTo(position, space, mode, force);
    // An unforced move within the same space leaves the action queue and any step running.
    if (!force && space == oldSpace)
        return;
    m_actionQueue->Interrupt();
    // A placement onto the tile being stepped to leaves the creature standing, yet the step
    // still has to end, or the walk waiting for it never finishes.
    if (wasStepping)
        AbandonStep();
    else
        CancelStep();
}

// Finished requests are dropped first, then a state is chosen, then the step or facing advances,
// and only then does the base class animate with the results.
void Creature::Animate(float timeStep)
{
    // The cap makes the idle test below hold once the timer is full; OnAdvanced sets it back to
    // zero.
    m_idleTime = std::min(m_idleTime + timeStep, kIdleSeconds);
    if (GetSpace() != nullptr)
    {
        DropFinishedRequests();
        // Requested animations take precedence: walking, dead and idle are asked for only when no
        // request is waiting.
        if (m_animationRequests.empty())
        {
            if (IsMoving() && !m_dead)
                AskForState(kWalkingState);
            else if ((!HasQueuedTransitions() && GetRequestedStateName().empty()) ||
                     GetCurrentStateName() == kWalkingState)
            {
                if (m_dead)
                {
                    if (GetStateName() != kDeadState)
                    {
                        m_animationRequests.clear();
                        RequestState(kDeadState);
                    }
                }
                else if (m_idleTime >= kIdleSeconds && !MustFinishState() && HasState(kIdleState))
                    AskForState(kIdleState);
            }
        }
        // A turn waits until the step is over, because AdvanceStep sets the facing to the
        // direction of travel on each pass.
        if (!m_dead && IsMoving())
            AdvanceStep(timeStep);
        else if (m_hasPendingFacing)
            ApplyPendingFacing();
    }
    ::Corvanth::Creature::Animate(timeStep);
    // Runs outside the space check, so actions are updated even for a creature that is in no
    // space.
    m_actionQueue->Update(timeStep);
}

// Spends a distance budget, in tiles, on the current step and carries the rest into the next one
// if a step-completed handler sets a new tile. With progress 0.75 on a step of length 1 and a
// budget of 0.4, 0.25 finishes the step and 0.15 goes to the next. The terrain factor is taken
// once, before the loop.
void Creature::AdvanceStep(float timeStep)
{
    float budget = GetTerrainSpeedFactor() * m_movementRate * timeStep;
    while (IsMoving() && budget > 0.0f)
    {
        const TilePosition current = GetCurrentTile();
        const float dx = static_cast<float>(m_nextTile.x - current.x);
        const float dy = static_cast<float>(m_nextTile.y - current.y);
        const float dz = static_cast<float>(m_nextTile.z - current.z);
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float remaining = (1.0f - m_stepProgress) * distance;
        m_facing = std::atan2(dy, dx);
        // Progress is a fraction of the step, so the budget is divided by its length: 0.2 on a
        // diagonal of 1.41 adds about 0.14. A step of almost no length completes at once instead
        // of dividing by nearly zero.
        if (distance >= 0.001f && budget < remaining)
        {
            m_stepProgress += budget / distance;
            UpdatePlacement();
            return;
        }
        // Cleared before the position changes and handlers run, so the old fraction is not applied
        // to a step starting from the new tile.
        m_stepProgress = 0.0f;
        SetPosition(m_nextTile, GetSpace(), MoveMode::Place, false);
        budget -= remaining;
        EventArgs args;
        OnStepCompleted(args);
    }
}

// The offset is relative to the current tile, which stays the same until the step completes.
// Height blends the ground of both tiles and adds the level change: at progress 0.25, with heights
// 0 and 8 and dz 1, it is 2 + 0.25 = 2.25.
Vector3f Creature::GetGroundOffset()
{
    SpriteLocation* space = GetSpace();
    TileMap* tileMap = space ? space->GetTileMap() : nullptr;
    if (!IsMoving() || tileMap == nullptr)
        return ::Corvanth::Creature::GetGroundOffset();
    const TilePosition current = GetCurrentTile();
    const float p = m_stepProgress;
    const float dx = static_cast<float>(m_nextTile.x - current.x);
    const float dy = static_cast<float>(m_nextTile.y - current.y);
    const float dz = static_cast<float>(m_nextTile.z - current.z);
    return {dx * p, dy * p,
            (1.0f - p) * tileMap->GetGroundHeight(current) + p * tileMap->GetGroundHeight(m_nextTile) +
                dz * p};
}

// Speed is the inverse of cost. During a step the two speeds are blended, not the costs: halfway
// from cost 1 to cost 2 gives 0.5 + 0.25 = 0.75.
float Creature::GetTerrainSpeedFactor() const
{
    SpriteLocation* space = GetSpace();
    TileMap* tileMap = space ? space->GetTileMap() : nullptr;
    if (tileMap == nullptr)
        return 1.0f;
    const TilePosition current = GetCurrentTile();
    if (IsStanding())
        return 1.0f / CostOf(tileMap, current);
    const float p = m_stepProgress;
    return (1.0f - p) / CostOf(tileMap, current) + p / CostOf(tileMap, m_nextTile);
}

// Needs a space with a tile map, which GetTerrainDepth checks before calling.
float Creature::GetTileDepth(const TilePosition& tile) const
{
    TileMap* tileMap = GetSpace()->GetTileMap();
    const float depth = tileMap->GetSinkOffset(tile, true);
    if (depth >= 0.0f)
        return depth;
    // Water and lava bob with the manager's slow pulse.
    SpriteManager* manager = GetManager();
    const float bobbed = depth + (manager ? manager->GetPulse() : 0.0f);
    // The pulse may lift a sunken creature to ground level but not above it: a depth of -0.3 with
    // a pulse of 0.5 gives 0, not 0.2.
    return bobbed > 0.0f ? 0.0f : bobbed;
}

float Creature::GetTerrainDepth() const
{
    SpriteLocation* space = GetSpace();
    if (space == nullptr || space->GetTileMap() == nullptr)
        return 0.0f;
    if (IsStanding())
        return GetTileDepth(GetCurrentTile());
    const float p = m_stepProgress;
    return (1.0f - p) * GetTileDepth(GetCurrentTile()) + p * GetTileDepth(m_nextTile);
}

// Ignores targets in another space, and a target on the creature's own tile, which offers no
// direction to turn to. A deferred turn is left for Animate to apply.
void Creature::FaceTarget(ActionTarget* target, bool defer)
{
    if (target == nullptr || target->GetSpace() == nullptr || target->GetSpace() != GetSpace())
        return;
    const TilePosition tile = target->GetTargetTile();
    const TilePosition current = GetCurrentTile();
    if (tile == current)
        return;
    SetPendingFacing(
        std::atan2(static_cast<float>(tile.y - current.y), static_cast<float>(tile.x - current.x)));
    if (!defer)
        ApplyPendingFacing();
}

void Creature::SetFacing(float angle)
{
    m_facing = angle;
}

std::int32_t Creature::GetFacingDirection() const
{
    return DirectionFromAngle(m_facing);
}

TileStep Creature::GetFacingStep() const
{
    return DirectionToStep(m_facing);
}

// Holds one angle only, so a later turn replaces one that has not been applied yet.
void Creature::SetPendingFacing(float angle)
{
    m_pendingFacing = angle;
    m_hasPendingFacing = true;
}

void Creature::ApplyPendingFacing()
{
    if (!m_hasPendingFacing)
        return;
    m_facing = m_pendingFacing;
    m_hasPendingFacing = false;
}

// Holds at most one request of each kind; a second is refused with false even if it names another
// state. Only a request that enters an empty queue starts here. Later ones are started by
// DropFinishedRequests.
bool Creature::RequestAnimation(const std::string& state, std::int32_t kind)
{
    for (const AnimationRequest& request : m_animationRequests)
        if (request.kind == kind)
            return false;
    m_animationRequests.push_back({state, kind});
    if (m_animationRequests.size() == 1)
        StartRequest(m_animationRequests.front());
    return true;
}

void Creature::StartRequest(const AnimationRequest& request)
{
    RequestState(request.state);
}

// The front request counts as finished once the player shows a different state. The name is read
// again on each pass because starting the next request can change it.
void Creature::DropFinishedRequests()
{
    while (!m_animationRequests.empty())
    {
        const std::string shown = GetStateName();
        // A request for the resting state is dropped at once. A standing creature can stay in that
        // state indefinitely, which would block the requests behind it.
        if (shown == m_animationRequests.front().state && shown != GetRestingStateName())
            return;
        m_animationRequests.pop_front();
        if (!m_animationRequests.empty())
            StartRequest(m_animationRequests.front());
    }
}

void Creature::ClearAnimationRequests()
{
    m_animationRequests.clear();
    AskForState(kIdleState);
}

// Unlike a plain RequestState, this does nothing if the state is already in effect, so Animate can
// call it on each update without asking again.
void Creature::AskForState(const std::string& state)
{
    if (GetStateName() != state)
        RequestState(state);
}

// During a transition, the state being entered counts as the shown one.
AnimationState* Creature::GetShownState() const
{
    AnimationTransition* transition = GetCurrentTransition();
    return transition ? transition->GetTo() : GetCurrentState();
}

// True for the graph's entry state, or its first state if no entry is set, provided that it also
// has a transition back to itself.
bool Creature::IsDefaultState(AnimationState* state) const
{
    ArtArchive* archive = GetArchive();
    if (state == nullptr || archive == nullptr)
        return false;
    AnimationGraph* graph = archive->GetAnimationGraph();
    AnimationState* entry = graph ? graph->GetEntryState() : nullptr;
    if (entry == nullptr && graph && graph->GetStates() && graph->GetStates()->GetCount() > 0)
        entry = graph->GetStates()->GetState(0);
    if (state != entry)
        return false;
    for (AnimationTransition* transition : state->GetOutgoing())
        if (transition->GetTo() == state)
            return true;
    return false;
}

// Stricter than IsDefaultState about the entry, with no fallback to the first state, but it does
// not need a self-transition. An empty name means there is no entry state or it has no data.
std::string Creature::GetRestingStateName() const
{
    ArtArchive* archive = GetArchive();
    AnimationGraph* graph = archive ? archive->GetAnimationGraph() : nullptr;
    AnimationState* entry = graph ? graph->GetEntryState() : nullptr;
    return entry && entry->GetData() ? entry->GetData()->GetName() : std::string();
}

bool Creature::HasState(const std::string& name) const
{
    ArtArchive* archive = GetArchive();
    AnimationGraph* graph = archive ? archive->GetAnimationGraph() : nullptr;
    return graph != nullptr && graph->FindStateByName(name) != nullptr;
}

// Only a transition explicitly marked as not interruptible, and not yet complete, has to be played
// out.
bool Creature::MustFinishState() const
{
    AnimationTransition* transition = GetCurrentTransition();
    return transition != nullptr && transition->GetData() != nullptr &&
           !transition->GetData()->IsInterruptible() && GetProgress() < 1.0f;
}

// False only for a placed, standing creature in its default state with no transition that must
// finish. AcceptAutomatic then refuses to go on, and the idle timer can fill until Animate asks
// for the idle state.
bool Creature::CanLeaveState() const
{
    // A standing creature holds the still pose of its walk cycle, so its idle time can grow.
    return GetSpace() == nullptr || !IsDefaultState(GetShownState()) || IsMoving() || MustFinishState();
}

// Converts radians to degrees and reverses the direction of rotation: 0 gives 270 and a quarter
// turn gives about 180. The result is not wrapped, so a facing of -3.14 gives about 450.
float Creature::GetFacingAngle() const
{
    return 270.0f - m_facing * kDegreesPerRadian;
}

std::string Creature::GetAnimationSuffix() const
{
    return GetWeaponClassCode();
}

// A queued or requested state releases the still pose, which AcceptAutomatic alone would keep.
bool Creature::CanPlay(AnimationTransition*)
{
    return CanLeaveState() || HasQueuedTransitions() || !GetRequestedStateName().empty();
}

bool Creature::AcceptAutomatic(AnimationTransition*)
{
    return CanLeaveState();
}

// A placed creature can break off its default state whatever the transition says, so a new state
// need not wait for the walk cycle to end.
bool Creature::IsInterruptible(AnimationTransition* transition)
{
    return AnimationPlayer::IsInterruptible(transition) ||
           (GetSpace() != nullptr && IsDefaultState(GetShownState()));
}

void Creature::OnAdvanced()
{
    m_idleTime = 0.0f;
}

float Creature::GetDuration() const
{
    return GetStateTimeScale();
}

// The result is a length in seconds, which GetDuration returns unchanged. The walk cycle stretches
// as the creature slows: on cost 2 at movement rate 1 it lasts 1.59 / 0.5 = 3.18 seconds. An
// attack rate of 2 gives 0.5 seconds.
float Creature::GetStateTimeScale() const
{
    if (IsDefaultState(GetShownState()))
        return kWalkCycleSeconds / (GetTerrainSpeedFactor() * m_movementRate);
    const std::string state = GetCurrentStateName();
    if (state == kAttackingState)
        return 1.0f / m_attackRate;
    if (state == kCastingState)
        return kCastingSeconds;
    return AnimationPlayer::GetDuration();
}

// Callers get null both for an empty slot and for an item that is not valid.
ItemData* Creature::GetValidItem(const char* slotName) const
{
    ItemData* item = GetEquippedItemData(slotName);
    return item && item->IsValid() ? item : nullptr;
}

// The order of the checks matters. A weapon without a type gives no code even with a shield, while
// a shield beside any typed weapon, or alone, gives KD: a sword with a shield is KD, not SW.
std::string Creature::GetWeaponClassCode() const
{
    if (!IsHumanoid())
        return {};
    ItemData* weapon = GetValidItem("Weapon");
    ItemData* shield = GetValidItem("Shield");
    const std::string type = weapon ? std::string(weapon->GetStorageObject()->GetString("Weapon Type")) : "";
    if (weapon && type.empty())
        return {};
    if (shield)
        return "KD";
    if (!weapon)
        return {};
    if (type == "Sword" || type == "Mace" || type == "Axe")
        return weapon->GetStorageObject()->GetBoolean("Two Handed") ? "TH" : "SW";
    if (type == "Staff")
        return "PA";
    if (type == "Bow")
        return "BO";
    return {};
}

// Calls nest. Art requests made before the matching last EndArtUpdate are merged into a single
// update.
void Creature::BeginArtUpdate()
{
    ++m_artLockCount;
}

void Creature::EndArtUpdate()
{
    // An EndArtUpdate without a matching begin does nothing, so the count cannot fall below zero.
    if (m_artLockCount > 0 && --m_artLockCount == 0 && m_artUpdatePending)
        UpdateArt();
}

void Creature::RequestArtUpdate()
{
    m_artUpdatePending = true;
    if (m_artLockCount == 0)
        UpdateArt();
}

void Creature::UpdateArt()
{
    // Cleared first, so a request made while the update runs is not wiped out afterwards.
    m_artUpdatePending = false;
    const std::int32_t number = GetStorageObject()->GetInteger(IsHumanoid() ? "Body" : "Art");
    const std::string& file = ArtDatabase::GetEntry(number).filename;
    // Both branches pass on the current state name, so the creature keeps its state when its art
    // changes.
    if (file != GetArchiveName())
        SetAnimation(file, GetStateName());
    else
        Reload(GetStateName());
    EventArgs args;
    OnArtChanged(args);
}

// Quiet skips the request if the state is already in effect; otherwise the state is requested
// again regardless.
void Creature::PutIntoState(const std::string& state, bool quiet)
{
    if (quiet)
        AskForState(state);
    else
        RequestState(state);
}

void Creature::Die(bool quiet)
{
    if (m_dead)
        return;
    // Set before anything else, so a nested call from the interrupt or a handler returns at once.
    m_dead = true;
    m_actionQueue->Interrupt();
    CancelStep();
    // Emptied directly, because ClearAnimationRequests would also ask for the idle state.
    m_animationRequests.clear();
    PutIntoState(kDeadState, quiet);
    EventArgs args;
    OnDied(args);
    if (!quiet)
        StartLegacyParticles("Death Particle (Legacy)");
}

void Creature::Revive(bool quiet)
{
    if (!m_dead)
        return;
    // Cleared before the interrupt and the event, so code they run finds the creature alive.
    m_dead = false;
    m_actionQueue->Interrupt();
    CancelStep();
    PutIntoState(kIdleState, quiet);
    EventArgs args;
    OnRevived(args);
}

// The attack uses request kind 0, so it is refused while another request of that kind waits. The
// turn and the particles do not depend on that result.
void Creature::PlayAttackEffect(float angle, bool noParticle)
{
    m_facing = angle;
    RequestAnimation(kAttackingState, 0);
    if (!noParticle)
        StartLegacyParticles("Attack Particle (Legacy)");
}

void Creature::StartLegacyParticles(const char* key)
{
    const std::int32_t number = GetStorageObject()->GetInteger(key);
    SpriteManager* manager = GetManager();
    // A number below 1 means the creature has no such effect. The particles also need a space to
    // be placed in and a manager to be initialized with.
    if (number < 1 || GetSpace() == nullptr || manager == nullptr)
        return;
    std::int32_t burstCount = 0;
    EffectSprite* particles = CreateLegacyParticleSystem(false, number, burstCount);
    if (particles == nullptr)
        return;
    particles->Initialize(manager);
    particles->MoveTo(GetCurrentTile(), GetSpace());
    ParticleSystem::Start(burstCount, particles);
}

void Creature::PlayBattleCry()
{
    const std::string name(GetStorageObject()->GetString("Sound (battle cry)"));
    // The second argument is filled only when the storage object names no sound, so handlers can
    // tell which sound was wanted.
    SoundEventArgs args(name, name.empty() ? "battle cry" : "", 0.0f);
    OnSoundRequested(args);
}

// The sound of the equipped armor comes first. The creature's own is used if there is no armor or
// the armor names none.
void Creature::PlayTakeDamage()
{
    std::string name;
    if (ItemData* armor = GetEquippedItemData("Armor"))
        name = armor->GetStorageObject()->GetString("Sound (take damage)");
    if (name.empty())
        name = GetStorageObject()->GetString("Sound (take damage)");
    SoundEventArgs args(name, name.empty() ? "take damage" : "", 0.0f);
    OnSoundRequested(args);
}

} // namespace Corvanth::Model
