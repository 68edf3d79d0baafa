/*
 * Exercises a sprite through fading, expiry, removal, properties, sounds and placement, and checks
 * how angles become directions. Time passes through Refresh on the manager, which advances the
 * sprites made by NewSprite, while placement runs through SetPosition, MoveTo and UpdatePlacement
 * against test spaces. Results are read from the sprite's getters, from the calls a space's
 * listing recorded, and from text lines written by the event log. The tests usually do their setup
 * first and then clear the recorded calls or begin watching, so that what is compared comes from
 * the step under test alone.
 */
#include "world/sprites/Sprite.h"

#include "world/support/WorldTestSupport.h"
#include "world/GameContracts.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::EventLog;
using Testing::StubCreature;
using Testing::TestSpace;
using Testing::TestSprite;

// Records like its base, but refuses, by throwing, to take a sprite while refusing is set.
class RefusingListing : public Testing::RecordingListing
{
public:
    // Throws just when this listing is the receiver, that is, when it would take or keep the
    // sprite. A call that names another receiver still goes through while refusing is set. The
    // throw comes before the base call, so a refused update leaves no entry in calls.
    void Update(Sprite* sprite, const TilePosition& oldTile, const TilePosition& newTile,
                SpriteListing* receiver) override
    {
        if (refusing && receiver == this)
            throw std::out_of_range("refused");
        RecordingListing::Update(sprite, oldTile, newTile, receiver);
    }

    bool refusing = false;
};

class SpriteTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        log = GC::New<EventLog>(&lines);
    }

    // Filled through a pointer by the log, and also by sprites constructed with &lines, so one
    // list shows the order between a sprite's own hooks and its events.
    std::vector<std::string> lines;
    EventLog* log = nullptr;
};

// Opacity climbs by 1 per second: three steps of 0.25 s give 0.75, the fourth gives 1. A further
// step must not go past the target.
TEST_F(SpriteTest, NewSpriteFadesInWithinOneSecond)
{
    TestSprite* sprite = NewSprite();
    EXPECT_EQ(sprite->GetOpacity(), 0.0f);
    for (int i = 0; i < 3; ++i)
        manager->Refresh(0.25f);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.75f);
    manager->Refresh(0.25f);
    EXPECT_EQ(sprite->GetOpacity(), 1.0f);
    manager->Refresh(0.25f);
    EXPECT_EQ(sprite->GetOpacity(), 1.0f) << "clamped to the target";
    EXPECT_EQ(sprite->GetDisplayOpacity(), 1.0f);
}

TEST_F(SpriteTest, FadesDownToALowerTargetAndShowsOpacityOnlyWithFade)
{
    TestSprite* sprite = NewSprite();
    manager->Refresh(1.0f);
    sprite->targetOpacity = 0.5f;
    manager->Refresh(0.25f);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.75f);
    // At 1 per second this step alone would take 0.75 down to 0.25, so reading exactly 0.5 shows
    // that the fall stops at the target.
    manager->Refresh(0.5f);
    EXPECT_EQ(sprite->GetOpacity(), 0.5f);

    StubCreature* creature = NewSprite<StubCreature>();
    manager->Refresh(0.25f);
    EXPECT_FLOAT_EQ(creature->GetDisplayOpacity(), 0.25f) << "creatures are drawn with their fade";
    // The plain sprite's own opacity is still 0.5 here, yet it displays as fully opaque, unlike
    // the creature.
    EXPECT_EQ(sprite->GetDisplayOpacity(), 1.0f);
}

// Fading out is slower than fading in: 1.25 s takes off 0.25, or 0.2 per second. After three steps
// (3.75 s) 0.25 is left and the sprite stays in the manager; the fourth reaches 5 s and removes
// it.
TEST_F(SpriteTest, FadingOutFromFullOpacityIsRemovedAfterFiveSeconds)
{
    TestSprite* sprite = NewSprite();
    manager->Refresh(1.0f);
    ASSERT_EQ(sprite->GetOpacity(), 1.0f);
    log->Watch(manager);
    sprite->SetFadingOut();
    for (int i = 0; i < 3; ++i)
        manager->Refresh(1.25f);
    EXPECT_TRUE(manager->Contains(sprite));
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.25f);
    manager->Refresh(1.25f);
    EXPECT_FALSE(manager->Contains(sprite));
    EXPECT_EQ(lines, (std::vector<std::string>{"SpriteRemoved bound"}));
}

TEST_F(SpriteTest, HoldFadeKeepsATransparentSpriteForOneRefresh)
{
    TestSprite* sprite = NewSprite();
    // The hold is used up by one refresh: the first leaves opacity at 0 and clears the hold, the
    // second adds the usual 0.25.
    sprite->HoldFadeIn();
    manager->Refresh(0.25f);
    EXPECT_EQ(sprite->GetOpacity(), 0.0f);
    EXPECT_FALSE(sprite->IsHoldingFade());
    manager->Refresh(0.25f);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.25f);

    sprite->HoldFadeIn();
    manager->Refresh(0.25f);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.5f) << "the hold only stops a fully transparent sprite";
}

// 59 steps of 0.5 s bring the timer to 29.5, and the sixtieth to 30, which is enough for removal.
// Halves add up exactly in floating point, so the timer can be compared without tolerance.
TEST_F(SpriteTest, ExpiringSpriteLeavesWhenItsTimerReachesThirtySeconds)
{
    TestSprite* sprite = NewSprite();
    sprite->SetFlags(Sprite::kExpiringFlag);
    for (int i = 0; i < 59; ++i)
        manager->Refresh(0.5f);
    EXPECT_TRUE(manager->Contains(sprite));
    EXPECT_EQ(sprite->GetExpiryTimer(), 29.5f);
    manager->Refresh(0.5f);
    EXPECT_FALSE(manager->Contains(sprite));
}

TEST_F(SpriteTest, ClearingTheExpiringFlagResetsTheTimer)
{
    TestSprite* sprite = NewSprite();
    // The extra bit 1 is there to prove that clearing the expiring flag leaves other flags set.
    sprite->SetFlags(Sprite::kExpiringFlag | 1);
    for (int i = 0; i < 40; ++i)
        manager->Refresh(0.5f);
    EXPECT_EQ(sprite->GetExpiryTimer(), 20.0f);
    sprite->ClearFlags(Sprite::kExpiringFlag);
    EXPECT_TRUE(sprite->HasFlags(1));
    // The timer is read after a refresh without the flag, so the test does not demand that
    // ClearFlags itself resets it.
    manager->Refresh(0.5f);
    EXPECT_EQ(sprite->GetExpiryTimer(), 0.0f);
    sprite->SetFlags(Sprite::kExpiringFlag);
    // With the old 20 s kept, the sprite would pass 30 s after 20 of these steps. Surviving 59 of
    // them, 29.5 s, shows that counting began again from zero.
    for (int i = 0; i < 59; ++i)
        manager->Refresh(0.5f);
    EXPECT_TRUE(manager->Contains(sprite));
}

TEST_F(SpriteTest, UnboundSpriteDoesNothingOnRefresh)
{
    auto* sprite = GC::New<TestSprite>();
    sprite->SetFlags(Sprite::kExpiringFlag);
    // 40 s is longer than both the one-second fade and the thirty-second expiry, so either would
    // show if an unbound sprite were advanced.
    sprite->Refresh(40.0f);
    EXPECT_EQ(sprite->GetOpacity(), 0.0f);
    EXPECT_EQ(sprite->GetExpiryTimer(), 0.0f);
}

// A sprite outside a manager answers MarkForRemoval by fading out, while a bound one becomes
// pending and takes an ordinal from the manager.
TEST_F(SpriteTest, MarkForRemovalDependsOnBeingBound)
{
    auto* loose = GC::New<TestSprite>();
    EXPECT_EQ(loose->GetRemovalOrdinal(), Sprite::kUnsetRemovalOrdinal);
    loose->MarkForRemoval();
    EXPECT_TRUE(loose->IsFadingOut());

    // Uses up one ordinal first, so the sprite must receive 1. Marking it again must not draw a
    // new number, and SetActive must bring it out of the pending state.
    manager->NextRemovalOrdinal();
    TestSprite* bound = NewSprite();
    bound->MarkForRemoval();
    EXPECT_TRUE(bound->IsRemovalPending());
    EXPECT_EQ(bound->GetRemovalOrdinal(), 1u);
    bound->MarkForRemoval();
    EXPECT_EQ(bound->GetRemovalOrdinal(), 1u) << "a sprite not in state 0 is left alone";
    bound->SetActive();
    EXPECT_EQ(bound->GetRemovalState(), RemovalState::Active);
}

TEST_F(SpriteTest, TextPropertiesAnnounceOnlyChangesIntegersAlways)
{
    TestSprite* sprite = NewSprite();
    log->Watch(sprite);
    struct Step
    {
        // Names the property; text chooses between the string and the integer setter, and raises
        // says whether the step must produce exactly one event line or none.
        const char* name;
        bool text;
        std::u16string value;
        std::int32_t number;
        bool raises;
    };
    // The rows run in order on one sprite, so each depends on those before it: the second "Vale"
    // is silent because the first stored it, and the first empty text counts as a change from
    // "Hills". Integers announce even the repeated 3.
    const Step steps[] = {
        {"Sector Name", true, u"Vale", 0, true},
        {"Sector Name", true, u"Vale", 0, false},
        {"Sector Name", true, u"Hills", 0, true},
        {"Sector Name", true, u"", 0, true},
        {"Sector Name", true, u"", 0, false},
        {"Level", false, {}, 3, true},
        {"Level", false, {}, 3, true},
        {"Current Health", false, {}, 0, true},
    };
    for (const Step& step : steps)
    {
        lines.clear();
        if (step.text)
            sprite->SetStringProperty(step.name, step.value);
        else
            sprite->SetIntProperty(step.name, step.number);
        const std::string expected =
            std::string("PropertyChanged ") + step.name + (step.text ? " text" : " integer");
        EXPECT_EQ(lines, step.raises ? std::vector<std::string>{expected} : std::vector<std::string>{})
            << step.name;
    }
    EXPECT_EQ(sprite->GetStringProperty("Sector Name"), u"");
    EXPECT_EQ(sprite->GetIntProperty("Level"), 3);
    // A stored 0 counts as present, whereas "Max Mana", which was not set, reads as 0 or as the
    // caller's fallback and stays absent after being read.
    EXPECT_TRUE(sprite->HasIntProperty("Current Health"));
    EXPECT_EQ(sprite->GetIntProperty("Max Mana"), 0);
    EXPECT_EQ(sprite->GetIntProperty("Max Mana", -4), -4);
    EXPECT_FALSE(sprite->HasIntProperty("Max Mana"));

    // A kept key and its name stand for the same property.
    const SpritePropertyKey level("Level");
    EXPECT_EQ(sprite->GetIntProperty(level), 3);
    lines.clear();
    sprite->SetIntProperty(level, 5);
    EXPECT_EQ(lines, std::vector<std::string>{"PropertyChanged Level integer"});
    EXPECT_EQ(sprite->GetIntProperty("Level"), 5);
    // Building a key makes the name known but gives the sprite no value, so the fallback comes
    // back.
    EXPECT_EQ(sprite->GetIntProperty(SpritePropertyKey("Max Energy"), -2), -2);
    EXPECT_FALSE(sprite->HasIntProperty("Max Energy"));
    // Find is asked before and after a lookup by plain name, so that lookup must not register the
    // name. The name has to be one that no earlier code turned into a key, or the first check
    // fails.
    EXPECT_FALSE(SpritePropertyKey::Find("No Sprite Has This")) << "reading a name does not keep it";
    EXPECT_FALSE(sprite->HasIntProperty("No Sprite Has This"));
    EXPECT_FALSE(SpritePropertyKey::Find("No Sprite Has This"));
}

// Records the sound requests of a sprite.
class SoundLog : public virtual GCObject
{
public:
    // Joins number, name and variant with bars, so a missing part shows as an empty field:
    // PlaySound(-7, "door") gives "-7|door|" and PlayPropertySound(3, "Hit Sound") gives "3||Hit
    // Sound".
    void OnSound(SoundEventArgs& args)
    {
        heard.push_back(std::to_string(static_cast<int>(args.GetValue())) + "|" + args.GetName() + "|" +
                        args.GetVariant());
    }
    std::vector<std::string> heard;
};

TEST_F(SpriteTest, SoundRequestsCarryNumberNameAndVariant)
{
    TestSprite* sprite = NewSprite();
    auto* sounds = GC::New<SoundLog>();
    sprite->SoundRequested().Subscribe<&SoundLog::OnSound>(sounds);
    sprite->PlaySound(-7, "door");
    sprite->PlayPropertySound(3, "Hit Sound");
    EXPECT_EQ(sounds->heard, (std::vector<std::string>{"-7|door|", "3||Hit Sound"}));
}

TEST_F(SpriteTest, PlacementListsTheSpriteAndReportsTheMove)
{
    auto* space = GC::New<TestSpace>();
    // Given &lines and the label "s", the sprite writes its own hook lines next to the log's. The
    // expected order therefore fixes that both hooks run before the Moved and DestinationChanged
    // events.
    TestSprite* sprite = NewSprite<TestSprite>(&lines, "s");
    log->Watch(sprite);
    sprite->SetPosition({3, 4, 0}, space, MoveMode::Place, false);

    EXPECT_EQ(lines, (std::vector<std::string>{"s space changed", "s tile changed", "Moved bound",
                                               "DestinationChanged bound"}));
    EXPECT_EQ(sprite->GetTile(), (TilePosition{3, 4, 0}));
    EXPECT_EQ(sprite->GetTile(SpriteTile::Destination), (TilePosition{3, 4, 0}));
    EXPECT_EQ(sprite->GetTile(SpriteTile::Target), (TilePosition{0, 0, 0}))
        << "placing does not set the target";
    EXPECT_EQ(sprite->GetListing(), space->listing);
    ASSERT_EQ(space->listing->calls.size(), 1u);
    EXPECT_EQ(space->listing->calls[0].oldTile, (TilePosition{0, 0, 0}));
    EXPECT_EQ(space->listing->calls[0].newTile, (TilePosition{3, 4, 0}));
    EXPECT_EQ(space->listing->calls[0].receiver, space->listing);
}

TEST_F(SpriteTest, MovingToAnotherSpaceIsTakenByTheNewListingThenDroppedByTheOld)
{
    auto* first = GC::New<TestSpace>();
    auto* second = GC::New<TestSpace>();
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({1, 1, 0}, first, MoveMode::Place, false);
    first->listing->calls.clear();
    sprite->SetPosition({2, 2, 0}, second, MoveMode::Place, false);
    ASSERT_EQ(second->listing->calls.size(), 1u);
    ASSERT_EQ(first->listing->calls.size(), 1u);
    EXPECT_EQ(second->listing->calls[0].receiver, second->listing);
    // Both listings are told the same receiver, the new one. That is how the old listing can tell
    // that the sprite is leaving it, and from which tile.
    EXPECT_EQ(first->listing->calls[0].receiver, second->listing);
    EXPECT_EQ(first->listing->calls[0].oldTile, (TilePosition{1, 1, 0}));
    EXPECT_EQ(sprite->GetSpace(), second);
}

TEST_F(SpriteTest, AListingThatRefusesTheSpriteIsNotNamedByIt)
{
    auto* first = GC::New<TestSpace>();
    auto* second = GC::New<TestSpace>();
    auto* refusing = GC::New<RefusingListing>();
    // The listing is swapped before the sprite enters the space, so the later placement meets the
    // refusing one.
    second->listing = refusing;
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({1, 1, 0}, first, MoveMode::Place, false);
    first->listing->calls.clear();

    refusing->refusing = true;
    EXPECT_THROW(sprite->SetPosition({2, 2, 0}, second, MoveMode::Place, false), std::out_of_range);
    EXPECT_EQ(sprite->GetListing(), first->listing) << "the sprite is still listed there";
    EXPECT_EQ(sprite->GetPlacedTile(), (TilePosition{1, 1, 0}));
    // The old listing has heard nothing, which shows that the new one is asked first. In the other
    // order, a refusal would leave the sprite in neither listing.
    EXPECT_TRUE(first->listing->calls.empty());

    // Once the new listing takes it, the old one is told to drop it from where it lies.
    refusing->refusing = false;
    // A third tile is used so that the old tile in the next calls, (1, 1, 0), cannot be confused
    // with the refused (2, 2, 0).
    sprite->SetPosition({3, 3, 0}, second, MoveMode::Place, false);
    EXPECT_EQ(sprite->GetListing(), refusing);
    EXPECT_EQ(sprite->GetPlacedTile(), (TilePosition{3, 3, 0}));
    ASSERT_EQ(refusing->calls.size(), 1u);
    EXPECT_EQ(refusing->calls[0].oldTile, (TilePosition{1, 1, 0}));
    ASSERT_EQ(first->listing->calls.size(), 1u);
    EXPECT_EQ(first->listing->calls[0].receiver, refusing);
    EXPECT_EQ(first->listing->calls[0].oldTile, (TilePosition{1, 1, 0}));
}

TEST_F(SpriteTest, AMoveTheListingRefusesLeavesThePlacedTile)
{
    auto* space = GC::New<TestSpace>();
    auto* listing = GC::New<RefusingListing>();
    space->listing = listing;
    space->groundHeight = 0.25f;
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({1, 1, 0}, space, MoveMode::Place, false);
    listing->calls.clear();

    listing->refusing = true;
    // Changes the ground along with the tile, so a refused move would betray itself in the placed
    // offset too: it must stay 0.25 although the space now gives 0.5.
    space->groundHeight = 0.5f;
    EXPECT_THROW(sprite->SetPosition({2, 2, 0}, space, MoveMode::Place, false), std::out_of_range);
    EXPECT_EQ(sprite->GetListing(), listing);
    EXPECT_EQ(sprite->GetPlacedTile(), (TilePosition{1, 1, 0}));
    EXPECT_EQ(sprite->GetPlacedOffset(), (Vector3f{0.0f, 0.0f, 0.25f}));

    listing->refusing = false;
    sprite->SetPosition({3, 3, 0}, space, MoveMode::Place, false);
    ASSERT_EQ(listing->calls.size(), 1u);
    EXPECT_EQ(listing->calls[0].oldTile, (TilePosition{1, 1, 0})) << "moved from where the listing has it";
    EXPECT_EQ(listing->calls[0].newTile, (TilePosition{3, 3, 0}));
    EXPECT_EQ(sprite->GetPlacedTile(), (TilePosition{3, 3, 0}));
}

TEST_F(SpriteTest, TargetWithinTheSpaceMovesNothingIntoAnotherSpaceAtOnce)
{
    auto* space = GC::New<TestSpace>();
    auto* other = GC::New<TestSpace>();
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({5, 5, 0}, space, MoveMode::Place, false);
    space->listing->calls.clear();
    log->Watch(sprite);

    // Within the same space, Target mode sets target and destination but leaves the sprite on (5,
    // 5, 0) and its listing untouched.
    sprite->MoveTo({6, 5, 0}, space, MoveMode::Target);
    EXPECT_EQ(sprite->GetTile(), (TilePosition{5, 5, 0}));
    EXPECT_EQ(sprite->GetTile(SpriteTile::Target), (TilePosition{6, 5, 0}));
    EXPECT_EQ(sprite->GetTile(SpriteTile::Destination), (TilePosition{6, 5, 0}));
    EXPECT_TRUE(space->listing->calls.empty());
    EXPECT_EQ(lines, std::vector<std::string>{}) << "mode 1 reports no destination change";

    // Towards another space the same mode places the sprite at once, and the new listing gets its
    // update.
    sprite->MoveTo({1, 2, 0}, other, MoveMode::Target);
    EXPECT_EQ(sprite->GetTile(), (TilePosition{1, 2, 0}));
    EXPECT_EQ(sprite->GetSpace(), other);
    EXPECT_EQ(sprite->GetTargetSpace(), other);
    EXPECT_EQ(other->listing->calls.size(), 1u);

    sprite->SetPosition({2, 2, 0}, other, MoveMode::Target, true);
    EXPECT_EQ(sprite->GetTile(), (TilePosition{2, 2, 0})) << "force places at once within the space";
}

// Placing a sprite where it already stands must not move it or call its listing. What force adds
// is that the destination is brought back to the tile: (9, 9, 0) becomes (5, 5, 0) and raises one
// event.
TEST_F(SpriteTest, PlacingOnTheSameTileRaisesNoMove)
{
    struct Case
    {
        const char* name;
        bool force;
        TilePosition destination;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no force", false, {5, 5, 0}, {}},
        {"force, destination equal", true, {5, 5, 0}, {}},
        {"force, destination elsewhere", true, {9, 9, 0}, {"DestinationChanged bound"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* space = GC::New<TestSpace>();
        TestSprite* sprite = NewSprite();
        sprite->SetPosition({5, 5, 0}, space, MoveMode::Place, false);
        sprite->SetPosition(c.destination, space, MoveMode::Destination, false);
        lines.clear();
        log->Watch(sprite);
        space->listing->calls.clear();

        sprite->SetPosition({5, 5, 0}, space, MoveMode::Place, c.force);

        EXPECT_EQ(lines, c.expected);
        EXPECT_EQ(sprite->GetTile(SpriteTile::Destination),
                  c.force ? (TilePosition{5, 5, 0}) : c.destination);
        EXPECT_TRUE(space->listing->calls.empty());
    }
}

TEST_F(SpriteTest, DestinationModeOnlyReportsAChange)
{
    auto* space = GC::New<TestSpace>();
    TestSprite* sprite = NewSprite();
    log->Watch(sprite);
    sprite->SetPosition({4, 4, 0}, space, MoveMode::Destination, false);
    sprite->SetPosition({4, 4, 0}, space, MoveMode::Destination, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"DestinationChanged bound"}));
    // The destination names a space while the sprite itself is still in none, so this mode does
    // not place it.
    EXPECT_EQ(sprite->GetSpace(), nullptr);
    EXPECT_EQ(sprite->GetDestinationSpace(), space);
}

TEST_F(SpriteTest, SnapToTargetSetsTheTargetOnEveryPlacement)
{
    auto* space = GC::New<TestSpace>();
    // Without this switch a placement leaves the target at (0, 0, 0); with it, both the target
    // tile and the target space follow.
    manager->SetSnapToTarget(true);
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({7, 8, 1}, space, MoveMode::Place, false);
    EXPECT_EQ(sprite->GetTile(SpriteTile::Target), (TilePosition{7, 8, 1}));
    EXPECT_EQ(sprite->GetTargetSpace(), space);
}

TEST_F(SpriteTest, GroundOffsetComesFromTheSpacesTileMapWhileBound)
{
    auto* space = GC::New<TestSpace>();
    space->groundHeight = 0.25f;
    auto* blank = GC::New<TestSpace>(false);
    TestSprite* sprite = NewSprite();
    EXPECT_EQ(sprite->GetGroundOffset(), (Vector3f{}));
    sprite->SetPosition({2, 3, 1}, space, MoveMode::Place, false);
    // The offset's height is level 1 plus the ground's 0.25. The world position adds that to the
    // tile's own height: 1 + 1.25 = 2.25.
    EXPECT_EQ(sprite->GetGroundOffset(), (Vector3f{0.0f, 0.0f, 1.25f}));
    EXPECT_EQ(sprite->GetPlacedOffset(), (Vector3f{0.0f, 0.0f, 1.25f}));
    EXPECT_EQ(sprite->GetWorldPosition(), (Vector3f{2.0f, 3.0f, 2.25f}));
    sprite->SetPosition({2, 3, 1}, blank, MoveMode::Place, false);
    EXPECT_EQ(sprite->GetGroundOffset(), (Vector3f{}));
    manager->Remove(sprite);
    // This space gave 1.25 while the sprite was bound, so the zero comes from its removal from the
    // manager.
    sprite->SetPosition({2, 3, 1}, space, MoveMode::Place, false);
    EXPECT_EQ(sprite->GetGroundOffset(), (Vector3f{})) << "unbound";
}

TEST_F(SpriteTest, OffsetOnlyChangeMovesWithinTheListingAndReportsTheOffset)
{
    auto* space = GC::New<TestSpace>();
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({2, 3, 0}, space, MoveMode::Place, false);
    space->listing->calls.clear();
    log->Watch(sprite);
    space->groundHeight = 0.5f;
    // Reads the ground again without changing the tile: the offset goes from 0 to 0.5, so the
    // listing is updated and OffsetChanged is raised without Moved. A second call finds no
    // difference and does nothing.
    sprite->UpdatePlacement();
    EXPECT_EQ(lines, (std::vector<std::string>{"OffsetChanged bound"}));
    EXPECT_EQ(space->listing->calls.size(), 1u);
    sprite->UpdatePlacement();
    EXPECT_EQ(space->listing->calls.size(), 1u) << "nothing changed";
}

TEST_F(SpriteTest, DirectionFromAngle)
{
    struct Case
    {
        float degrees;
        std::int32_t code;
        TileStep step;
    };
    // Eight sectors of 45 degrees, centred on the multiples of 45. An angle on a border belongs to
    // the sector above it: 22.5 gives code 5, but -22.5 still gives code 1. Codes 0 to 3 are the
    // straight steps and 4 to 7 the diagonals, so they do not follow the angle. Angles beyond a
    // half turn wrap: 405 acts as 45, and -270 as 90.
    const Case cases[] = {
        {-157.5f, 4, {-1, -1}}, {157.5f, 0, {-1, 0}}, {22.5f, 5, {1, 1}},    {0.0f, 1, {1, 0}},
        {-22.5f, 1, {1, 0}},    {-45.0f, 7, {1, -1}}, {-90.0f, 2, {0, -1}},  {90.0f, 3, {0, 1}},
        {135.0f, 6, {-1, 1}},   {180.0f, 0, {-1, 0}}, {-180.0f, 0, {-1, 0}}, {-135.0f, 4, {-1, -1}},
        {67.5f, 3, {0, 1}},     {112.5f, 6, {-1, 1}}, {-67.5f, 7, {1, -1}},  {-112.5f, 2, {0, -1}},
        {360.0f, 1, {1, 0}},    {-270.0f, 3, {0, 1}}, {405.0f, 5, {1, 1}},
    };
    for (const Case& c : cases)
    {
        // 57.29578 is the number of degrees in a radian. The border rows depend on how this
        // division rounds, so changing the constant or the type can shift them to the neighbouring
        // sector.
        const float radians = c.degrees / 57.29578f;
        EXPECT_EQ(DirectionFromAngle(radians), c.code) << c.degrees;
        EXPECT_EQ(DirectionToStep(radians), c.step) << c.degrees;
    }
}

} // namespace
} // namespace Corvanth
