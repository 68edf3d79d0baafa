#pragma once
// A living being on the map (monster, non-player character, another player or the own one): the
// world's animated creature sprite over a view of its storage object, with its equipment slots
// and inventory, spells and skills, party, action queue, animation requests and the step it is
// walking. The session creates and updates creatures; the game view draws them and queues
// actions on them. Collectable; main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "data/storage/DataView.h"
#include "game/model/actions/SelectedActionEventArgs.h"
#include "game/model/items/LightInfo.h"
#include "world/GameContracts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
class AnimationState;
class Localizer;
class Object;
} // namespace Corvanth

namespace Corvanth::Model
{

class ActionQueue;
class Action;
class EquipmentSlotSpace;
class InventorySpace;
class ItemData;
class MenuAction;
class Party;

// The angle atan2(dy, dx) of the unit tile step of a direction code (0 to 7); other codes 0.
float DirectionToAngle(std::int32_t code);

// The world's creature contract holds the plain name in Corvanth; this is the class that fulfils
// it.
class Creature : public ::Corvanth::Creature, public virtual DataView
{
public:
    // An animation state name and the kind it was requested as; one request of each kind waits.
    struct AnimationRequest
    {
        std::string state;
        std::int32_t kind = 0;
    };

    // Idle time stops growing here; "idle" is asked for only once it is reached.
    static constexpr float kIdleSeconds = 12.0f;
    // An inventory of more cells than this is refused as malformed data.
    static constexpr std::int64_t kMaxInventoryCells = 4096;
    // So is a template naming more equipment slots than this: it gets none.
    static constexpr std::int32_t kMaxEquipmentSlots = 256;

    // Over the object itself; a null object throws NullPointerException.
    explicit Creature(StorageObject* storageObject);

    // Over a new unnamed instance of the template; a null template throws NullPointerException.
    static Creature* CreateCreature(StorageObject* creatureTemplate);

    // The world's contract.
    std::string_view GetTypeName() const override { return "Creature"; }
    TilePosition GetNextTile() const override { return m_nextTile; }
    StorageObject* GetTemplate() const override { return GetStorageObject(); }
    // Not "Invisible", not dead and not "Passable".
    bool IsBlocking() const override;
    bool IsDead() const override { return m_dead; }
    // 0 when "Invisible", else 0.4 when "Stealth", else 1.
    float GetTargetOpacity() const override;
    // "Stretch X" and "Stretch Y", 1 when absent.
    void GetScale(float& horizontal, float& vertical) const override;
    // Between the two tiles of the step while moving.
    Vector3f GetGroundOffset() override;
    // Places first; anything but an ordinary step inside the same space also interrupts the
    // actions and abandons the step.
    void MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force) override;
    using Sprite::MoveTo;
    // The per-frame update: requests, the step, then the player, the effects and the actions.
    void Animate(float timeStep) override;

    // Flags and plain values of the storage object.
    bool IsStealthy() const;
    bool IsPassable() const;
    bool IsInvisible() const;
    bool IsImmortal() const;
    bool IsHumanoid() const;
    bool IsAquatic() const;
    bool IsPeaceful() const;
    bool HoldsConversation() const;
    bool IsProtectedByGuards() const;
    bool IsGuard() const;
    std::string GetSex() const;
    std::int32_t GetLevel() const;
    // Lies in a space and has a "Body" or "Art (portrait)".
    bool HasBodyOrPortraitArt() const;
    LightInfo GetLightInfo() const;

    // Rates: a new value is stored in the cache and the storage float of the same name; the same
    // value changes nothing.
    float GetAttackRate() const { return m_attackRate; }
    float GetMovementRate() const { return m_movementRate; }
    void SetAttackRate(float rate);
    void SetMovementRate(float rate);

    // Actions.
    ActionQueue* GetActionQueue() const { return m_actionQueue; }
    bool HasQueuedActions() const;
    void QueueAction(Action* action);
    void ReplaceActions(Action* action);

    // Equipment and inventory.
    EquipmentSlotSpace* FindEquipmentSlot(const std::string& slotName) const;
    Object* GetEquippedObject(const std::string& slotName) const;
    ItemData* GetEquippedItemData(const std::string& slotName) const;
    const std::map<std::string, EquipmentSlotSpace*>& GetEquipmentSlots() const { return m_equipmentSlots; }
    // Null until the creature is bound to a sprite manager.
    InventorySpace* GetInventory() const { return m_inventory; }

    // Spells: entries by spell key, two numbers each as the server lists them.
    void LockSpells();
    // Unlocking at 0 throws InvalidOperationException "Spells already unlocked."; reaching 0
    // raises SpellsChanged.
    void UnlockSpells();
    // (0, 0) removes the entry; an unchanged pair changes and raises nothing.
    void SetSpellEntry(const std::string& spellKey, std::int32_t first, std::int32_t second);
    std::pair<std::int32_t, std::int32_t> GetSpellEntry(const std::string& spellKey) const;
    std::vector<std::string> GetSpellList() const;
    void ClearSpellList();

    // Skills: the "Skill" family of the storage object.
    void LockSkills();
    // Unlocking at 0 throws InvalidOperationException "Skills already unlocked.".
    void UnlockSkills();
    std::vector<std::string> GetSkills() const;
    // GetSkills with each skill's GetSkill, read in one walk.
    std::vector<std::pair<std::string, float>> GetSkillLevels() const;
    float GetSkill(const std::string& skillKey) const;
    void SetSkill(const std::string& skillKey, float value);
    // Removes the own values.
    void ClearSkills();

    // Texts of the storage object under an entry key (empty without one).
    std::u16string GetSpellName(const std::string& key) const { return GetEntryText(key, "Name"); }
    std::u16string GetSkillName(const std::string& key) const { return GetEntryText(key, "Name"); }
    std::u16string GetSpellDescription(const std::string& key) const
    {
        return GetEntryText(key, "Description");
    }
    std::u16string GetSkillDescription(const std::string& key) const
    {
        return GetEntryText(key, "Description");
    }
    // "Art" when asked for art, else "Icon".
    std::string GetSpellArt(const std::string& key, bool art) const;
    std::string GetSkillArt(const std::string& key, bool art) const { return GetSpellArt(key, art); }
    // The skill that governs a spell.
    std::string GetEntrySkill(const std::string& key) const;

    // Party: joining while in one throws InvalidOperationException "Already in a party. This
    // should not have been called.", leaving outside one "Not in a party. This should not have
    // been called."; a null party throws NullPointerException.
    void JoinParty(Party* party);
    void LeaveParty();
    Party* GetParty() const { return m_party; }
    bool IsInParty() const { return m_party != nullptr; }

    void ShowSpeech(const std::u16string& text, std::uint8_t flag);
    // After the session changed the storage object or the display properties.
    void OnDataChanged();

    // The context-menu entries: Get Details, Move, Pick Up, Attack, Converse.
    std::size_t GetMenuEntryCount() const { return m_menuEntries.size(); }
    // An index at or past the count throws ArgumentOutOfRangeException.
    MenuAction* GetMenuEntry(std::size_t index) const;
    // The last entry that may be the default, has no qualifier and is enabled for the target (so
    // Converse, Attack, Pick Up, then Move); none for a target that targets nothing. A null target
    // throws the argument-null error.
    MenuAction* FindDefaultMenuEntry(ActionTarget* target);
    // The last enabled entry of that name and qualifier, or none.
    MenuAction* FindMenuEntry(ActionTarget* target, const std::string& name, const std::string& qualifier);
    // The default entry's action for the target, queued in place of the running order; false when
    // no entry applies.
    bool InvokeDefaultMenuEntry(ActionTarget* target);

    // The order of the "Selected Action" text property (a spell) on the target: SelectedActionRequested
    // is raised first, and a handler that sets its failed flag takes the order over (none, failed
    // set). An empty name gives none.
    Action* CreateSelectedAction(ActionTarget* target, bool& failed);
    // The same for a press that may be repeated or aimed at the actor; the order goes to the
    // target the handlers left in the arguments.
    Action* CreateSelectedAction(ActionTarget* target, bool repeated, bool targetsSelf, bool& failed);

    // Steps. Setting the next tile while moving throws InvalidOperationException "Cannot set the
    // next tile.", the current one while standing "Cannot make the next tile the current tile.".
    void SetNextTile(const TilePosition& tile);
    // Jumps there: actions interrupted, step abandoned.
    void PlaceAt(SpriteLocation* space, const TilePosition& tile);
    void CancelStep();
    bool IsMoving() const { return m_nextTile != GetCurrentTile(); }
    bool IsStanding() const { return !IsMoving(); }
    float GetStepProgress() const { return m_stepProgress; }
    float GetIdleTime() const { return m_idleTime; }
    // 1 outside a space or without a tile map; else from the step costs of the step's tiles.
    float GetTerrainSpeedFactor() const;
    float GetTerrainDepth() const;

    // Facing, in radians.
    void FaceTarget(ActionTarget* target, bool defer);
    void SetFacing(float angle);
    float GetFacing() const { return m_facing; }
    std::int32_t GetFacingDirection() const;
    TileStep GetFacingStep() const;
    void SetPendingFacing(float angle);
    void ClearPendingFacing() { m_hasPendingFacing = false; }
    void ApplyPendingFacing();

    // Animation requests: false when one of the kind waits.
    bool RequestAnimation(const std::string& state, std::int32_t kind);
    bool HasAnimationRequests() const { return !m_animationRequests.empty(); }
    const std::deque<AnimationRequest>& GetAnimationRequests() const { return m_animationRequests; }
    // Empties the requests and heads for "idle".
    void ClearAnimationRequests();

    // Art: the "Body" of a humanoid, else the "Art", through the art database.
    void BeginArtUpdate();
    void EndArtUpdate();
    void RequestArtUpdate();
    void UpdateArt();

    // The animation player's hooks: the view angle in degrees, the weapon-class code, whether the
    // current state may play on, the time of the current state.
    float GetFacingAngle() const override;
    std::string GetAnimationSuffix() const override;
    bool CanPlay(AnimationTransition* transition) override;
    bool AcceptAutomatic(AnimationTransition* transition) override;
    bool IsInterruptible(AnimationTransition* transition) override;
    void OnAdvanced() override;
    float GetDuration() const override;
    // The seconds the current state takes: walking by terrain and movement rate, attacking by
    // attack rate, casting fixed, else the animation's own.
    float GetStateTimeScale() const;
    // "BO", "SW", "TH", "KD", "PA" or empty, from the weapon and shield of a humanoid.
    std::string GetWeaponClassCode() const;

    // Death: the actions, the step and the requests end; quiet changes the state gently and plays
    // no particles.
    void Die(bool quiet);
    void Revive(bool quiet);
    void PlayAttackEffect(float angle, bool noParticle);
    void PlayBattleCry();
    void PlayTakeDamage();

    // Names, titles and relations.
    void SetNameOverride(const std::u16string& name) { m_nameOverride = name; }
    void ClearNameOverride() { m_nameOverride.clear(); }
    // The override, else the name of the level's rank, else "Name".
    std::u16string GetDisplayName() const;
    bool IsLocallyFriendly() const;
    bool IsFrozen() const;
    std::int32_t GetReputation() const;
    // "Ally", "Enemy", "Guildmate" or empty, from the relation tags the viewer's manager lists;
    // a null viewer throws NullPointerException.
    std::string GetGuildRelation(Creature* viewer) const;
    // The armor of the equipped items with bonuses, plus "Defense" / 5.
    float GetDefense() const;
    static std::u16string SkillLevelTitle(std::int32_t value, Localizer* localizer);
    static std::u16string ReputationTitle(std::int32_t value, Localizer* localizer);
    std::u16string GetPrimarySkillLevelTitle(Localizer* localizer) const;
    std::u16string GetReputationTitle(Localizer* localizer) const;
    // The titles of the relation tags, joined by ", "; null arguments throw.
    std::u16string GetAlignmentTitles(Creature* viewer, Localizer* localizer) const;
    std::u16string FormatTitle(Creature* viewer, Localizer* localizer) const;
    // The title line: reputation, skill level and specialization in the language's format.
    std::u16string BuildTitles(Localizer* localizer) const;

    // Events. SpeechShown and SpellCastRequested are the world contract's.
    Event<Creature>& ArtChanged() { return m_artChanged; }
    Event<Creature>& AttackRateChanged() { return m_attackRateChanged; }
    Event<Creature>& Died() { return m_died; }
    Event<Creature, SelectedActionEventArgs>& SelectedActionRequested() { return m_selectedActionRequested; }
    Event<::Corvanth::Creature, SpellEventArgs>& SpellCastRequested() { return CastSpell(); }
    Event<Creature>& DataChanged() { return m_dataChanged; }
    Event<Creature>& PartyChanged() { return m_partyChanged; }
    Event<Creature>& Revived() { return m_revived; }
    Event<::Corvanth::Creature, SpeechEventArgs>& SpeechShown() { return Speech(); }
    Event<Creature>& SkillsChanged() { return m_skillsChanged; }
    Event<Creature>& SpellsChanged() { return m_spellsChanged; }
    Event<Creature>& StepAbandoned() { return m_stepAbandoned; }
    Event<Creature>& StepCompleted() { return m_stepCompleted; }

    // One raiser per event, in the order above.
    virtual void OnArtChanged(EventArgs& args);
    virtual void OnAttackRateChanged(EventArgs& args);
    virtual void OnDied(EventArgs& args);
    virtual void OnSelectedActionRequested(SelectedActionEventArgs& args);
    virtual void OnSpellCastRequested(SpellEventArgs& args);
    virtual void OnDataChanged(EventArgs& args);
    virtual void OnPartyChanged(EventArgs& args);
    virtual void OnRevived(EventArgs& args);
    virtual void OnSpeechShown(SpeechEventArgs& args);
    virtual void OnSkillsChanged(EventArgs& args);
    virtual void OnSpellsChanged(EventArgs& args);
    virtual void OnStepAbandoned(EventArgs& args);
    virtual void OnStepCompleted(EventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(Creature); }

protected:
    ~Creature() override = default;

    // Binding to a manager builds the inventory, the rates and the equipment slots; unbinding
    // unbinds and drops them again.
    void OnInitializeParts() override;
    void OnUninitializeParts() override;

private:
    struct SpellNumbers
    {
        std::int32_t first = 0;
        std::int32_t second = 0;
    };

    std::u16string GetEntryText(const std::string& key, const char* textKey) const;
    StorageObject* FindEntry(const std::string& key) const;
    void CreateInventory();
    void CreateEquipmentSlot(const std::string& slotName);
    void OnEquipmentChanged();
    // SpellsChanged (or SkillsChanged) unless that list is locked.
    void RaiseListChanged(bool spells);

    // Movement and animation.
    void DropFinishedRequests();
    void StartRequest(const AnimationRequest& request);
    void AskForState(const std::string& state);
    void AdvanceStep(float timeStep);
    // Resets the next tile and the progress and raises StepAbandoned.
    void AbandonStep();
    float GetTileDepth(const TilePosition& tile) const;
    // The state the player stands in or heads into at the end of its transition.
    AnimationState* GetShownState() const;
    bool IsDefaultState(AnimationState* state) const;
    std::string GetRestingStateName() const;
    bool HasState(const std::string& name) const;
    bool MustFinishState() const;
    bool CanLeaveState() const;
    void PutIntoState(const std::string& state, bool quiet);
    void StartLegacyParticles(const char* key);
    ItemData* GetValidItem(const char* slotName) const;

    Event<Creature> m_artChanged;
    Event<Creature> m_attackRateChanged;
    Event<Creature> m_died;
    Event<Creature, SelectedActionEventArgs> m_selectedActionRequested;
    Event<Creature> m_dataChanged;
    Event<Creature> m_partyChanged;
    Event<Creature> m_revived;
    Event<Creature> m_skillsChanged;
    Event<Creature> m_spellsChanged;
    Event<Creature> m_stepAbandoned;
    Event<Creature> m_stepCompleted;
    float m_attackRate = 1.0f;
    float m_movementRate = 1.0f;
    bool m_dead = false;
    float m_facing = 0.0f;
    float m_idleTime = 0.0f;
    TilePosition m_nextTile;
    float m_stepProgress = 0.0f;
    float m_pendingFacing = 0.0f;
    bool m_hasPendingFacing = false;
    Party* m_party = nullptr;
    std::int32_t m_artLockCount = 0;
    bool m_artUpdatePending = false;
    std::int32_t m_skillLockCount = 0;
    std::int32_t m_spellLockCount = 0;
    std::u16string m_nameOverride;
    ActionQueue* m_actionQueue = nullptr;
    std::map<std::string, EquipmentSlotSpace*> m_equipmentSlots;
    std::map<std::string, SpellNumbers> m_spellEntries;
    std::vector<MenuAction*> m_menuEntries;
    std::deque<AnimationRequest> m_animationRequests;
    InventorySpace* m_inventory = nullptr;
};

} // namespace Corvanth::Model
