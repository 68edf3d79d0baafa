// Creatures as the server reports them: records, deaths and the forgetting of creatures the
// server no longer names.

#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/session/handlers/CreatureUpdateHandler.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class CreatureUpdateTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        folder.WriteFile("Data/Creatures/3.xml", head + "<Strings><String Key=\"Name\" Value=\"Rat\"/></Strings></Object>\n");
        folder.WriteFile("Data/Creatures/4.xml",
                         head + "<Booleans><Boolean Key=\"Placeholder (Legacy)\" Value=\"True\"/></Booleans></Object>\n");
        ClientSessionTest::SetUp();
        session->GetPlayer();
    }

    Model::Creature* Find(std::int32_t id) const
    {
        return dynamic_cast<Model::Creature*>(session->GetSprites()->FindSprite("Creature", id));
    }
};

TEST_F(CreatureUpdateTest, AFullRecordCreatesTheCreatureAndAPlaceholderAsksForItsLookOnce)
{
    Deliver(6, Byte(2));
    EXPECT_EQ(Find(9), nullptr);

    const CreatureFields placeholder{.id = 9, .relation = 2, .classCode = 4, .x = 300, .y = 200, .z = 3, .health = 100,
                                     .mana = 5, .levelTens = 4};
    Deliver(6, Byte(2) + CreatureRecord(placeholder));
    Model::Creature* creature = Find(9);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetIntProperty("Velmor Class Code"), 3);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{300, 200, 3}));
    EXPECT_EQ(creature->GetIntProperty("Current Health"), 100);
    EXPECT_EQ(creature->GetIntProperty("Max Health"), 127);
    EXPECT_EQ(creature->GetIntProperty("Current Mana"), 5);
    EXPECT_EQ(creature->GetIntProperty("Max Mana"), 127);
    EXPECT_EQ(creature->GetIntProperty("Level"), 40);
    EXPECT_EQ(creature->GetIntProperty("Locally Hostile"), 1);
    EXPECT_EQ(creature->GetIntProperty("Locally Friendly"), 0);
    EXPECT_TRUE(creature->GetStorageObject()->GetBoolean("Invisible"));

    // The three-byte tile form carries no z; a second record of a known creature asks nothing.
    Deliver(6, Byte(2) + CreatureRecord({.id = 9, .classCode = 4, .x = 301, .y = 200, .z = 0}));
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{301, 200, 0}));
    EXPECT_EQ(SentOn(55), (std::vector<Bytes>{{2, 9, 0}}));
}

TEST_F(CreatureUpdateTest, VitalsAndUnknownClassesEachTouchOnlyTheirOwnRecord)
{
    testing::internal::CaptureStderr();
    Deliver(6, Byte(1) + CreatureRecord({.id = 7, .classCode = 99}) + CreatureRecord({.id = 8, .classCode = 3}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("class 99"), std::string::npos);
    EXPECT_EQ(Find(7), nullptr);
    Model::Creature* creature = Find(8);
    ASSERT_NE(creature, nullptr);

    struct Case
    {
        std::uint16_t value;
        int health;
        int mana;
    };
    for (const Case& c : {Case{0, 127, 0}, Case{0x3FFF, 0, 127}, Case{0x0102, 125, 2}})
    {
        SCOPED_TRACE(c.value);
        Deliver(6, Byte(1) + CreatureVitals(8, c.value) + CreatureVitals(77, 0));
        EXPECT_EQ(creature->GetIntProperty("Current Health"), c.health);
        EXPECT_EQ(creature->GetIntProperty("Current Mana"), c.mana);
    }
    EXPECT_EQ(Find(77), nullptr);
}

TEST_F(CreatureUpdateTest, CreaturesTheServerStopsNamingArePrunedAndTheDeadAreNotRemovedTwice)
{
    Start();
    Deliver(6, Byte(1) + CreatureRecord({.id = 1, .classCode = 3}) + CreatureRecord({.id = 2, .classCode = 3}) +
                   CreatureRecord({.id = 3, .classCode = 3}));
    Model::Creature* forgotten = Find(1);
    Model::Creature* dead = Find(2);
    Model::Creature* vanished = Find(3);
    ASSERT_NE(forgotten, nullptr);

    Deliver(8, CompactShort(2));
    EXPECT_EQ(dead->GetId(), -1);
    EXPECT_EQ(dead->GetIntProperty("Max Health"), 0);
    EXPECT_TRUE(dead->IsRemovalPending() || dead->IsFadingOut());

    Frame(3000);
    Deliver(27, CompactShort(3) + Byte(2));
    Frame(2600);
    EXPECT_EQ(forgotten->GetManager(), nullptr);
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_NE(Find(3), nullptr);
    Frame(3000);
    EXPECT_EQ(vanished->GetManager(), nullptr);
}

TEST_F(CreatureUpdateTest, WithoutDeathAnimationsADyingCreatureIsGoneAtOnce)
{
    Deliver(6, Byte(1) + CreatureRecord({.id = 4, .classCode = 3}));
    Model::Creature* creature = Find(4);
    ASSERT_NE(creature, nullptr);
    // A handler of its own, so that the setting can be given instead of read from the store.
    auto* handler = GC::New<CreatureUpdateHandler>(session);
    handler->SetNoDeathAnimations([] { return true; });
    Bytes payload = CompactShort(4);
    ipacket packet(8, payload.data(), static_cast<std::uint32_t>(payload.size()));
    NetworkPacketEventArgs args(&packet);
    EXPECT_TRUE(handler->HandlePacket(args));
    EXPECT_EQ(creature->GetId(), -1);
    EXPECT_EQ(creature->GetManager(), nullptr);
}

} // namespace
} // namespace Corvanth
