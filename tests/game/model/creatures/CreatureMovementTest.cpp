/*
 * Drives creatures by hand through steps, facing, death, animation requests, weapon codes and
 * sounds. Tests set a state, call Animate with a chosen number of seconds, and read back the
 * progress, tile, angle or state name. Progress grows by time multiplied by the movement rate, and
 * some changes, such as a delayed turn, take effect in the next Animate call. Events are counted
 * or logged by small listeners, so a test can tell one notification from two.
 */
#include "core/Exceptions.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/creatures/Creature.h"
#include "game/model/support/CreatureTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Creature;

// Joins name and variant with a bar, so one string shows which of the two was filled: "roar.wav|"
// is a named sound and "|battle cry" a variant.
class SoundLog : public virtual GCObject
{
public:
    void OnSound(SoundEventArgs& args) { sounds.push_back(args.GetName() + "|" + args.GetVariant()); }
    std::vector<std::string> sounds;
};

class CreatureMovementTest : public CreatureTest
{
};

TEST_F(CreatureMovementTest, AStepAdvancesByRateAndCompletesOnce)
{
    Creature* creature = NewPlacedCreature(DocumentBody().Float("Movement Rate", "2"));
    auto* completed = GC::New<EventCounter>();
    creature->StepCompleted().Subscribe<&EventCounter::OnRaised>(completed);

    creature->SetNextTile({6, 5, 0});
    // Progress is time multiplied by rate: 0.2 s at rate 2 gives 0.4 of a tile. The step goes one
    // tile east, so the ground offset in x is also 0.4.
    creature->Animate(0.2f);
    EXPECT_FLOAT_EQ(creature->GetStepProgress(), 0.4f);
    EXPECT_EQ(completed->count, 0);
    EXPECT_TRUE(creature->IsMoving());
    EXPECT_FLOAT_EQ(creature->GetGroundOffset().x, 0.4f);

    // Another 0.6 s adds 1.2 and brings the sum to 1.6. The step completes once, and the part
    // beyond 1 is dropped instead of starting a new step.
    creature->Animate(0.6f);
    EXPECT_EQ(completed->count, 1);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{6, 5, 0}));
    EXPECT_TRUE(creature->IsStanding());
    EXPECT_EQ(creature->GetStepProgress(), 0.0f);
    EXPECT_FLOAT_EQ(creature->GetFacing(), 0.0f);
}

TEST_F(CreatureMovementTest, RefusedNextTilesLeaveTheStepAlone)
{
    Creature* creature = NewPlacedCreature();
    // The current tile is refused as the next one, and the creature keeps standing.
    ExpectThrowText<InvalidOperationException>(
        [&] {
            creature->SetNextTile({5, 5, 0});
        },
        "Cannot make the next tile the current tile.");
    EXPECT_TRUE(creature->IsStanding());
    creature->SetNextTile({5, 6, 0});
    creature->Animate(0.25f);
    // A step under way cannot be redirected: the call throws, and both the target and the progress
    // of 0.25 stay as they were.
    ExpectThrowText<InvalidOperationException>(
        [&] {
            creature->SetNextTile({5, 4, 0});
        },
        "Cannot set the next tile.");
    EXPECT_EQ(creature->GetNextTile(), (TilePosition{5, 6, 0}));
    EXPECT_FLOAT_EQ(creature->GetStepProgress(), 0.25f);
}

TEST_F(CreatureMovementTest, PlacingAbandonsTheStepAndInterruptsActions)
{
    Creature* creature = NewPlacedCreature();
    auto* abandoned = GC::New<EventCounter>();
    creature->StepAbandoned().Subscribe<&EventCounter::OnRaised>(abandoned);
    creature->SetNextTile({6, 6, 0});
    creature->Animate(0.1f);
    // Placing the creature ends the step without completing it. The next tile becomes the new
    // tile, which is how a standing creature looks.
    creature->PlaceAt(m_space, {9, 9, 0});
    EXPECT_EQ(abandoned->count, 1);
    EXPECT_TRUE(creature->IsStanding());
    EXPECT_EQ(creature->GetNextTile(), (TilePosition{9, 9, 0}));
    EXPECT_EQ(creature->GetStepProgress(), 0.0f);
}

TEST_F(CreatureMovementTest, DeadCreaturesStandStillAndShowDeadUntilRevived)
{
    Creature* creature = NewPlacedCreature();
    auto* died = GC::New<EventCounter>();
    auto* revived = GC::New<EventCounter>();
    creature->Died().Subscribe<&EventCounter::OnRaised>(died);
    creature->Revived().Subscribe<&EventCounter::OnRaised>(revived);
    creature->SetNextTile({6, 5, 0});
    creature->Die(false);
    // The second call must do nothing, so the event is counted once.
    creature->Die(false);
    EXPECT_EQ(died->count, 1);
    EXPECT_TRUE(creature->IsDead());
    EXPECT_FALSE(creature->IsBlocking());
    EXPECT_TRUE(creature->IsStanding());
    // A dead creature ignores a next tile without throwing. A full second would have finished the
    // step at the default rate.
    creature->SetNextTile({6, 5, 0});
    creature->Animate(1.0f);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{5, 5, 0}));
    EXPECT_EQ(creature->GetStateName(), "dead");

    creature->Revive(false);
    EXPECT_EQ(revived->count, 1);
    EXPECT_EQ(creature->GetStateName(), "idle");
    EXPECT_TRUE(creature->IsStanding());
}

TEST_F(CreatureMovementTest, FacingTurnsTowardOtherTilesOnly)
{
    Creature* creature = NewPlacedCreature();
    creature->SetFacing(1.0f);
    // The creature's own tile gives no direction to turn to, so the facing stays at 1.0.
    auto* own = GC::New<ActionTarget>(TilePosition{5, 5, 0}, m_space);
    creature->FaceTarget(own, false);
    EXPECT_EQ(creature->GetFacing(), 1.0f);

    auto* north = GC::New<ActionTarget>(TilePosition{5, 2, 0}, m_space);
    // With true the turn waits: the facing is unchanged until the next Animate, and even zero
    // seconds are enough to apply it.
    creature->FaceTarget(north, true);
    EXPECT_EQ(creature->GetFacing(), 1.0f);
    creature->Animate(0.0f);
    EXPECT_FLOAT_EQ(creature->GetFacing(), Model::DirectionToAngle(2));
    // North is toward smaller y, so direction 2 is the step (0, -1).
    EXPECT_EQ(creature->GetFacingDirection(), 2);
    EXPECT_EQ(creature->GetFacingStep(), (TileStep{0, -1}));

    // A target without the creature's space causes no turn, although its tile differs from the
    // creature's own.
    auto* elsewhere = GC::New<ActionTarget>(TilePosition{1, 1, 0}, nullptr);
    creature->FaceTarget(elsewhere, false);
    EXPECT_FLOAT_EQ(creature->GetFacing(), Model::DirectionToAngle(2));
}

TEST_F(CreatureMovementTest, DirectionCodesGiveTheirStepAngles)
{
    // Each of the eight codes must survive the way to an angle and back. Codes outside 0 to 7 fall
    // back to angle 0.
    for (std::int32_t code = 0; code < 8; ++code)
        EXPECT_EQ(DirectionFromAngle(Model::DirectionToAngle(code)), code) << code;
    EXPECT_EQ(Model::DirectionToAngle(8), 0.0f);
    EXPECT_EQ(Model::DirectionToAngle(-1), 0.0f);
}

TEST_F(CreatureMovementTest, OneRequestOfEachKindWaits)
{
    Creature* creature = NewPlacedCreature();
    // The second argument decides what may wait together. While "attacking" waits under 0,
    // "casting" is refused under 0 but accepted under 1. The state name follows the first request,
    // and clearing the requests returns it to "idle".
    EXPECT_TRUE(creature->RequestAnimation("attacking", 0));
    EXPECT_FALSE(creature->RequestAnimation("attacking", 0));
    EXPECT_FALSE(creature->RequestAnimation("casting", 0));
    EXPECT_EQ(creature->GetAnimationRequests().size(), 1u);
    EXPECT_TRUE(creature->RequestAnimation("casting", 1));
    EXPECT_EQ(creature->GetStateName(), "attacking");
    creature->ClearAnimationRequests();
    EXPECT_FALSE(creature->HasAnimationRequests());
    EXPECT_EQ(creature->GetStateName(), "idle");
}

TEST_F(CreatureMovementTest, IdleIsAskedForOnlyAfterTwelveSecondsStanding)
{
    Creature* creature = NewPlacedCreature();
    GiveArt(creature);
    // This makes 11.9 s, one frame short of 12. The next frame adds 0.2 s and lands clearly past
    // the limit, so rounding in the summed floats cannot change the outcome.
    for (int frame = 0; frame < 119; ++frame)
        creature->Animate(0.1f);
    EXPECT_LT(creature->GetIdleTime(), Creature::kIdleSeconds);
    EXPECT_EQ(creature->GetStateName(), "walking");
    // The frame that reaches 12 s asks for "idle"; playing it starts the idle time again.
    creature->Animate(0.2f);
    EXPECT_EQ(creature->GetStateName(), "idle");
    EXPECT_EQ(creature->GetIdleTime(), 0.0f);
}

TEST_F(CreatureMovementTest, StateTimesFollowTheRates)
{
    Creature* creature =
        NewPlacedCreature(DocumentBody().Float("Movement Rate", "2").Float("Attack Rate", "4"));
    GiveArt(creature);
    // While standing, the scale is 1.59 divided by the movement rate, so rate 2 gives 0.795.
    EXPECT_FLOAT_EQ(creature->GetStateTimeScale(), 1.59f / 2.0f);
    creature->SetNextTile({6, 5, 0});
    EXPECT_TRUE(creature->CanPlay(creature->GetCurrentTransition()));

    creature->PlayAttackEffect(0.0f, true);
    // The attack becomes the current state in Animate, even with no time passing. Its scale is one
    // divided by the attack rate: 1 / 4 = 0.25.
    creature->Animate(0.0f);
    EXPECT_EQ(creature->GetCurrentStateName(), "attacking");
    EXPECT_FLOAT_EQ(creature->GetStateTimeScale(), 0.25f);
}

TEST_F(CreatureMovementTest, ViewAngleIsMeasuredFromSouthInDegrees)
{
    Creature* creature = NewPlacedCreature();
    creature->SetFacing(0.0f);
    EXPECT_FLOAT_EQ(creature->GetFacingAngle(), 270.0f);
    creature->SetFacing(1.0f);
    // Facing is in radians and is subtracted from 270 degrees. The factor matters: the more exact
    // 57.29578 would move the result by about 0.00013, which is more than EXPECT_FLOAT_EQ allows
    // at this size.
    EXPECT_FLOAT_EQ(creature->GetFacingAngle(), 270.0f - 57.29565f);
}

TEST_F(CreatureMovementTest, WeaponCodesComeFromTheValidWeaponAndShield)
{
    const auto item = [](const std::string& weaponType, bool twoHanded)
    {
        DocumentBody body;
        body.String("Type", "Weapon").Boolean("Two Handed", twoHanded);
        // An empty type leaves the entry out of the document, so the case tests a weapon with no
        // type at all.
        if (!weaponType.empty())
            body.String("Weapon Type", weaponType);
        return body;
    };
    struct Case
    {
        bool humanoid;
        std::string weaponType; // "-": no weapon
        bool twoHanded;
        bool shield;
        std::string code;
    };
    // A two-handed weapon gives TH whatever its type. A shield gives KD, alone or beside a sword,
    // but a weapon without a type gives no code even with a shield. Unknown types such as "Sling"
    // and creatures that are not humanoid give no code either.
    for (const Case& c : {Case{true, "Mace", true, false, "TH"}, Case{true, "Sword", false, false, "SW"},
                          Case{true, "Bow", false, false, "BO"}, Case{true, "Staff", false, false, "PA"},
                          Case{true, "-", false, true, "KD"}, Case{true, "", false, true, ""},
                          Case{true, "Sword", false, true, "KD"}, Case{true, "Sling", false, false, ""},
                          Case{false, "Bow", false, false, ""}, Case{true, "-", false, false, ""}})
    {
        DocumentBody body;
        body.Boolean("Humanoid", c.humanoid);
        AddSlots(body, {"Weapon", "Shield", "Armor"});
        if (c.weaponType != "-")
            body.Embed("Equipment[Weapon]", item(c.weaponType, c.twoHanded));
        if (c.shield)
            body.Embed("Equipment[Shield]", DocumentBody().String("Type", "Shield"));
        Creature* creature = NewCreature(body);
        EXPECT_EQ(creature->GetWeaponClassCode(), c.code) << c.weaponType << " shield " << c.shield;
        EXPECT_EQ(creature->GetAnimationSuffix(), c.code);
    }
}

TEST_F(CreatureMovementTest, SoundsPreferNamedSoundsThenTheVariant)
{
    struct Case
    {
        std::string creatureSound;
        std::string armorSound; // "-": no armor
        std::vector<std::string> sounds;
    };
    // A named sound is sent with an empty variant; without one the name is empty and the variant
    // says what happened. When damage is taken, the armor's sound comes before the creature's.
    // Armor with an empty sound counts as having none.
    for (const Case& c :
         {Case{"", "-", {"|battle cry", "|take damage"}}, Case{"roar.wav", "-", {"roar.wav|", "roar.wav|"}},
          Case{"roar.wav", "clang.wav", {"roar.wav|", "clang.wav|"}},
          Case{"", "", {"|battle cry", "|take damage"}}})
    {
        DocumentBody body;
        body.String("Sound (battle cry)", c.creatureSound).String("Sound (take damage)", c.creatureSound);
        AddSlots(body, {"Armor"});
        if (c.armorSound != "-")
            body.Embed("Equipment[Armor]",
                       DocumentBody().String("Type", "Armor").String("Sound (take damage)", c.armorSound));
        Creature* creature = NewCreature(body);
        auto* log = GC::New<SoundLog>();
        // The log is subscribed before the two calls, so it holds the battle cry first and the
        // damage sound second.
        creature->SoundRequested().Subscribe<&SoundLog::OnSound>(log);
        creature->PlayBattleCry();
        creature->PlayTakeDamage();
        EXPECT_EQ(log->sounds, c.sounds) << c.creatureSound << " / " << c.armorSound;
    }
}

} // namespace
} // namespace Corvanth::Testing
