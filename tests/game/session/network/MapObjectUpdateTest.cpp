// Items on the map, portals, plants and firewalls as the server reports them, placed in the own
// player's space.

#include "game/model/creatures/Player.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"
#include "world/sprites/Firewall.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Plant.h"
#include "world/sprites/Portal.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Hears the sounds of every sprite that enters the space.
class DropSoundRecorder : public virtual GCObject
{
public:
    void OnSpriteAdded(SpriteEventArgs& args)
    {
        // The subscription happens only once the sprite has been added, so the recorder hears a
        // drop sound only if it is raised after SpriteAdded.
        args.GetSprite()->SoundRequested().Subscribe<&DropSoundRecorder::OnSound>(this);
    }
    void OnSound(SoundEventArgs& args) { sounds.push_back(args.GetName()); }
    std::vector<std::string> sounds;
};

class MapObjectUpdateTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        // Object number 1 is the one the Objects helper sends. Its drop sound, clink.wav, is the
        // name the locked-down test expects to hear.
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        folder.WriteFile(
            "Data/Objects/1.xml",
            head + "<Strings><String Key=\"Sound (drop)\" Value=\"clink.wav\"/></Strings></Object>\n");
        ClientSessionTest::SetUp();
        ASSERT_TRUE(WriteEmptyMap(2));
        space = session->LoadMap(2);
        ASSERT_NE(space, nullptr);
        // The player has to stand on map 2 before any record is delivered, because the tests
        // expect reported sprites in this same space.
        session->GetPlayer()->PlaceAt(space, {50, 50, 0});
    }

    // Null means either that no sprite is registered under this type name and id, or that the
    // sprite found is not a T. The type name is part of the lookup, so a portal and an object can
    // both be asked for under id 5.
    template <typename T>
    T* Find(const char* type, std::int32_t id) const
    {
        return dynamic_cast<T*>(session->GetSprites()->FindSprite(type, id));
    }
    // Sends a single record of object number 1 at height 2, which is why the tiles expected
    // further down have 2 as their third number.
    void Objects(std::uint8_t channel, std::uint16_t id, std::uint16_t x, std::uint16_t y,
                 bool lockedDown = false)
    {
        Deliver(
            channel,
            MapObjectRecord(
                {.id = id, .item = {.objectNumber = 1}, .x = x, .y = y, .z = 2, .lockedDown = lockedDown}));
    }

    GridSpace* space = nullptr;
};

TEST_F(MapObjectUpdateTest, ObjectsJumpSlideOrReplacePortalsOfTheirId)
{
    // One packet carries two records: the portal is created, while the record with an empty item
    // creates no object 6.
    Deliver(kChannelObjects, MapObjectRecord({.id = 5, .portal = true, .x = 300, .y = 450, .z = 1}) +
                                 MapObjectRecord({.id = 6, .item = {}, .x = 10, .y = 10}));
    Portal* portal = Find<Portal>("Portal", 5);
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->GetCurrentTile(), (TilePosition{300, 450, 1}));
    EXPECT_EQ(portal->GetSpace(), space);
    EXPECT_EQ(Find<Object>("Object", 6), nullptr);

    // The same id now arrives as an item, so the portal loses its manager and an object takes its
    // place.
    Objects(141, 5, 100, 100);
    EXPECT_EQ(portal->GetManager(), nullptr);
    Object* object = Find<Object>("Object", 5);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetItemData(), nullptr);

    struct Step
    {
        std::uint8_t channel;
        std::uint16_t x;
        bool slides;
    };
    // Each step starts at column 100. On channel 143 a move of 20 columns to 120 slides, while 26
    // columns to 126 is a jump. Channels 141 and 142 jump even over one or two columns.
    for (const Step& step :
         {Step{143, 120, true}, Step{143, 126, false}, Step{141, 101, false}, Step{142, 102, false}})
    {
        SCOPED_TRACE(testing::Message() << int(step.channel) << " " << step.x);
        // Puts the object back at column 100, so that a slide or jump of the previous step cannot
        // affect this one.
        Objects(141, 5, 100, 100);
        Objects(step.channel, 5, step.x, 100);
        // Updates move the existing sprite and do not create a second one, so pointers held by
        // other code stay current.
        EXPECT_EQ(Find<Object>("Object", 5), object);
        EXPECT_EQ(object->GetTargetTile(), (TilePosition{step.x, 100, 2}));
        // A slide sets the target at once but leaves the current tile behind: for the first step
        // the target is column 120 and the current column is still 100. After a jump both are
        // equal.
        EXPECT_EQ(object->GetCurrentTile().x, step.slides ? 100 : step.x);
    }

    // "-" removes, any other op nothing.
    Deliver(kChannelRemoveObject, Byte('+') + Short(5));
    EXPECT_EQ(object->GetManager(), session->GetSprites());
    Deliver(kChannelRemoveObject, Byte('-') + Short(5));
    EXPECT_EQ(object->GetManager(), nullptr);
}

TEST_F(MapObjectUpdateTest, LockedDownObjectsSitAtTheCentreAndOnlyNewOnesSoundTheirDrop)
{
    auto* recorder = GC::New<DropSoundRecorder>();
    space->GetMapSprites()->SpriteAdded().Subscribe<&DropSoundRecorder::OnSpriteAdded>(recorder);
    // Three deliveries give one sound. The first creates object 7 on channel 142 and sounds, the
    // second finds object 7 already there, and the third creates object 8 on channel 141, which
    // stays silent.
    Objects(142, 7, 20, 20);
    Objects(142, 7, 20, 20);
    Objects(141, 8, 21, 20);
    EXPECT_EQ(recorder->sounds, std::vector<std::string>{"clink.wav"});

    Object* object = Find<Object>("Object", 7);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsScattered());
    // The scatter offset must survive a repeated report of the same tile, or objects would shift
    // about on each update.
    const Vector3f offset = object->GetScatterOffset();
    Objects(141, 7, 20, 20);
    EXPECT_EQ(object->GetScatterOffset(), offset);
    // A locked-down report changes an object that already exists: scattering ends and the offset
    // returns to zero.
    Objects(141, 7, 22, 20, true);
    EXPECT_FALSE(object->IsScattered());
    EXPECT_EQ(object->GetLockedDown(), 1);
    EXPECT_EQ(object->GetScatterOffset(), (Vector3f{0, 0, 0}));
}

TEST_F(MapObjectUpdateTest, PlantsShowTheirGrowthAndFirewallsComeOnceAndEnd)
{
    struct Case
    {
        std::uint8_t growth;
        float health;
        const char* state;
    };
    // The expected health equals bits 3 to 6 of the growth byte divided by 15. 0x2B holds 5 there,
    // giving 5/15, and 0x7F holds 15, giving 1. 0x80 holds 0, so the top bit adds nothing to
    // health.
    for (const Case& c :
         {Case{0x7F, 1.0f, "state5"}, Case{0x80, 0.0f, "state1"}, Case{0x2B, 5.0f / 15.0f, "state2"}})
    {
        SCOPED_TRACE(int(c.growth));
        // Plant id 4 is reused for each case, so the second and third records also show that a
        // later report overrides the earlier growth.
        Deliver(kChannelPlantsScrambled, Scrambled(PlantRecord(4, c.growth, 2, 30, 31, 1)));
        Plant* plant = Find<Plant>("Plant", 4);
        ASSERT_NE(plant, nullptr);
        EXPECT_FLOAT_EQ(plant->GetHealth(), c.health);
        EXPECT_EQ(plant->GetPlantState(), c.state);
        EXPECT_EQ(plant->GetCurrentTile(), (TilePosition{30, 31, 1}));
    }
    Deliver(kChannelRemovePlantsScrambled, Scrambled(CompactShort(4)));
    EXPECT_EQ(Find<Plant>("Plant", 4), nullptr);

    Deliver(kChannelFirewalls, FirewallRecord(9, 40, 41, 0));
    Firewall* firewall = Find<Firewall>("Firewall", 9);
    ASSERT_NE(firewall, nullptr);
    EXPECT_LE(firewall->GetDelay(), 0.5f);
    // A second record for a living firewall id is ignored, position included: the wall stays at
    // column 40 although the record says 45.
    Deliver(kChannelFirewalls, FirewallRecord(9, 45, 41, 0));
    EXPECT_EQ(firewall->GetCurrentTile(), (TilePosition{40, 41, 0}));
    Deliver(kChannelEndFirewalls, CompactShort(9));
    // Ending a firewall takes away its id and marks it as being destroyed. The test checks the
    // pointer it already holds, since a lookup by id 9 could no longer match.
    EXPECT_EQ(firewall->GetId(), -1);
    EXPECT_TRUE(firewall->IsDestroying());
}

} // namespace
} // namespace Corvanth
