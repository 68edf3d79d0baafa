/*
 * Checks a creature bound to a sprite manager against the data it was made from: rates, spells,
 * skills, party, opacity, equipment slots, inventory and speech. A test builds a document with
 * DocumentBody, binds it through NewCreature, and then reads the outcome from the creature, from
 * its storage object, or from both. Event counters are subscribed after binding, so they count
 * what the test does and not what binding does. Storage and manager come from the CreatureTest
 * fixture, and tests that count sprites or unbind the creature call RemoveAll on that shared
 * manager.
 */
#include "game/model/creatures/Creature.h"

#include "core/Exceptions.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Party.h"
#include "game/model/creatures/Player.h"
#include "game/model/items/ItemData.h"
#include "game/model/support/CreatureTestSupport.h"
#include "support/ExpectThrowText.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Creature;

// Writes down the member callbacks in the order they arrive instead of acting on them. One
// comparison of the log then proves both that a callback came and when, and an empty log proves
// that a refused party was not told of the attempt.
class RecordingParty : public Model::Party
{
public:
    void OnMemberAdded(Model::Creature*) override { log.push_back("added"); }
    void OnMemberRemoved(Model::Creature*) override { log.push_back("removed"); }
    std::vector<std::string> log;
};

class CreatureDataTest : public CreatureTest
{
};

TEST_F(CreatureDataTest, SetAttackRateStoresAndRaisesOnlyForANewValue)
{
    Creature* creature = NewCreature(DocumentBody());
    auto* counter = GC::New<EventCounter>();
    creature->AttackRateChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // With an empty document the rate already counts as 1.0, so this call is no change: it raises
    // no event and leaves no own value behind in the storage object.
    creature->SetAttackRate(1.0f);
    EXPECT_EQ(counter->count, 0);
    EXPECT_FALSE(creature->GetStorageObject()->HasOwnFloat("Attack Rate"));

    // A different value has to show up in three places: one event, the getter, and an own value on
    // the creature's storage object.
    creature->SetAttackRate(2.5f);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(creature->GetAttackRate(), 2.5f);
    EXPECT_EQ(creature->GetStorageObject()->GetOwnFloat("Attack Rate"), 2.5f);
}

TEST_F(CreatureDataTest, BindingReadsTheRatesFromTheTemplate)
{
    // The numbers are given as text and parsed during binding. Both 1.5 and 2 are exact in a
    // float, so plain equality is enough here.
    Creature* creature = NewCreature(DocumentBody().Float("Attack Rate", "1.5").Float("Movement Rate", "2"));
    EXPECT_EQ(creature->GetAttackRate(), 1.5f);
    EXPECT_EQ(creature->GetMovementRate(), 2.0f);
}

TEST_F(CreatureDataTest, CorruptTemplatesGiveBoundedCreaturesThatStillMoveAndAttack)
{
    // One malformed document with the state the creature must still reach. The text in what is
    // added to each failed check, because all cases run through the same loop.
    struct Case
    {
        const char* what;
        DocumentBody body;
        std::size_t slots;
        std::size_t sprites; // the creature and its equipped items
    };
    const DocumentBody sword = DocumentBody().String("Type", "Weapon");
    // The first case claims 2147483647 slots but names none. It must end with 0 slots, and binding
    // must not work through the claimed length one by one. The rate cases have no slots either, so
    // their sprite count is just the creature itself.
    Case cases[] = {
        {"slot count 2^31-1", DocumentBody().Integer("string-array:Equipment Slots.Length", 2147483647), 0, 1},
        {"repeated slot names", DocumentBody(), 2, 2},
        {"movement rate 0", DocumentBody().Float("Movement Rate", "0"), 0, 1},
        {"attack rate 0", DocumentBody().Float("Attack Rate", "0"), 0, 1},
        {"negative rates", DocumentBody().Float("Attack Rate", "-2").Float("Movement Rate", "-1"), 0, 1},
    };
    // The body of the second case is completed here because AddSlots changes an existing document.
    // Of Weapon, Ring, Weapon two distinct names remain, hence 2 slots, and the embedded sword is
    // the second sprite. The index 1 depends on the order of the table, so a case inserted before
    // it needs a new index.
    AddSlots(cases[1].body, {"Weapon", "Ring", "Weapon"}).Embed("Equipment[Weapon]", sword);
    for (const Case& c : cases)
    {
        // The sprite count checked below covers the whole manager. Without this call the sprites
        // of the earlier cases would be added to it.
        m_manager->RemoveAll();
        // The capture has to start before NewCreature, since the malformed values are reported
        // while the creature is being bound. It ends right after, ahead of the checks and the
        // movement.
        testing::internal::CaptureStderr();
        Creature* creature = NewCreature(c.body);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(creature->GetEquipmentSlots().size(), c.slots) << c.what;
        EXPECT_EQ(m_manager->GetSpriteCount(), c.sprites) << c.what;
        // Any output passes: the test asks for a report but does not fix its wording.
        EXPECT_FALSE(written.empty()) << c.what << ": the malformed value is reported";
        // Zero and negative rates from the data must have been replaced by positive ones, because
        // the step below depends on a rate that makes progress.
        EXPECT_GT(creature->GetMovementRate(), 0.0f) << c.what;
        EXPECT_GT(creature->GetAttackRate(), 0.0f) << c.what;
        // A step completes in bounded time.
        creature->PlaceAt(m_space, {5, 5, 0});
        creature->SetNextTile({6, 5, 0});
        // The bound of 20 frames gives at most 20 * 0.25 = 5 units of animation time. A creature
        // that does not arrive then fails the tile check below instead of hanging the test.
        for (int frame = 0; frame < 20 && creature->IsMoving(); ++frame)
            creature->Animate(0.25f);
        EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{6, 5, 0})) << c.what;
    }
}

TEST_F(CreatureDataTest, LockedSpellsRaiseOnceWhenTheLastLockIsReleased)
{
    Creature* creature = NewCreature(DocumentBody());
    auto* counter = GC::New<EventCounter>();
    creature->SpellsChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // Locks are counted. After two locks the first unlock stays silent, and the second one raises
    // a single event that stands for both entries set in between.
    creature->LockSpells();
    creature->LockSpells();
    creature->SetSpellEntry("Data/Spells/1.xml", 3, 4);
    creature->SetSpellEntry("Data/Spells/2.xml", 1, 0);
    creature->UnlockSpells();
    EXPECT_EQ(counter->count, 0);
    creature->UnlockSpells();
    EXPECT_EQ(counter->count, 1);
    // One unlock more than there were locks throws, so the count cannot drop below zero. Skills
    // answer an unlock without a lock in the same way, with a text of their own.
    ExpectThrowText<InvalidOperationException>([&] { creature->UnlockSpells(); }, "Spells already unlocked.");
    ExpectThrowText<InvalidOperationException>([&] { creature->UnlockSkills(); }, "Skills already unlocked.");
    // The entries set while locked are stored at once or by the last unlock; either way they must
    // be complete here, including the pair with a zero in its second place. Just one zero does not
    // remove an entry.
    EXPECT_EQ(creature->GetSpellList(), (std::vector<std::string>{"Data/Spells/1.xml", "Data/Spells/2.xml"}));
    EXPECT_EQ(creature->GetSpellEntry("Data/Spells/1.xml"), std::make_pair(3, 4));
}

TEST_F(CreatureDataTest, ZeroSpellEntryRemovesOnlyAPresentEntry)
{
    Creature* creature = NewCreature(DocumentBody());
    auto* counter = GC::New<EventCounter>();
    creature->SpellsChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // The pair 0, 0 asks for removal. There is no entry to remove, so nothing changes and no event
    // is raised.
    creature->SetSpellEntry("absent", 0, 0);
    EXPECT_EQ(counter->count, 0);
    creature->SetSpellEntry("present", 2, 2);
    // Repeating the same pair is no change, so the two calls together count as one event.
    creature->SetSpellEntry("present", 2, 2);
    EXPECT_EQ(counter->count, 1);
    // This time the entry exists: 0, 0 takes it out of the list and raises the second event.
    creature->SetSpellEntry("present", 0, 0);
    EXPECT_EQ(counter->count, 2);
    EXPECT_TRUE(creature->GetSpellList().empty());
}

TEST_F(CreatureDataTest, SkillsAreTheSkillFamilyAndClearRemovesOnlyOwnValues)
{
    // The Swords value comes from the document and is inherited by the creature, which matters for
    // ClearSkills below.
    Creature* creature = NewCreature(DocumentBody().Float("Skill[Swords]", "12"));
    auto* counter = GC::New<EventCounter>();
    creature->SkillsChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // Equal to the inherited 12, so the call raises nothing.
    creature->SetSkill("Swords", 12.0f);
    EXPECT_EQ(counter->count, 0);
    // Axes is new, so it becomes an own value of the creature. The list then joins own and
    // inherited skills.
    creature->SetSkill("Axes", 3.0f);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(creature->GetSkills(), (std::vector<std::string>{"Axes", "Swords"}));
    // Clearing drops the own value Axes with one event. Swords is inherited, so it stays in the
    // list and still reads 12.
    creature->ClearSkills();
    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(creature->GetSkills(), (std::vector<std::string>{"Swords"}));
    EXPECT_EQ(creature->GetSkill("Swords"), 12.0f);
}

TEST_F(CreatureDataTest, PartyMisuseThrowsAndChangesNothing)
{
    Creature* creature = NewCreature(DocumentBody());
    auto* party = GC::New<RecordingParty>();
    auto* other = GC::New<RecordingParty>();
    auto* counter = GC::New<EventCounter>();
    creature->PartyChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // Leaving without a party throws and raises no event, which the count of 1 after the
    // successful join confirms.
    ExpectThrowText<InvalidOperationException>([&] { creature->LeaveParty(); },
                                               "Not in a party. This should not have been called.");
    creature->JoinParty(party);
    // The refusal has to come before anything is touched: the creature keeps its first party, the
    // other party hears nothing, and no second event is raised.
    ExpectThrowText<InvalidOperationException>([&] { creature->JoinParty(other); },
                                               "Already in a party. This should not have been called.");
    EXPECT_EQ(creature->GetParty(), party);
    EXPECT_TRUE(other->log.empty());
    EXPECT_EQ(counter->count, 1);
    creature->LeaveParty();
    EXPECT_FALSE(creature->IsInParty());
    // One callback for the join and one for the leave, in that order. The refused join of the
    // other party left no trace in this log either.
    EXPECT_EQ(party->log, (std::vector<std::string>{"added", "removed"}));
    EXPECT_EQ(counter->count, 2);
}

TEST_F(CreatureDataTest, OpacityFollowsInvisibleThenStealth)
{
    struct Case
    {
        bool invisible;
        bool stealth;
        float opacity;
    };
    // Invisible is decided first, so with both flags set the opacity is 0 and not 0.4. Stealth
    // counts when the creature is visible, and with neither flag it is fully opaque.
    for (const Case& c :
         {Case{true, false, 0.0f}, Case{true, true, 0.0f}, Case{false, true, 0.4f}, Case{false, false, 1.0f}})
    {
        Creature* creature =
            NewCreature(DocumentBody().Boolean("Invisible", c.invisible).Boolean("Stealth", c.stealth));
        EXPECT_EQ(creature->GetTargetOpacity(), c.opacity) << c.invisible << c.stealth;
        // Blocking follows Invisible alone: a stealthy creature at opacity 0.4 still blocks its
        // tile.
        EXPECT_EQ(creature->IsBlocking(), !c.invisible);
    }
}

TEST_F(CreatureDataTest, PlayerAnswersPlayerAndCreatureCreature)
{
    WriteObject("Data/Creatures/Templates/Creature.xml", DocumentBody().String("Name", "Someone"));
    StorageObject* creatureTemplate = m_storage->Get("Data/Creatures/Templates/Creature.xml");
    // Both objects are made from the same template, so the type name they answer with comes from
    // the factory that was called and not from the data.
    Model::Player* player = Model::Player::CreatePlayer(creatureTemplate);
    Creature* creature = Creature::CreateCreature(creatureTemplate);
    EXPECT_EQ(player->GetTypeName(), "Player");
    EXPECT_EQ(creature->GetTypeName(), "Creature");
    // The template becomes the parent of the new storage object. This is how the player gets the
    // name Someone without storing it.
    EXPECT_EQ(player->GetStorageObject()->GetParent(), creatureTemplate);
    EXPECT_EQ(player->GetDisplayName(), u"Someone");
    // A missing template is refused by both factories with an exception, not answered with a null
    // result.
    EXPECT_THROW(Creature::CreateCreature(nullptr), NullPointerException);
    EXPECT_THROW(Model::Player::CreatePlayer(nullptr), NullPointerException);
}

TEST_F(CreatureDataTest, SlotsAreBuiltInOrderAndEquippedFromTheTemplate)
{
    DocumentBody body;
    // AddSlots hands the document back, so the equipped item can be chained on. Shield stays
    // without an item to cover the empty slot.
    AddSlots(body, {"Weapon", "Shield"})
        .Embed("Equipment[Weapon]", DocumentBody().String("Type", "Weapon").String("Weapon Type", "Sword"));
    Creature* creature = NewCreature(body);
    auto* counter = GC::New<EventCounter>();
    creature->DataChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // An ASSERT, because the slot is dereferenced further down.
    ASSERT_NE(creature->FindEquipmentSlot("Shield"), nullptr);
    // An empty slot and an unknown one differ: Shield exists and holds null, while Armor further
    // down has no slot at all.
    EXPECT_EQ(creature->GetEquippedObject("Shield"), nullptr);
    EXPECT_TRUE(Model::IsEquipmentSlotSpace(creature->FindEquipmentSlot("Shield")));
    EXPECT_EQ(creature->FindEquipmentSlot("Shield")->GetOwner(), creature);
    ASSERT_NE(creature->GetEquippedItemData("Weapon"), nullptr);
    EXPECT_EQ(creature->GetEquippedItemData("Weapon")->GetType(), "Weapon");
    EXPECT_EQ(creature->FindEquipmentSlot("Armor"), nullptr);

    // Taking the item out of its slot is a data change of the creature.
    creature->FindEquipmentSlot("Weapon")->SetSingleObject(nullptr);
    // At least one event is required. The exact number for a single removal is left open on
    // purpose of the comparison, so extra events do not fail the test.
    EXPECT_GE(counter->count, 1);
    EXPECT_EQ(creature->GetEquippedObject("Weapon"), nullptr);
}

TEST_F(CreatureDataTest, UnbindingUnbindsTheItemSpaces)
{
    DocumentBody body;
    AddSlots(body, {"Weapon", "Shield"})
        .Integer("Inventory Width", 5)
        .Integer("Inventory Height", 2)
        .Embed("Equipment[Weapon]", DocumentBody().String("Type", "Weapon"));
    Creature* creature = NewCreature(body);
    Model::EquipmentSlotSpace* weapon = creature->FindEquipmentSlot("Weapon");
    // The pointers are collected while the creature is bound, because after unbinding it answers
    // null for its inventory and slots.
    std::vector<ManagedObject*> spaces{creature->GetInventory(), weapon,
                                       creature->FindEquipmentSlot("Shield")};
    // Makes sure that the spaces were bound to begin with. Otherwise the opposite check after
    // RemoveAll would also pass for spaces that had not been initialized at all.
    for (ManagedObject* space : spaces)
        ASSERT_TRUE(space->IsInitialized());
    auto* counter = GC::New<EventCounter>();
    creature->DataChanged().Subscribe<&EventCounter::OnRaised>(counter);

    // Removing everything at once removes the creature and its equipped item in one walk.
    m_manager->RemoveAll();
    for (ManagedObject* space : spaces)
        EXPECT_FALSE(space->IsInitialized());
    EXPECT_EQ(creature->GetInventory(), nullptr);
    EXPECT_EQ(creature->FindEquipmentSlot("Weapon"), nullptr);
    // The old slot no longer reports to the creature.
    counter->count = 0;
    // The counter was reset because the removal may itself have raised events. Emptying the old
    // slot must now leave it at 0, which shows that the subscription between slot and creature was
    // undone.
    weapon->SetSingleObject(nullptr);
    EXPECT_EQ(counter->count, 0);

    // Bound again, it gets spaces of its own again.
    creature->Initialize(m_manager);
    // Binding again builds new spaces instead of reviving the old ones: the Weapon slot is a
    // different object from the one kept above, and it is equipped from the data again.
    ASSERT_NE(creature->GetInventory(), nullptr);
    EXPECT_TRUE(creature->GetInventory()->IsInitialized());
    EXPECT_NE(creature->FindEquipmentSlot("Weapon"), weapon);
    EXPECT_NE(creature->GetEquippedObject("Weapon"), nullptr);
}

TEST_F(CreatureDataTest, InventoryTakesItsSizeFromDataAndRefusesMalformedSizes)
{
    // A requested size and the bounds the inventory must end up with. Empty bounds stand for a
    // refused size.
    struct Case
    {
        int width;
        int height;
        TileRectangle bounds;
    };
    // 64 by 64 is accepted and 65 by 64 is refused. The last two cases catch a limit tested on a
    // 32-bit product: -65536 * -65536 is 2^32, which wraps to 0, and 2147483647 squared wraps to
    // 1, so both would look small.
    for (const Case& c : {Case{5, 8, {0, 0, 5, 8}}, Case{64, 64, {0, 0, 64, 64}}, Case{65, 64, {}},
                          Case{-1, 4, {}}, Case{-65536, -65536, {}}, Case{2147483647, 2147483647, {}}})
    {
        testing::internal::CaptureStderr();
        Creature* creature = NewCreature(
            DocumentBody().Integer("Inventory Width", c.width).Integer("Inventory Height", c.height));
        const std::string errors = testing::internal::GetCapturedStderr();
        // Even with a refused size there is an inventory object, so callers get empty bounds
        // instead of null.
        ASSERT_NE(creature->GetInventory(), nullptr);
        EXPECT_TRUE(Model::IsInventorySpace(creature->GetInventory()));
        EXPECT_EQ(creature->GetInventory()->GetTileMap()->GetBounds(), c.bounds)
            << c.width << " x " << c.height;
        // The width test leaves room for a case of width 0, which would have empty bounds without
        // counting as refused.
        const bool refused = c.bounds == TileRectangle{} && c.width != 0;
        // Counting line breaks checks for exactly one report per refused size, and none for an
        // accepted one.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), refused ? 1 : 0) << errors;
    }
}

TEST_F(CreatureDataTest, SpaceTypeTestsGoByRunTimeType)
{
    auto* container = GC::New<Model::ContainerSpace>();
    // Given the same 4 by 16 bounds that a container has by default, so the two spaces cannot be
    // told apart by size.
    auto* inventory = GC::New<Model::InventorySpace>(TileRectangle{0, 0, 4, 16});
    auto* slot = GC::New<Model::EquipmentSlotSpace>();
    EXPECT_EQ(container->GetTileMap()->GetBounds(), (TileRectangle{0, 0, 4, 16}));
    EXPECT_TRUE(Model::IsContainerSpace(container));
    EXPECT_FALSE(Model::IsContainerSpace(inventory));
    EXPECT_FALSE(Model::IsInventorySpace(container));
    EXPECT_FALSE(Model::IsEquipmentSlotSpace(container));
    EXPECT_TRUE(Model::IsEquipmentSlotSpace(slot));
    // Null is answered with false, so callers need no check of their own before asking.
    EXPECT_FALSE(Model::IsInventorySpace(nullptr));
}

TEST_F(CreatureDataTest, SpeechIsRaisedThroughTheWorldContract)
{
    Creature* creature = NewCreature(DocumentBody());
    // Copies the text out of the arguments instead of keeping the reference, so the list can be
    // read after the event has ended.
    struct Listener : public virtual GCObject
    {
        void OnSpeech(SpeechEventArgs& args) { texts.push_back(args.GetText()); }
        std::vector<std::u16string> texts;
    };
    auto* listener = GC::New<Listener>();
    // The using declaration above makes plain Creature mean Model::Creature, so the world type is
    // written out in full. The subscription goes through that base type, while ShowSpeech is
    // called on the model type.
    static_cast<::Corvanth::Creature*>(creature)->Speech().Subscribe<&Listener::OnSpeech>(listener);
    creature->ShowSpeech(u"Hello", 1);
    EXPECT_EQ(listener->texts, std::vector<std::u16string>{u"Hello"});
    // With 5 entries the valid indexes are 0 to 4, so 5 is the first one that must throw.
    EXPECT_EQ(creature->GetMenuEntryCount(), 5u);
    EXPECT_THROW(creature->GetMenuEntry(5), ArgumentOutOfRangeException);
}

} // namespace
} // namespace Corvanth::Testing
