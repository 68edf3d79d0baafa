/*
 * Checks the spell arguments and the spell reference against a creature whose template object
 * belongs to the test's own storage. SetUp creates the storage, writes one spell file and binds
 * the creature, so LoadData can go from the creature to its template and on to that storage. The
 * tests follow a name along this path: a good one yields the storage's object, a bad one fails
 * before the storage takes a handle.
 */
#include "world/sprites/SpellEventArgs.h"

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"
#include "world/GameContracts.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A creature whose data is an object of the test's storage.
class DataCreature : public Testing::StubCreature
{
public:
    explicit DataCreature(StorageObject* data) : m_data(data) {}
    StorageObject* GetTemplate() const override { return m_data; }

private:
    StorageObject* m_data;
};

class SpellEventArgsTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        storage = GC::New<ObjectStorage>(fileSystem);
        dir.WriteFile("Spells/Fire.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                      "<Object><Integers><Integer Key=\"Mana\" Value=\"7\"/></Integers></Object>\n");
        // Outside the data folder, where a name must never lead.
        secret.WriteFile("Secret.xml", "<Object/>");
        // The template is created with the storage, which ties the creature to it. The storage
        // therefore has to exist before this line.
        creature = NewSprite<DataCreature>(GC::New<StorageObject>(storage));
    }

    Testing::TempDir secret;
    ObjectStorage* storage = nullptr;
    DataCreature* creature = nullptr;
};

TEST_F(SpellEventArgsTest, ArgumentsNeedACasterAndCarryTheRefusal)
{
    auto* target = NewSprite();
    SpellEventArgs args(creature, target, "Fireball");
    EXPECT_EQ(args.GetSprite(), creature);
    EXPECT_EQ(args.GetTarget(), target);
    EXPECT_EQ(args.GetSpellName(), "Fireball");
    EXPECT_EQ(args.GetRefused(), 0);
    args.SetRefused(1);
    EXPECT_EQ(args.GetRefused(), 1);

    // Both pointers are null, yet the text names the sprite: a null target is accepted, as the
    // next arguments show.
    ExpectThrowText<NullPointerException>([] { SpellEventArgs args(nullptr, nullptr, "x"); },
                                          "sprite: Must not be null.");
    FlaggedSpellEventArgs flagged(creature, nullptr, "Heal", false, true);
    EXPECT_FALSE(flagged.GetFirstFlag());
    EXPECT_TRUE(flagged.GetSecondFlag());
    EXPECT_EQ(flagged.GetRefused(), 0);
    flagged.SetTarget(target);
    EXPECT_EQ(flagged.GetTarget(), target);
}

TEST_F(SpellEventArgsTest, SpellDataComesFromTheCreatureDataStorage)
{
    SpellReference spell(creature, "Spells/Fire.xml");
    EXPECT_EQ(spell.GetName(), "Spells/Fire.xml");
    StorageObject* data = spell.LoadData();
    EXPECT_EQ(data->GetInteger("Mana"), 7);
    // The same pointer comes back, so LoadData hands out the storage's own object and not a copy.
    EXPECT_EQ(data, storage->Get("Spells/Fire.xml"));

    ExpectThrowText<RuntimeException>([&] { SpellReference(creature, "").LoadData(); },
                                      "Requirement not met.");
    EXPECT_THROW(SpellReference(creature, "Spells/Ice.xml").LoadData(), FileNotFoundException);
    // No LoadData here: the constructor itself refuses a null creature.
    EXPECT_THROW(SpellReference(nullptr, "Spells/Fire.xml"), NullPointerException);
}

TEST_F(SpellEventArgsTest, SpellNamesThatLeaveTheDataFolderAreRefusedBeforeTheStorageLooks)
{
    // SetUp wrote this file, so the expected text must come from the name check and not from an
    // absent file.
    const std::string outside = "../" + secret.Path().filename().string() + "/Secret.xml";
    // The names climb with dots, start at a root with either slash, carry a drive letter or hold a
    // control character.
    const std::string names[] = {outside,
                                 "..",
                                 "Spells/../../Secret.xml",
                                 "/etc/passwd",
                                 "\\Spells\\Fire.xml",
                                 "C:Fire.xml",
                                 std::string("Fire\x01.xml"),
                                 std::string("Fire\n.xml")};
    for (const std::string& name : names)
    {
        // Taken before the load, so an equal count afterwards shows that the refused name left no
        // handle behind.
        const std::size_t handles = storage->GetHandleCount();
        ExpectThrowText<FileException>([&] { SpellReference(creature, name).LoadData(); },
                                       "Spell name leaves the data folder: '" + name + "'.");
        EXPECT_EQ(storage->GetHandleCount(), handles) << name;
    }
}

} // namespace
} // namespace Corvanth
