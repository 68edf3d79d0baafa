// Creatures as the server reports them: records, deaths and the forgetting of creatures the
// server no longer names.

#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Creature.h"
#include "game/session/handlers/CreatureUpdateHandler.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "platform/color/ColorEffect.h"
#include "world/sprites/Object.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Feeds creature packets to a session and inspects the creature sprites that result. The set-up
// writes small creature and object documents whose numbers the packets then refer to: class 3 is
// plain, class 4 a placeholder and class 5 has equipment slots. Records create or move a creature,
// look packets dress it, and death packets or long silence take it away. Creatures are looked up
// by the server's id, so a pointer has to be fetched before a death or a removal if the test wants
// to examine the creature afterwards.
class CreatureUpdateTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        folder.WriteFile("Data/Creatures/3.xml",
                         head + "<Strings><String Key=\"Name\" Value=\"Rat\"/></Strings></Object>\n");
        folder.WriteFile(
            "Data/Creatures/4.xml",
            head + "<Booleans><Boolean Key=\"Placeholder (Legacy)\" Value=\"True\"/></Booleans></Object>\n");
        folder.WriteFile("Data/Creatures/5.xml",
                         head + "<Integers><Integer Key=\"string-array:Equipment Slots.Length\" Value=\"3\"/>"
                                "</Integers><Strings><String Key=\"Equipment Slots[0]\" Value=\"Weapon\"/>"
                                "<String Key=\"Equipment Slots[1]\" Value=\"Helmet\"/>"
                                "<String Key=\"Equipment Slots[2]\" Value=\"Cape\"/></Strings></Object>\n");
        // Object 1 has a picture and object 2 has none, which gives the art codes that refer to
        // objects one case of each.
        folder.WriteFile("Data/Objects/1.xml",
                         head + "<Integers><Integer Key=\"Picture (locked down)\" Value=\"2100\"/>"
                                "</Integers></Object>\n");
        folder.WriteFile("Data/Objects/2.xml",
                         head + "<Strings><String Key=\"Type\" Value=\"Weapon\"/></Strings></Object>\n");
        // The documents are in the folder before the base set-up runs, so they are there for
        // whatever it loads; the session is used only after it.
        ClientSessionTest::SetUp();
        ASSERT_TRUE(WriteEmptyMap(2));
        session->GetPlayer();
    }

    Model::Creature* Find(std::int32_t id) const
    {
        // Null means either that no sprite has this id or that the sprite found is not a creature.
        return dynamic_cast<Model::Creature*>(session->GetSprites()->FindSprite("Creature", id));
    }
};

TEST_F(CreatureUpdateTest, AFullRecordCreatesTheCreatureAndAPlaceholderAsksForItsLookOnce)
{
    // A packet that ends after its leading byte holds no record and creates nothing.
    Deliver(kChannelCreatureRecords, Byte(2));
    EXPECT_EQ(Find(9), nullptr);

    const CreatureFields placeholder{.id = 9,
                                     .relation = 2,
                                     .classCode = 4,
                                     .x = 300,
                                     .y = 200,
                                     .z = 3,
                                     .health = 100,
                                     .mana = 5,
                                     .levelTens = 4};
    Deliver(kChannelCreatureRecords, Byte(2) + CreatureRecord(placeholder));
    Model::Creature* creature = Find(9);
    ASSERT_NE(creature, nullptr);
    // Class code 4 selects document 4, yet the property holds 3, one less than the number in the
    // record.
    EXPECT_EQ(creature->GetIntProperty("Velmor Class Code"), 3);
    EXPECT_EQ(creature->GetCurrentTile(), (TilePosition{300, 200, 3}));
    EXPECT_EQ(creature->GetIntProperty("Current Health"), 100);
    // The record gives no maximum. Health and mana are levels out of 127, so 127 is filled in for
    // both.
    EXPECT_EQ(creature->GetIntProperty("Max Health"), 127);
    EXPECT_EQ(creature->GetIntProperty("Current Mana"), 5);
    EXPECT_EQ(creature->GetIntProperty("Max Mana"), 127);
    // The level arrives in tens: 4 becomes 40.
    EXPECT_EQ(creature->GetIntProperty("Level"), 40);
    EXPECT_EQ(creature->GetIntProperty("Locally Hostile"), 1);
    EXPECT_EQ(creature->GetIntProperty("Locally Friendly"), 0);
    // A placeholder stays invisible until a look packet tells what it looks like.
    EXPECT_TRUE(creature->GetStorageObject()->GetBoolean("Invisible"));

    // The three-byte tile form carries no z; a second record of a known creature asks nothing.
    Deliver(kChannelCreatureRecords,
            Byte(2) + CreatureRecord({.id = 9, .classCode = 4, .x = 301, .y = 200, .z = 0}));
    EXPECT_EQ(creature->GetTargetTile(), (TilePosition{301, 200, 0}));
    // One request for two records: a 2, then id 9 as two bytes with the low one first.
    EXPECT_EQ(SentOn(kChannelCreatureAppearanceRequest), (std::vector<Bytes>{{2, 9, 0}}));
}

TEST_F(CreatureUpdateTest, ANearCreatureWalksToTheServersTileAFarOneJumpsAndAStillOneOnlyTurns)
{
    Deliver(kChannelCreatureRecords,
            Byte(2) + CreatureRecord({.id = 5, .classCode = 3, .x = 100, .y = 100, .z = 1}));
    Model::Creature* creature = Find(5);
    ASSERT_NE(creature, nullptr);
    ASSERT_NE(creature->GetSpace(), nullptr);
    const TilePosition start{100, 100, 1};

    struct Case
    {
        std::uint16_t x;
        std::uint16_t y;
        bool walks;
    };
    // The two cases sit on either side of the walking limit. From (100, 100) the offset (11, 10)
    // is about 14.9 tiles long and is walked, while (11, 11) is about 15.6 and is jumped.
    for (const Case& c : {Case{111, 110, true}, Case{111, 111, false}})
    {
        SCOPED_TRACE(c.y);
        // Back to the start before each case, so the distance does not depend on where the case
        // before left the creature.
        creature->PlaceAt(creature->GetSpace(), start);
        const TilePosition tile{c.x, c.y, 1};
        Deliver(kChannelCreatureRecords,
                Byte(2) +
                    CreatureRecord({.id = 5, .classCode = 3, .x = c.x, .y = c.y, .z = 1, .health = 90}));
        EXPECT_EQ(creature->GetTargetTile(), tile);
        // No frame runs in this test, so a walking creature is still on its start tile although
        // its target is already set.
        EXPECT_EQ(creature->GetCurrentTile(), c.walks ? start : tile);
        // The walk heads for the tile; after a jump it has nothing left to do.
        auto* walk = dynamic_cast<Model::MoveToAction*>(creature->GetActionQueue()->GetCurrent());
        EXPECT_EQ(walk != nullptr, c.walks);
        if (walk != nullptr)
        {
            EXPECT_EQ(walk->GetTarget()->GetTargetTile(), tile);
            EXPECT_EQ(walk->GetTarget()->GetSpace(), creature->GetSpace());
            // The walk has already chosen its first step, even before any time passes.
            EXPECT_NE(creature->GetNextTile(), start);
        }
        EXPECT_EQ(creature->GetIntProperty("Current Health"), 90);
    }

    // A step record (kind 2) keeps the server tile's level; on the current and server tile it only
    // turns, and not while an action runs.
    const auto step = [](std::uint16_t x, std::uint16_t y, std::uint8_t direction)
    {
        // The direction takes bits 0 to 2, x bits 3 to 11 and the low three bits of y bits 12 to
        // 14; the rest of y follows in a byte. For (111, 111) and direction 1 that is 1 + 888 +
        // 28672 = 29561, then 111 >> 3 = 13, and 13 * 8 + 7 gives 111 again.
        const std::uint16_t v = static_cast<std::uint16_t>(direction | (x & 511) << 3 | (y & 7) << 12);
        // The kind is in the low two bits and the creature id above them, so id 5 with kind 2 is
        // sent as 22.
        return Short(static_cast<std::uint16_t>(2 | 5 << 2)) + CompactShort(v) +
               Byte(static_cast<std::uint8_t>(y >> 3));
    };
    creature->PlaceAt(creature->GetSpace(), {111, 111, 1});
    ASSERT_TRUE(creature->GetActionQueue()->IsEmpty());
    // Current tile and server tile are both (111, 111, 1) here, so only the direction is left to
    // apply.
    Deliver(kChannelCreatureRecords, Byte(2) + step(111, 111, 1));
    EXPECT_FLOAT_EQ(creature->GetFacing(), Model::DirectionToAngle(1));
    EXPECT_TRUE(creature->GetActionQueue()->IsEmpty());
    Deliver(kChannelCreatureRecords, Byte(2) + step(112, 111, 2));
    // The step carries no level; the 1 comes from the server tile before it.
    EXPECT_EQ(creature->GetTargetTile(), (TilePosition{112, 111, 1}));
    EXPECT_FALSE(creature->GetActionQueue()->IsEmpty());
    // Creature and server tile agree again, so the move queued next is the one thing that can keep
    // the coming step from turning the creature.
    creature->PlaceAt(creature->GetSpace(), {112, 111, 1});
    creature->GetActionQueue()->AddSubAction(
        Model::CreateMoveToAction(TilePosition{120, 111, 1}, creature->GetSpace(), true, true, true));
    ASSERT_FALSE(creature->GetActionQueue()->IsEmpty());
    const float facing = creature->GetFacing();
    Deliver(kChannelCreatureRecords, Byte(2) + step(112, 111, 6));
    EXPECT_FLOAT_EQ(creature->GetFacing(), facing);
}

TEST_F(CreatureUpdateTest, LooksSetTheNameArtBodySlotsAndTintAndShowThePlaceholder)
{
    // Creature 6 is the placeholder and creature 7 the one with three equipment slots.
    Deliver(kChannelCreatureRecords, Byte(2) + CreatureRecord({.id = 6, .classCode = 4, .x = 10, .y = 10}) +
                                         CreatureRecord({.id = 7, .classCode = 5, .x = 12, .y = 10}));
    Model::Creature* placeholder = Find(6);
    ASSERT_NE(placeholder, nullptr);
    StorageObject* storage = placeholder->GetStorageObject();
    ASSERT_TRUE(storage->GetBoolean("Invisible"));

    struct Case
    {
        std::uint16_t code;
        bool humanoid;
        int art; // 0: no own "Art"
    };
    // Codes from 10000 count up from art 3001, so 10999 gives 3001 + 999 = 4000. 11000 takes the
    // picture of object 1, 12000 gives 16000, and the small code 5 gives 4000 + 5. Code 0 means
    // humanoid.
    const Case cases[] = {{10000, false, 3001}, {11000, false, 2100}, {12000, false, 16000},
                          {5, false, 4005},     {0, true, 0},         {10999, false, 4000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The cases run on one creature, each over the result of the last: code 0 has to remove
        // the art that code 5 set, and 10999 has to clear the humanoid flag again.
        Deliver(kChannelCreatureAppearance,
                CreatureLooksBytes({.map = 2, .id = 6, .name = "Old Tom  ", .art = c.code, .body = 3}));
        EXPECT_EQ(storage->GetBoolean("Humanoid"), c.humanoid);
        EXPECT_EQ(storage->HasOwnInteger("Art") ? storage->GetOwnInteger("Art") : 0, c.art);
    }
    // The creature's own value is removed, not set to false.
    EXPECT_FALSE(storage->HasOwnBoolean("Invisible"));
    // The two blanks that end the name in the packet are gone.
    EXPECT_EQ(placeholder->GetDisplayName(), u"Old Tom");
    EXPECT_EQ(storage->GetInteger("Body"), 100004);
    EXPECT_EQ(storage->GetString("Sex"), "Female");
    EXPECT_EQ(placeholder->GetStateName(), "idle");

    // An object without a picture keeps the art; so does one without a template (2 and 3 are
    // objects 2 and 3, object 3 has no document).
    for (const std::uint16_t code : {11001, 11002})
    {
        // Sets a known art first, 3001 + 1 = 3002, so that an art left alone can be told from one
        // cleared or replaced.
        Deliver(kChannelCreatureAppearance, CreatureLooksBytes({.id = 6, .art = 10001}));
        Deliver(kChannelCreatureAppearance, CreatureLooksBytes({.id = 6, .art = code}));
        EXPECT_EQ(storage->GetOwnInteger("Art"), 3002);
    }

    // Slots: the weapon object stays while its number stays, a slot the creature lacks is
    // skipped, 0 empties; the tint is stored once and the neutral one removes it.
    Model::Creature* dressed = Find(7);
    ASSERT_NE(dressed, nullptr);
    // Five of the eight numbers are set but the creature has three slots, so at least two numbers
    // find no slot and must be passed over without disturbing the others.
    CreatureLooks looks{.id = 7, .art = 0, .equipment = {2, 2, 2, 0, 0, 0, 2, 2}, .tint = {.red = 255}};
    Deliver(kChannelCreatureAppearance, CreatureLooksBytes(looks));
    Object* weapon = dressed->GetEquippedObject("Weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_NE(dressed->GetEquippedObject("Helmet"), nullptr);
    EXPECT_NE(dressed->GetEquippedObject("Cape"), nullptr);
    const std::string tint(dressed->GetStorageObject()->GetString("Colorization"));
    // The stored text is parsed back, so the test does not depend on how it is written. Red 255
    // scales by 255 / 128, about 1.99, and the second channel keeps a factor of 1.
    Matrix4 matrix;
    ColorEffect::Parse(matrix, tint, false);
    EXPECT_NEAR(matrix[0], 255.0f / 128.0f, 1e-3f);
    EXPECT_NEAR(matrix[5], 1.0f, 1e-3f);

    looks.equipment[2] = 0;
    Deliver(kChannelCreatureAppearance, CreatureLooksBytes(looks));
    // The same pointer as before: an unchanged number must not build a new object, while the
    // helmet's 0 empties its slot in the same packet.
    EXPECT_EQ(dressed->GetEquippedObject("Weapon"), weapon);
    EXPECT_EQ(dressed->GetEquippedObject("Helmet"), nullptr);
    EXPECT_EQ(dressed->GetStorageObject()->GetString("Colorization"), tint);
    looks.tint = {};
    Deliver(kChannelCreatureAppearance, CreatureLooksBytes(looks));
    EXPECT_FALSE(dressed->GetStorageObject()->HasOwnString("Colorization"));

    // An unknown id reads nothing after it, so a record cut after the id is no short packet.
    testing::internal::CaptureStdout();
    Deliver(kChannelCreatureAppearance, Byte(0) + Short(99));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // The same cut after a known id does report a short packet, so the silence above comes from
    // the unknown id and not from missing reports.
    Deliver(kChannelCreatureAppearance, Byte(0) + Short(6));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ipacket error"), std::string::npos);
}

TEST_F(CreatureUpdateTest, VitalsAndUnknownClassesEachTouchOnlyTheirOwnRecord)
{
    // The record of class 99 is reported and creates nothing, but it is still read to its end;
    // otherwise creature 8 behind it in the packet would be lost.
    testing::internal::CaptureStderr();
    Deliver(kChannelCreatureRecords,
            Byte(1) + CreatureRecord({.id = 7, .classCode = 99}) + CreatureRecord({.id = 8, .classCode = 3}));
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
    // The value holds two seven-bit halves, one for the health that is missing and one for the
    // mana. 0x0102 is 258 = 2 * 128 + 2, so both halves are 2: health 127 - 2 = 125 and mana 2.
    // 0x3FFF fills both halves, which leaves health 0 and mana 127.
    for (const Case& c : {Case{0, 127, 0}, Case{0x3FFF, 0, 127}, Case{0x0102, 125, 2}})
    {
        SCOPED_TRACE(c.value);
        // Vitals name no class, so the ones for the unknown id 77 cannot create a creature.
        Deliver(kChannelCreatureRecords, Byte(1) + CreatureVitals(8, c.value) + CreatureVitals(77, 0));
        EXPECT_EQ(creature->GetIntProperty("Current Health"), c.health);
        EXPECT_EQ(creature->GetIntProperty("Current Mana"), c.mana);
    }
    EXPECT_EQ(Find(77), nullptr);
}

TEST_F(CreatureUpdateTest, CreaturesTheServerStopsNamingArePrunedAndTheDeadAreNotRemovedTwice)
{
    Start();
    Deliver(kChannelCreatureRecords, Byte(1) + CreatureRecord({.id = 1, .classCode = 3}) +
                                         CreatureRecord({.id = 2, .classCode = 3}) +
                                         CreatureRecord({.id = 3, .classCode = 3}));
    Model::Creature* forgotten = Find(1);
    Model::Creature* dead = Find(2);
    Model::Creature* vanished = Find(3);
    ASSERT_NE(forgotten, nullptr);

    Deliver(kChannelCreatureDeath, CompactShort(2));
    // The dead creature gives up its id at once, though its sprite may still be fading. A lookup
    // by the server's id then no longer reaches it.
    EXPECT_EQ(dead->GetId(), -1);
    EXPECT_EQ(dead->GetIntProperty("Max Health"), 0);
    EXPECT_TRUE(dead->IsRemovalPending() || dead->IsFadingOut());

    // Times are in milliseconds. Nobody has been named for 3000 when the attack packet names
    // creature 3, which counts as a sign of life just as a record does.
    Frame(3000);
    Deliver(kChannelCreatureAttacks, CompactShort(3) + Byte(2));
    // Creature 1 has now been silent for 3000 + 2600 = 5600 and is dropped, creature 3 for only
    // 2600 and stays.
    Frame(2600);
    EXPECT_EQ(forgotten->GetManager(), nullptr);
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_NE(Find(3), nullptr);
    // This brings creature 3 to 2600 + 3000 = 5600 as well, and it goes the same way.
    Frame(3000);
    EXPECT_EQ(vanished->GetManager(), nullptr);
}

TEST_F(CreatureUpdateTest, WithoutDeathAnimationsADyingCreatureIsGoneAtOnce)
{
    Deliver(kChannelCreatureRecords, Byte(1) + CreatureRecord({.id = 4, .classCode = 3}));
    Model::Creature* creature = Find(4);
    ASSERT_NE(creature, nullptr);
    // A handler of its own, so that the setting can be given instead of read from the store.
    auto* handler = GC::New<CreatureUpdateHandler>(session);
    handler->SetNoDeathAnimations([] { return true; });
    // The packet is given a pointer and a length, so the bytes are held in a local that lives as
    // long as the packet does.
    Bytes payload = CompactShort(4);
    ipacket packet(kChannelCreatureDeath, payload.data(), static_cast<std::uint32_t>(payload.size()));
    NetworkPacketEventArgs args(&packet);
    EXPECT_TRUE(handler->HandlePacket(args));
    EXPECT_EQ(creature->GetId(), -1);
    // No frame has run since the packet, so the removal happened inside the handler, without a
    // fade.
    EXPECT_EQ(creature->GetManager(), nullptr);
}

} // namespace
} // namespace Corvanth
