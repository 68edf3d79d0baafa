/*
 * Takes items, objects, portals, firewalls, plants, projectiles and free-standing effects through
 * their state changes and checks what they show, which sounds they ask for and where they stand.
 * The fixture enters the test folder, writes an art database and loads it, so a picture id becomes
 * an archive name that a test can read back. For objects the path runs from the item's template
 * through a picture key to the id and the archive, with the controlled creature's sex supplied by
 * way of the observable list. Moving sprites are stepped by hand with Animate, effects through the
 * manager's Refresh.
 */
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/support/WorldTestSupport.h"
#include "world/sprites/Firewall.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/GameContracts.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/Plant.h"
#include "world/sprites/Portal.h"
#include "world/sprites/Projectile.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// An item whose template the test fills.
class TestItem : public ItemData
{
public:
    explicit TestItem(StorageObject* itemTemplate) : m_template(itemTemplate) {}
    StorageObject* GetTemplate() const override { return m_template; }
    // The item holds its template by a plain pointer, so it must report it here for the collector
    // to keep the template alive.
    void Trace() override { GC::AddRoot(m_template); }

private:
    StorageObject* m_template;
};

// A creature with a template.
class TemplatedCreature : public Testing::StubCreature
{
public:
    explicit TemplatedCreature(StorageObject* creatureTemplate) : m_template(creatureTemplate) {}
    StorageObject* GetTemplate() const override { return m_template; }

private:
    StorageObject* m_template;
};

// Steers one creature.
class CreatureController : public GameViewController
{
public:
    // Null until a test sets the creature, which has to happen before Activate.
    GCObject* GetControlled() override { return creature; }
    std::vector<Sprite*> GetControlledSprites() override { return {}; }
    GCObject* Query() override { return nullptr; }

    Creature* creature = nullptr;
};

// Counts change events, so that the total at the end of a test shows which calls raised one.
class ItemChangeCounter : public virtual GCObject
{
public:
    void OnChanged() { ++count; }
    int count = 0;
};

// Records the sound requests of a sprite.
class DropSoundLog : public virtual GCObject
{
public:
    void OnSound(SoundEventArgs& args) { sounds.push_back(args.GetName()); }
    std::vector<std::string> sounds;
};

// Runs inside the test folder with an art database of a few pictures.
class SpriteKindsTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        m_previous = std::filesystem::current_path();
        // Load takes no path, so the working folder must already be the test folder when it runs.
        std::filesystem::current_path(dir.Path());
        std::string rows;
        // Each id gets an archive named after it, 500 giving art500.pc3, so the archive name tells
        // which picture was chosen. Id 777 is left out on purpose: the object test uses it as a
        // picture the art lacks.
        for (int id : {500, 501, 502, 31000, 32000, 32001, 40000})
        {
            const std::string text = std::to_string(id);
            rows += "INSERT INTO entries VALUES (" + text + ", " + text + ", NULL);";
            rows += "INSERT INTO entry_files VALUES (" + text + ", 'art" + text + ".pc3', 32, 32);";
        }
        Testing::WriteArtDatabase(dir / "Data/Art.frc", rows);
        ArtDatabase::Load();
        storage = GC::New<ObjectStorage>(fileSystem);
        manager->SetObjectStorage(storage);
    }
    void TearDown() override
    {
        // Archive opens still under way finish first, before the database is emptied and the
        // working folder changes beneath them.
        WaitForArchiveOpens();
        ArtDatabase::Clear();
        // The working folder belongs to the whole process, so later tests would start in this
        // test's folder if it were not put back.
        std::filesystem::current_path(m_previous);
        WorldTest::TearDown();
    }

    StorageObject* NewTemplate() { return GC::New<StorageObject>(storage); }

    ObjectStorage* storage = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(SpriteKindsTest, PictureKeysNameTheKindAndTheSex)
{
    struct Case
    {
        ItemPictureKind kind;
        const char* sex;
        const char* key;
    };
    const Case cases[] = {
        {ItemPictureKind::OnMap, "", "Picture (on map)"},
        {ItemPictureKind::LockedDown, "", "Picture (locked down)"},
        {ItemPictureKind::InInventory, "", "Picture (in inventory)"},
        {ItemPictureKind::Portrait, "Female", "Picture (portrait) (sex: Female)"},
    };
    StorageObject* itemTemplate = NewTemplate();
    // The ids run from 101 to 104, one per key, so a lookup under the wrong key gives a wrong
    // number and cannot pass by chance.
    std::int32_t artId = 100;
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemData::GetPictureKey(c.kind, c.sex), c.key);
        itemTemplate->SetInteger(c.key, ++artId);
        EXPECT_EQ(ItemData::GetPicture(itemTemplate, c.kind, c.sex), artId) << c.key;
    }
    // The template has a portrait for Female only. Asking without a sex finds nothing and gives 0:
    // the fallback leads from a sex to no sex, not the other way.
    EXPECT_EQ(ItemData::GetPicture(itemTemplate, ItemPictureKind::Portrait, ""), 0);
    EXPECT_EQ(ItemData::GetPicture(nullptr, ItemPictureKind::OnMap, ""), 0);
}

TEST_F(SpriteKindsTest, PicturesFallBackToTheOneForNoSexThenToTheMapPicture)
{
    struct Case
    {
        std::vector<std::pair<const char*, std::int32_t>> stored;
        ItemPictureKind kind;
        const char* sex;
        std::int32_t picture;
    };
    // The lookup tries the key with the sex, then the key without it, and for LockedDown then the
    // map picture without a sex. That last step drops the sex: with just the Female map picture
    // stored, LockedDown for Female gives 0. InInventory has no step to the map picture, and a
    // kind outside the enumeration gives 0 even though a map picture is stored.
    const Case cases[] = {
        {{{"Picture (on map)", 500}}, ItemPictureKind::OnMap, "Male", 500},
        {{{"Picture (on map)", 500}, {"Picture (on map) (sex: Male)", 510}}, ItemPictureKind::OnMap, "Male", 510},
        {{{"Picture (on map)", 500}}, ItemPictureKind::LockedDown, "", 500},
        {{{"Picture (on map)", 500}}, ItemPictureKind::LockedDown, "Female", 500},
        {{{"Picture (on map) (sex: Female)", 520}}, ItemPictureKind::LockedDown, "Female", 0},
        {{{"Picture (on map)", 500}}, ItemPictureKind::InInventory, "Male", 0},
        {{{"Picture (on map)", 500}}, static_cast<ItemPictureKind>(7), "", 0},
    };
    for (const Case& c : cases)
    {
        // A new template for each case, because keys left from an earlier case would satisfy a
        // later lookup.
        StorageObject* itemTemplate = NewTemplate();
        for (const auto& [key, value] : c.stored)
            itemTemplate->SetInteger(key, value);
        EXPECT_EQ(ItemData::GetPicture(itemTemplate, c.kind, c.sex), c.picture)
            << static_cast<int>(c.kind) << " " << c.sex;
    }
}

TEST_F(SpriteKindsTest, ObjectShowsThePictureForItsStateAndTheCurrentCreaturesSex)
{
    StorageObject* itemTemplate = NewTemplate();
    itemTemplate->SetInteger("Picture (on map)", 500);
    itemTemplate->SetInteger("Picture (locked down)", 501);
    itemTemplate->SetInteger("Picture (on map) (sex: Female)", 502);
    // A bound object with item data needs the world's observable list.
    auto* object = NewSprite<Object>();
    // The item is already stored when this throws: further down, UpdateFromItemData shows art500
    // without a second SetItemData. The counter is subscribed later, so this attempt is not in its
    // total.
    ExpectThrowText<NullPointerException>([&] { object->SetItemData(GC::New<TestItem>(itemTemplate)); },
                                          "observableList: Must not be null.");
    // Unbound, or without item data, no list is asked for.
    auto* loose = GC::New<Object>();
    loose->UpdateFromItemData();
    EXPECT_EQ(loose->GetArchiveName(), "");
    // There is no expectation here; the call passes by not throwing, although the object is bound
    // and the manager has no list yet.
    NewSprite<Object>()->UpdateFromItemData();

    auto* list = GC::New<ObservableList>(manager);
    manager->SetObservableList(list);
    auto* changes = GC::New<ItemChangeCounter>();
    object->ItemChanged().Subscribe<&ItemChangeCounter::OnChanged>(changes);
    object->UpdateFromItemData();
    EXPECT_EQ(changes->count, 1);
    EXPECT_EQ(object->GetArchiveName(), "art500.pc3");
    // Changing the state picks the picture again by itself, with no call to UpdateFromItemData.
    object->SetLockedDown(1);
    EXPECT_EQ(object->GetArchiveName(), "art501.pc3");

    StorageObject* creatureTemplate = NewTemplate();
    creatureTemplate->SetString("Sex", "Female");
    auto* controller = GC::New<CreatureController>();
    controller->creature = GC::New<TemplatedCreature>(creatureTemplate);
    // The controller needs its list before it is activated. From then on the object can learn the
    // creature's sex through the list the manager holds, and the next state change shows the
    // Female picture 502 instead of 500.
    controller->SetList(list);
    controller->Activate();
    object->SetLockedDown(0);
    EXPECT_EQ(object->GetArchiveName(), "art502.pc3");
    // Without a picture of the creature's sex the object shows the one for no sex.
    creatureTemplate->SetString("Sex", "Male");
    // A change in the creature's template does not reach the object by itself, so the test asks
    // for the update.
    object->UpdateFromItemData();
    EXPECT_EQ(object->GetArchiveName(), "art500.pc3");
    creatureTemplate->SetString("Sex", "Female");
    // A picture the art lacks, and no item at all, show the empty art.
    itemTemplate->SetInteger("Picture (on map) (sex: Female)", 777);
    object->UpdateFromItemData();
    EXPECT_EQ(object->GetArchiveName(), "");
    object->SetItemData(GC::New<TestItem>(itemTemplate));
    object->SetItemData(nullptr);
    EXPECT_EQ(object->GetArchiveName(), "");
    // Seven changes since subscribing: three updates after the first one would be too many, so
    // count them as two SetLockedDown calls, three UpdateFromItemData calls and two SetItemData
    // calls. The last two count although neither changes the archive name, which was already
    // empty.
    EXPECT_EQ(changes->count, 7);
}

TEST_F(SpriteKindsTest, DropSoundFallsBackToTheReleaseSound)
{
    struct Case
    {
        const char* drop;
        const char* release;
        std::int32_t lockedDown;
        bool hasItem;
        std::vector<std::string> played;
    };
    // An empty drop sound gives way to the release sound, and if both are empty nothing is
    // requested. A locked object or one without an item stays silent even when both sounds are
    // named.
    const Case cases[] = {
        {"", "Release", 0, true, {"Release"}}, {"Drop", "Release", 0, true, {"Drop"}}, {"", "", 0, true, {}},
        {"Drop", "Release", 1, true, {}},      {"Drop", "Release", 0, false, {}},
    };
    for (const Case& c : cases)
    {
        StorageObject* itemTemplate = NewTemplate();
        itemTemplate->SetString("Sound (drop)", c.drop);
        itemTemplate->SetString("Sound (release)", c.release);
        // The object is left unbound, so it can take item data without an observable list.
        auto* object = GC::New<Object>();
        auto* log = GC::New<DropSoundLog>();
        object->SoundRequested().Subscribe<&DropSoundLog::OnSound>(log);
        object->SetLockedDown(c.lockedDown);
        if (c.hasItem)
            object->SetItemData(GC::New<TestItem>(itemTemplate));
        object->PlayDropSound();
        EXPECT_EQ(log->sounds, c.played) << c.drop << "/" << c.release << " locked " << c.lockedDown;
    }
}

TEST_F(SpriteKindsTest, PortalsAndFirewallsPlayTheirOwnArtFromCreate)
{
    auto* portal = NewSprite<Portal>();
    EXPECT_EQ(portal->GetTypeName(), "Portal");
    EXPECT_EQ(portal->GetArchiveName(), "art32000.pc3");
    EXPECT_EQ(portal->GetStateNameField(), "create");
    EXPECT_EQ(portal->GetArchiveManager(), archives);
    auto* firewall = NewSprite<Firewall>();
    EXPECT_EQ(firewall->GetTypeName(), "Firewall");
    EXPECT_EQ(firewall->GetArchiveName(), "art31000.pc3");
    EXPECT_EQ(firewall->GetStateNameField(), "create");
    EXPECT_EQ(firewall->GetFlags(), Firewall::kFlag);

    // Only the exact id counts: without it the empty art plays.
    ArtDatabase::Clear();
    Testing::WriteArtDatabase(dir / "Data/Art.frc",
                              "INSERT INTO entries VALUES (32001, 32001, NULL);"
                              "INSERT INTO entry_files VALUES (32001, 'art32001.pc3', 32, 32);");
    ArtDatabase::Load();
    EXPECT_EQ(NewSprite<Portal>()->GetArchiveName(), "");
}

TEST_F(SpriteKindsTest, PlantGrowthPicksOneOfFiveStates)
{
    struct Case
    {
        float growth;
        const char* state;
    };
    // The results fit the growth times four, cut to a whole number, plus one: 0.26 gives 1.04 and
    // so state2, 0.74 gives 2.96 and so state3. Values below 0 or above 1 stay at the first or
    // last state. The NaN case follows 7.0, which left state5, so state1 must be set anew and
    // cannot be a leftover.
    const Case cases[] = {
        {1.0f, "state5"},  {0.26f, "state2"},
        {-1.0f, "state1"}, {0.0f, "state1"},
        {0.5f, "state3"},  {0.74f, "state3"},
        {7.0f, "state5"},  {std::numeric_limits<float>::quiet_NaN(), "state1"},
    };
    auto* plant = NewSprite<Plant>();
    EXPECT_EQ(plant->GetPlantState(), "state1");
    EXPECT_EQ(plant->GetFlags(), Plant::kFlag);
    for (const Case& c : cases)
    {
        plant->UpdateState(c.growth);
        EXPECT_EQ(plant->GetPlantState(), c.state) << c.growth;
        EXPECT_EQ(plant->GetRequestedStateName(), c.state) << c.growth;
    }
    plant->UpdateState(0.5f);
    // The art is exchanged after the state was chosen, and the new art carries on in state3 rather
    // than starting over.
    plant->SetArt(40000);
    EXPECT_EQ(plant->GetArchiveName(), "art40000.pc3");
    EXPECT_EQ(plant->GetStateNameField(), "state3");
}

TEST_F(SpriteKindsTest, PlantHealthShowsAsTruncatedPercent)
{
    auto* plant = NewSprite<Plant>();
    EXPECT_EQ(plant->GetIntProperty("Current Health"), 100);
    std::vector<std::string> lines;
    auto* log = GC::New<Testing::EventLog>(&lines);
    log->Watch(plant);
    // 0.999 is 99.9 percent and shows as 99, since rounding would claim full health for a damaged
    // plant.
    plant->SetHealth(0.999f);
    EXPECT_EQ(plant->GetIntProperty("Current Health"), 99);
    EXPECT_EQ(plant->GetIntProperty("Max Health"), 100);
    // Both properties are announced, in this order, although the maximum is still 100.
    EXPECT_EQ(lines, (std::vector<std::string>{"PropertyChanged Current Health integer",
                                               "PropertyChanged Max Health integer"}));
}

TEST_F(SpriteKindsTest, DetachAndDestroyForgetsTheIdAndPlaysDestroy)
{
    auto* plant = NewSprite<Plant>();
    plant->SetId(12);
    plant->DetachAndDestroy();
    // The id is given up at once, while the destroy state has merely been requested.
    EXPECT_EQ(plant->GetId(), -1);
    EXPECT_EQ(plant->GetRequestedStateName(), "destroy");
}

TEST_F(SpriteKindsTest, ProjectileFliesByItsVelocityAndChangesTilePastAQuarter)
{
    auto* map = GC::New<Testing::GridTileMap>();
    map->Reset({0, 0, 10, 10});
    auto* space = GC::New<GridSpace>(map);
    space->Initialize(manager);
    auto* projectile = NewSprite<Projectile>();
    EXPECT_TRUE(projectile->IsProjectile());
    EXPECT_EQ(projectile->GetFlags(), Projectile::kFlag);
    projectile->SetVelocity({10.0f, 0.0f, 0.0f});
    EXPECT_NEAR(projectile->GetFacingAngle(), -90.0f, 0.001f);
    projectile->MoveTo({2, 2, 0}, space);
    // A placement that is not forced puts the projectile in the middle of its tile, whatever its
    // velocity. The positions below count from here.
    EXPECT_EQ(projectile->GetOffset(), (Vector3f{0.0f, 0.0f, 0.0f}));

    // 0.5 tiles a refresh: the tile changes whenever the offset passes +0.25.
    const std::int32_t tiles[] = {3, 3, 4, 4, 5};
    float x = 2.0f;
    for (std::int32_t tile : tiles)
    {
        projectile->Animate(0.05f);
        // The expected x grows evenly, apart from the tile: changing tile must shift the offset by
        // a whole tile back, or the projectile would visibly jump.
        x += 0.5f;
        EXPECT_EQ(projectile->GetCurrentTile(), (TilePosition{tile, 2, 0}));
        EXPECT_FLOAT_EQ(projectile->GetWorldPosition().x, x);
        EXPECT_FALSE(projectile->IsDestroying());
    }
    // A wall ahead: the projectile plays "destroy" on entering it and moves no more.
    map->blocked.insert({6, 2, 0});
    // Two refreshes are needed. The projectile stands at x = 4.5 in tile 5 with offset -0.5; the
    // first brings it to the middle of that tile, the second past +0.25 and into the wall's tile.
    projectile->Animate(0.05f);
    projectile->Animate(0.05f);
    EXPECT_EQ(projectile->GetCurrentTile(), (TilePosition{6, 2, 0}));
    EXPECT_TRUE(projectile->IsDestroying());
    // Kept to compare after one more refresh, which would add 0.5 to the offset if the projectile
    // still flew.
    const Vector3f offset = projectile->GetOffset();
    projectile->Animate(0.05f);
    EXPECT_EQ(projectile->GetOffset(), offset);

    // A blocking creature is hit as well; the flight west turns the other way.
    auto* west = NewSprite<Projectile>();
    west->SetVelocity({-10.0f, 0.0f, 0.0f});
    west->MoveTo({5, 5, 0}, space);
    NewSprite<Testing::StubCreature>()->MoveTo({4, 5, 0}, space);
    // One refresh makes the offset -0.5, beyond -0.25, so the projectile enters tile 4 where the
    // creature stands.
    west->Animate(0.05f);
    EXPECT_EQ(west->GetCurrentTile(), (TilePosition{4, 5, 0}));
    EXPECT_TRUE(west->IsDestroying());
}

TEST_F(SpriteKindsTest, ForcedPlacementStartsAheadAndUp)
{
    auto* space = GC::New<Testing::TestSpace>();
    auto* projectile = NewSprite<Projectile>();
    // The velocity has length 5, so its direction is (0, -0.6, 0.8). A forced start lies 0.625
    // along it, giving y = -0.375 and z = 0.5, and is then raised by 0.125.
    projectile->SetVelocity({0.0f, -3.0f, 4.0f});
    projectile->MoveTo({1, 1, 0}, space, MoveMode::Target, true);
    EXPECT_EQ(projectile->GetCurrentTile(), (TilePosition{1, 1, 0}));
    const Vector3f offset = projectile->GetOffset();
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.y, -0.375f);
    EXPECT_FLOAT_EQ(offset.z, 0.125f + 0.5f);
    EXPECT_EQ(projectile->GetGroundOffset(), offset);

    // With no velocity set there is no direction to start along, and just the lift of 0.125
    // remains. The check also guards against dividing by a zero length.
    auto* resting = NewSprite<Projectile>();
    resting->MoveTo({1, 1, 0}, space, MoveMode::Place, true);
    EXPECT_EQ(resting->GetOffset(), (Vector3f{0.0f, 0.0f, 0.125f}));
    // Without the forced flag a projectile at rest keeps the offset it had, here the earlier lift.
    resting->MoveTo({2, 1, 0}, space, MoveMode::Place, false);
    EXPECT_EQ(resting->GetOffset(), (Vector3f{0.0f, 0.0f, 0.125f}));
}

TEST_F(SpriteKindsTest, FreeStandingEffectLivesAsLongAsItsEffects)
{
    std::vector<std::string> lines;
    auto* log = GC::New<Testing::EventLog>(&lines);
    log->Watch(manager);
    auto* empty = NewSprite<FreeStandingEffect>();
    // An effect with nothing to play is removed by the first refresh, and the removal is reported
    // as a destruction.
    manager->Refresh(0.01f);
    EXPECT_FALSE(empty->IsInitialized());
    EXPECT_EQ(lines, std::vector<std::string>{"SpriteRemoved destroyed bound"});

    // The archive is registered under the name the database gives for 40000.
    archives->AddArchive("art40000.pc3",
                         GC::New<Testing::FakeArchive>("art40000.pc3", Testing::FakeArchive::Options{}));
    auto* lasting = NewSprite<FreeStandingEffect>();
    ASSERT_NE(lasting->AddEffect(40000), nullptr);
    auto* timed = NewSprite<FreeStandingEffect>();
    ASSERT_NE(timed->AddEffect(40000), nullptr);
    timed->SetLifetime(0.5f);
    EXPECT_FALSE(timed->IsFinished());
    // Four steps make 0.4 seconds, still short of the lifetime of 0.5, so the effect must be
    // bound. The ten steps after it pass the limit and leave time for the closing animation.
    for (int i = 0; i < 4; ++i)
        manager->Refresh(0.1f);
    EXPECT_TRUE(timed->IsInitialized());
    for (int i = 0; i < 10; ++i)
        manager->Refresh(0.1f);
    // The lifetime sent the effect to "destroy", which has played.
    EXPECT_FALSE(timed->IsInitialized());
    // This one holds the same picture but was given no lifetime, so the same refreshes leave it in
    // place.
    EXPECT_TRUE(lasting->IsInitialized());
    EXPECT_TRUE(lasting->HasEffects());
}

} // namespace
} // namespace Corvanth
