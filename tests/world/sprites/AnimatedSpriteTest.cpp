/*
 * Drives sprites through a SpriteManager and checks, refresh by refresh, what they show, when they
 * leave and which events they raise. The fixture prepares art in two places: rows in an art
 * database, found by id, and fake archives registered under the file names those rows give. Tests
 * then make a sprite, change it, refresh the manager in fixed steps and compare state or the event
 * lines gathered by the fixture's log. The later tests use a second fixture whose sprites have
 * come to rest, and check that a change makes refreshes act on them again.
 */
#include "world/sprites/AnimatedSprite.h"

#include "core/system/Random15.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "world/support/WorldTestSupport.h"
#include "world/sprites/EffectHost.h"
#include "world/sprites/StaticSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::EventLog;
using Testing::FakeArchive;
using Testing::TestSpace;

// The id and both file names are repeated as plain text in the fixture's SQL, so a change here
// needs the same change there; otherwise AddEffect no longer leads from the id to the fake
// archive.
constexpr std::int32_t kEffectId = 500;
constexpr const char* kEffectFile = "fake/effect.pc3";
constexpr const char* kSparkleFile = "fake/sparkle.pc3";

// Runs inside a folder holding an art database with files for the sparkle and one effect; the
// archives of both are built in code and cached under those names.
class AnimatedSpriteTest : public Testing::WorldTest
{
protected:
    // The old working directory is saved in the initializer list, before the body changes it, so
    // that the destructor can go back to it.
    AnimatedSpriteTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.Path());
        // In each entry_files row the first number is the row number of its entry: 1 belongs to
        // art 30100 and 2 to art 500. Row 3, art 501, has no such partner, which gives the tests
        // an id that is known but leads to no file.
        Testing::WriteArtDatabase(dir / "Data/Art.frc",
                                  "INSERT INTO entries VALUES (1, 30100, 'sparkle');"
                                  "INSERT INTO entry_files VALUES (1, 'fake/sparkle.pc3', 1, 1);"
                                  "INSERT INTO entries VALUES (2, 500, 'effect');"
                                  "INSERT INTO entry_files VALUES (2, 'fake/effect.pc3', 1, 1);"
                                  "INSERT INTO entries VALUES (3, 501, 'no file');");
        // Load gets no path, so the folder has to be current and the database written before this
        // call.
        ArtDatabase::Load();
    }
    ~AnimatedSpriteTest() override
    {
        // The database is reached through static calls and would outlive this test, so it is
        // emptied here for the next one.
        ArtDatabase::Clear();
        // This body runs before the inherited dir is destroyed, so the process has left the folder
        // by the time dir goes away.
        std::filesystem::current_path(m_previous);
    }

    void SetUp() override
    {
        // The base set-up goes first because the lines after it already use archives and manager.
        WorldTest::SetUp();
        // Registered under the same name as in the database, so an effect asked for by id ends up
        // with this fake instead of a file on disk.
        archives->AddArchive(kEffectFile, GC::New<FakeArchive>(kEffectFile, FakeArchive::Options{}));
        archives->AddArchive(kSparkleFile, GC::New<FakeArchive>(kSparkleFile, FakeArchive::Options{}));
        // The log writes into the fixture's own vector through a pointer, so a test can compare
        // lines directly after a refresh. It watches the manager, which is why removals show up
        // there.
        log = GC::New<EventLog>(&lines);
        log->Watch(manager);
    }

    // Refreshes at the step until the sprite left; the number of refreshes, or -1 after the limit.
    int RefreshUntilRemoved(Sprite* sprite, float step, int limit)
    {
        // Counts from 1, so a sprite that leaves in the very first refresh gives 1. The sprite is
        // looked up by pointer after each refresh; if it is still listed after the last one, the
        // result is -1, which no expected count matches.
        for (int i = 1; i <= limit; ++i)
        {
            manager->Refresh(step);
            if (!manager->Contains(sprite))
                return i;
        }
        return -1;
    }

    std::vector<std::string> lines;
    EventLog* log = nullptr;

private:
    std::filesystem::path m_previous;
};

TEST_F(AnimatedSpriteTest, InitializeBindsTheArchiveManager)
{
    // Created without a manager, as a contrast to NewSprite: the archive manager is missing until
    // the sprite is bound to a sprite manager.
    auto* loose = GC::New<AnimatedSprite>();
    EXPECT_EQ(loose->GetArchiveManager(), nullptr);
    EXPECT_EQ(loose->GetTypeName(), "AnimatedSprite");
    AnimatedSprite* sprite = NewSprite<AnimatedSprite>();
    EXPECT_EQ(sprite->GetArchiveManager(), archives);
    GiveArchive(sprite, "fake/body.pc3");
    EXPECT_NE(sprite->GetArchive(), nullptr);
    EXPECT_EQ(sprite->GetCurrentStateName(), "create");
}

TEST_F(AnimatedSpriteTest, PlayedDestroyRemovesTheSpriteAsDestroyed)
{
    AnimatedSprite* sprite = NewSprite<AnimatedSprite>();
    GiveArchive(sprite, "fake/body.pc3", {.createSeconds = 0.5f, .destroySeconds = 0.1f});
    // Five refreshes of 0.05 s bring the 0.5 s create animation to 0.25 s, so the request for
    // destroy arrives in the middle of it and has to wait in the queue.
    for (int i = 0; i < 5; ++i)
        manager->Refresh(0.05f);
    sprite->PlayDestroyAnimation();
    manager->Refresh(0.05f);
    ASSERT_TRUE(sprite->HasQueuedTransitions());
    // A second request must not clear or restart the queued way to destroy; the sprite stays on
    // the course the first request set.
    sprite->PlayDestroyAnimation();
    EXPECT_TRUE(sprite->HasQueuedTransitions()) << "a sprite heading for destroy is left alone";
    EXPECT_TRUE(sprite->IsDestroying());

    // The rest of the create loop (0.2 s) and the destroy animation (0.1 s).
    const int refreshes = RefreshUntilRemoved(sprite, 0.05f, 40);
    // After the refresh above, create stands at 0.3 s. The remaining 0.2 s take 4 refreshes and
    // destroy's 0.1 s takes 2, so 6 are expected; a seventh is allowed because sums of 0.05f may
    // fall just short of a boundary.
    EXPECT_GE(refreshes, 6);
    EXPECT_LE(refreshes, 7);
    EXPECT_EQ(lines, (std::vector<std::string>{"SpriteRemoved destroyed bound"}));
}

TEST_F(AnimatedSpriteTest, ArtWithoutDestroyIsRemovedInTheRefreshThatAsksForIt)
{
    AnimatedSprite* sprite = NewSprite<AnimatedSprite>();
    GiveArchive(sprite, "fake/nodestroy.pc3", {.hasDestroy = false});
    manager->Refresh(0.05f);
    sprite->PlayDestroyAnimation();
    // With no destroy animation to wait for, the first refresh after the request already removes
    // the sprite, and the event still reports it as destroyed.
    EXPECT_EQ(RefreshUntilRemoved(sprite, 0.05f, 10), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"SpriteRemoved destroyed bound"}));
}

TEST_F(AnimatedSpriteTest, PlayerHooksHoldTheFadeAndHideFadedSprites)
{
    // A sprite fading towards 0 whose opacity reached 0 is invisible only when it has a fade.
    class FadingSprite : public AnimatedSprite
    {
    public:
        float GetTargetOpacity() const override { return target; }
        bool HasFade() const override { return fade; }
        float target = 0.0f;
        bool fade = true;
    };
    auto* loose = GC::New<FadingSprite>();
    EXPECT_TRUE(loose->IsOwnerBusy()) << "unbound";

    struct Case
    {
        float target;
        bool fade;
        bool invisible;
    };
    // None of these sprites is refreshed, so their opacity is still 0 and only the two overrides
    // differ. Target 0 with a fade counts as invisible; without a fade, or with target 1, the
    // sprite does not.
    const Case cases[] = {{0.0f, true, true}, {0.0f, false, false}, {1.0f, true, false}};
    for (const Case& c : cases)
    {
        auto* sprite = NewSprite<FadingSprite>();
        sprite->target = c.target;
        sprite->fade = c.fade;
        EXPECT_EQ(sprite->IsOwnerBusy(), c.invisible) << c.target << " " << c.fade;
    }

    auto* sprite = NewSprite<FadingSprite>();
    sprite->target = 1.0f;
    // The notification puts the fade on hold. The half-second refresh that follows would otherwise
    // raise the opacity towards the target of 1, so an opacity of exactly 0 afterwards proves the
    // hold.
    sprite->NotifyOwner();
    EXPECT_TRUE(sprite->IsHoldingFade());
    manager->Refresh(0.5f);
    EXPECT_EQ(sprite->GetOpacity(), 0.0f);
}

TEST_F(AnimatedSpriteTest, AddEffectNeedsABoundHostAndAnArtFile)
{
    auto* loose = GC::New<AnimatedSpriteWithEffects>();
    // An unbound host returns null even for an id that has both an entry and a file, and its
    // effect list stays empty.
    EXPECT_EQ(loose->AddEffect(kEffectId), nullptr);
    EXPECT_FALSE(loose->HasEffects());

    AnimatedSpriteWithEffects* host = NewSprite<AnimatedSpriteWithEffects>();
    // Three ways to fail on a bound host: 501 has an entry but no file, while 777 and 0 have no
    // entry at all. Each gives null instead of throwing.
    EXPECT_EQ(host->AddEffect(501), nullptr) << "an entry without a file";
    EXPECT_EQ(host->AddEffect(777), nullptr) << "no entry";
    EXPECT_EQ(host->AddEffect(0), nullptr);
    EffectAnimation* effect = host->AddEffect(kEffectId);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetArtId(), kEffectId);
    EXPECT_EQ(effect->GetArchiveName(), kEffectFile);
    EXPECT_EQ(effect->GetCurrentStateName(), "create");
    // The list holds exactly the one effect, so the failed attempts before it left nothing behind.
    EXPECT_EQ(host->GetEffects(), (std::vector<EffectAnimation*>{effect}));
}

TEST_F(AnimatedSpriteTest, FindEffectSkipsEffectsHeadingForDestroy)
{
    AnimatedSpriteWithEffects* host = NewSprite<AnimatedSpriteWithEffects>();
    EffectAnimation* first = host->AddEffect(kEffectId);
    EffectAnimation* second = host->AddEffect(kEffectId);
    // Two effects may share one art id; the one added first is found.
    EXPECT_EQ(host->FindEffect(kEffectId), first);
    first->PlayDestroy();
    EXPECT_EQ(host->FindEffect(kEffectId), second);
    host->DestroyAll();
    EXPECT_EQ(host->FindEffect(kEffectId), nullptr);
    // Heading for destroy hides an effect from FindEffect but does not take it off the list. No
    // refresh has run here, so both are still present.
    EXPECT_EQ(host->GetEffects().size(), 2u);
    // Art 30100 is in the database, but this host never got an effect with it; the search covers
    // the host's effects and not the known art.
    EXPECT_EQ(host->FindEffect(30100), nullptr);
}

TEST_F(AnimatedSpriteTest, EffectsLeaveTheListOnceDestroyHasPlayed)
{
    AnimatedSpriteWithEffects* host = NewSprite<AnimatedSpriteWithEffects>();
    EffectAnimation* first = host->AddEffect(kEffectId);
    EffectAnimation* second = host->AddEffect(kEffectId);
    first->PlayDestroy();
    // Twenty refreshes of 0.05 s make one second, enough for the first effect to play destroy and
    // be dropped from the list. The second was never told to go and must survive the same
    // refreshes.
    for (int i = 0; i < 20; ++i)
        manager->Refresh(0.05f);
    EXPECT_EQ(host->GetEffects(), (std::vector<EffectAnimation*>{second}));
}

TEST_F(AnimatedSpriteTest, EffectsOfAHostThatLeftItsManagerAreDestroyed)
{
    AnimatedSpriteWithEffects* host = NewSprite<AnimatedSpriteWithEffects>();
    EffectAnimation* effect = host->AddEffect(kEffectId);
    manager->Remove(host);
    // Removing the host does not touch its effects at once. They are sent to destroy by the host's
    // next UpdateEffects, which finds that the host has left its manager.
    EXPECT_FALSE(effect->IsDestroying());
    host->UpdateEffects(0.01f);
    EXPECT_TRUE(effect->IsDestroying());
    // The manager no longer refreshes this host, so the test advances the effects itself. The
    // limit of 20 steps keeps a stuck effect from looping forever; the check after the loop then
    // fails.
    for (int i = 0; i < 20 && host->HasEffects(); ++i)
        host->UpdateEffects(0.05f);
    EXPECT_FALSE(host->HasEffects());
}

// How many sparkles start in the given number of refreshes at 1/60 s, each sent on to "destroy"
// at once so the next can start.
int CountSparkles(SpriteManager* manager, AnimatedSpriteWithEffects* host, int refreshes)
{
    int started = 0;
    for (int i = 0; i < refreshes; ++i)
    {
        manager->Refresh(1.0f / 60.0f);
        // FindEffect skips effects heading for destroy, so a sparkle that was counted and sent off
        // is not counted again while its destroy animation still plays.
        if (host->FindEffect(EffectHost::kSparkleArtId))
        {
            ++started;
            host->DestroyAll();
        }
    }
    return started;
}

TEST_F(AnimatedSpriteTest, SparklingArtStartsASparkleAboutOnceInTwelveHundredRefreshes)
{
    // A fixed seed makes the draws, and so the count, the same on each run.
    Random15::Seed(1);
    AnimatedSpriteWithEffects* host = NewSprite<AnimatedSpriteWithEffects>();
    GiveArchive(host, "fake/shiny.pc3", {.sparkle = true});
    // 60,000 refreshes at odds of 27.3 in 32,768: 50 expected.
    const int started = CountSparkles(manager, host, 60000);
    // The spread around 50 expected starts is about 7, the square root of 50. The limits lie
    // nearly three spreads below and more than three above, so they tolerate another seed but not
    // wrong odds.
    EXPECT_GE(started, 30);
    EXPECT_LE(started, 75);

    AnimatedSpriteWithEffects* plain = NewSprite<AnimatedSpriteWithEffects>();
    GiveArchive(plain, "fake/plain.pc3");
    // At the odds above, 6,000 refreshes would give about 5 sparkles, so a count of 0 tells art
    // without the property from sparkling art.
    EXPECT_EQ(CountSparkles(manager, plain, 6000), 0) << "art without the property never sparkles";
}

TEST_F(AnimatedSpriteTest, StaticSpriteGlidesEightTilesPerSecond)
{
    struct Case
    {
        TilePosition target;
        float step;
        int refreshes;
    };
    // A refresh of 1/60 s moves 8/60 = 0.133 tiles, so 3 tiles take 22.5 steps, rounded up to 23,
    // and 1 tile takes 7.5, so 8. At 0.1 s the speed alone would allow 0.8 tiles and 4 refreshes;
    // the expected 6 correspond to half a tile per refresh. A target equal to the start needs
    // none.
    const Case cases[] = {
        {{3, 0, 0}, 1.0f / 60.0f, 23}, {{-3, 0, 0}, 1.0f / 60.0f, 23}, {{0, 1, 0}, 1.0f / 60.0f, 8},
        {{3, 0, 0}, 0.1f, 6},          {{0, 0, 0}, 1.0f / 60.0f, 0},
    };
    for (const Case& c : cases)
    {
        // The trace number is built from the target: 30 for {3, 0, 0}, -30 for {-3, 0, 0} and 1
        // for {0, 1, 0}. The two cases with target {3, 0, 0} share the number 30 and differ in
        // their step.
        SCOPED_TRACE(c.target.x * 10 + c.target.y);
        auto* space = GC::New<TestSpace>();
        StaticSprite* sprite = NewSprite<StaticSprite>();
        // The sprite is first placed without a glide, so each case starts at tile 0 with no
        // offset.
        sprite->SetPosition({0, 0, 0}, space, MoveMode::Place, false);
        sprite->MoveTo(c.target, space, MoveMode::Target);
        int refreshes = 0;
        // Arrival needs both the target tile and a zero offset, because the tile already changes
        // halfway while the sprite is still gliding. The cap of 100 ends the loop if it never
        // arrives.
        while (refreshes < 100 && (sprite->GetTile() != c.target || sprite->GetDisplayOffset() != Vector3f{}))
        {
            manager->Refresh(c.step);
            ++refreshes;
            // The speed is measured on the first refresh of the small-step cases, before a tile
            // change shifts the offset. Adding both absolute components works for either axis and
            // direction, since each target lies along one axis.
            if (refreshes == 1 && c.step < 0.05f && c.refreshes > 0)
            {
                const float moved =
                    std::abs(sprite->GetDisplayOffset().x) + std::abs(sprite->GetDisplayOffset().y);
                EXPECT_NEAR(moved, 8.0f / 60.0f, 1e-6f);
            }
            const float offset = std::abs(sprite->GetDisplayOffset().x);
            EXPECT_LE(offset, 0.5f) << "each component stays within half a tile";
        }
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(sprite->GetTile(), c.target);
    }
}

TEST_F(AnimatedSpriteTest, StaticSpriteReportsOffsetsWithinATileAndMovesAcrossTiles)
{
    auto* space = GC::New<TestSpace>();
    StaticSprite* sprite = NewSprite<StaticSprite>();
    sprite->SetPosition({0, 0, 0}, space, MoveMode::Place, false);
    sprite->MoveTo({1, 0, 0}, space, MoveMode::Target);
    std::vector<std::string> moves;
    // The watcher subscribes after MoveTo, so the list holds what the refreshes raise and nothing
    // from the placement or the order to move.
    auto* watcher = GC::New<EventLog>(&moves);
    watcher->Watch(sprite);
    for (int i = 0; i < 4; ++i)
        manager->Refresh(1.0f / 60.0f);
    // Three offset steps inside tile 0; the fourth crosses half a tile and changes the tile, which
    // is the destination already.
    EXPECT_EQ(moves, (std::vector<std::string>{"OffsetChanged bound", "OffsetChanged bound",
                                               "OffsetChanged bound", "Moved bound"}));
    EXPECT_EQ(sprite->GetTile(), (TilePosition{1, 0, 0}));
    // Four steps travel 0.533 tiles. Measured from the new tile 1 this is 0.533 - 1 = -0.467, so
    // the picture continues from the same place although the tile changed.
    EXPECT_NEAR(sprite->GetDisplayOffset().x, 4 * 8.0f / 60.0f - 1.0f, 1e-6f);
    EXPECT_EQ(sprite->GetGroundOffset(), sprite->GetDisplayOffset());
}

TEST_F(AnimatedSpriteTest, StaticSpriteWithoutSpaceDoesNotGlide)
{
    StaticSprite* sprite = NewSprite<StaticSprite>();
    sprite->MoveTo({3, 0, 0}, nullptr, MoveMode::Target);
    // With no space the refresh leaves the offset at zero, even though 0.1 s would be time enough
    // for a visible step.
    manager->Refresh(0.1f);
    EXPECT_EQ(sprite->GetDisplayOffset(), (Vector3f{}));
}

TEST_F(AnimatedSpriteTest, ScatterDrawsFromRand48InItsRange)
{
    // Both generators get the same seed, and their draws alternate in the loop below. They can
    // agree only if the sprite's scatter keeps its own state, apart from the C library's global
    // one.
    StaticSprite::SeedScatter(1234);
    srand48(1234);
    std::vector<float> expected;
    auto* sprite = GC::New<StaticSprite>();
    for (int i = 0; i < 2000; ++i)
    {
        sprite->SetScattered(true);
        const Vector3f scatter = sprite->GetScatterOffset();
        EXPECT_GE(scatter.x, -0.49f);
        EXPECT_LT(scatter.x, 0.49f);
        EXPECT_GE(scatter.y, -0.49f);
        EXPECT_LT(scatter.y, 0.49f);
        EXPECT_EQ(scatter.z, 0.0f);
        EXPECT_EQ(sprite->GetDisplayOffset(), (Vector3f{scatter.x, scatter.y, 0.0f}));
        // The reference: the C library's own rand48, drawn the same way.
        for (float value : {scatter.x, scatter.y})
        {
            float reference = 0.0f;
            do
                reference =
                    static_cast<float>(static_cast<long double>(lrand48()) * 0x1p-31L * 0.98L - 0.49L);
            while (reference >= 0.49f);
            EXPECT_EQ(value, reference);
        }
        // Turning scatter off clears the offset and also lets the next SetScattered(true) draw
        // again; without it the second round would keep the old values.
        sprite->SetScattered(false);
        EXPECT_EQ(sprite->GetScatterOffset(), (Vector3f{}));
        EXPECT_EQ(sprite->GetDisplayOffset(), (Vector3f{}));
    }
}

TEST_F(AnimatedSpriteTest, ScatterSetToItsCurrentValueChangesNothing)
{
    StaticSprite::SeedScatter(7);
    auto* sprite = GC::New<StaticSprite>();
    sprite->SetScattered(false);
    EXPECT_FALSE(sprite->IsScattered());
    EXPECT_EQ(sprite->GetScatterOffset(), (Vector3f{}));
    sprite->SetScattered(true);
    const Vector3f first = sprite->GetScatterOffset();
    // Setting true twice must not draw again, or a sprite would jump each time its owner repeats
    // the setting.
    sprite->SetScattered(true);
    EXPECT_EQ(sprite->GetScatterOffset(), first);
    EXPECT_EQ(sprite->GetDisplayOffset(), (Vector3f{first.x, first.y, 0.0f}));
    sprite->SetScattered(false);
    sprite->SetScattered(true);
    EXPECT_NE(sprite->GetScatterOffset(), first) << "off and on again draws anew";
}

// A resting static sprite is left out of the walk; each change that gives its refresh something
// to do must bring it back.
class RestingSpriteTest : public AnimatedSpriteTest
{
protected:
    // A static sprite in a space, refreshed until it rests.
    StaticSprite* NewRestingSprite(SpriteManager* owner)
    {
        auto* sprite = GC::New<StaticSprite>();
        // Bound by hand rather than through NewSprite, so that the caller can choose the manager.
        sprite->Initialize(owner);
        sprite->SetPosition({0, 0, 0}, space, MoveMode::Place, false);
        // Up to 80 refreshes of 1/60 s, about 1.3 s, for the fade-in to finish. The loop stops as
        // soon as the sprite rests, and the checks below report one that never does.
        for (int i = 0; i < 80 && !sprite->IsResting(); ++i)
            owner->Refresh(kStep);
        EXPECT_TRUE(sprite->IsResting());
        EXPECT_EQ(sprite->GetOpacity(), 1.0f);
        return sprite;
    }

    static constexpr float kStep = 1.0f / 60.0f;
    TestSpace* space = GC::New<TestSpace>();
};

TEST_F(RestingSpriteTest, EveryChangeARefreshWouldSeeWakesTheSprite)
{
    struct Case
    {
        const char* name;
        std::function<void(StaticSprite*)> change;
        std::function<bool(StaticSprite*)> refreshed;
    };
    // Filled by the change of the "effect" case and read by its check; both lambdas capture it by
    // reference, so it has to outlive the table.
    EffectAnimation* effect = nullptr;
    // Each case pairs a change with a result that shows after one refresh, such as an offset above
    // 0 or an opacity below 1. The last case sets the animation through a pointer to the base
    // class, where the caller does not know it holds a static sprite; that has to wake it as well.
    const Case cases[] = {
        {"target",
         [](StaticSprite* s) {
             s->MoveTo({2, 0, 0}, s->GetSpace(), MoveMode::Target);
         },
         [](StaticSprite* s) { return s->GetDisplayOffset().x > 0.0f; }},
        {"fade out", [](StaticSprite* s) { s->SetFadingOut(); },
         [](StaticSprite* s) { return s->GetOpacity() < 1.0f; }},
        {"hold fade", [](StaticSprite* s) { s->HoldFadeIn(); },
         [](StaticSprite* s) { return !s->IsHoldingFade(); }},
        {"expiring", [](StaticSprite* s) { s->SetFlags(Sprite::kExpiringFlag); },
         [](StaticSprite* s) { return s->GetExpiryTimer() > 0.0f; }},
        {"effect", [&](StaticSprite* s) { effect = s->AddEffect(kEffectId); },
         [&](StaticSprite*) { return effect && effect->GetProgress() > 0.0f; }},
        {"animation", [](StaticSprite* s) { s->SetAnimation(kEffectFile, "create"); },
         [](StaticSprite* s) { return s->GetCurrentTransition() && s->GetProgress() > 0.0f; }},
        {"animation set on the player",
         [](StaticSprite* s) { static_cast<AnimationPlayer*>(s)->SetAnimation(kEffectFile, "create"); },
         [](StaticSprite* s) { return s->GetCurrentTransition() && s->GetProgress() > 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StaticSprite* sprite = NewRestingSprite(manager);
        c.change(sprite);
        // Work that a change has put in the main thread's queue is run first, so that the single
        // refresh below already sees its result.
        TaskQueue::GetMainThreadQueue()->RunPending();
        manager->Refresh(kStep);
        EXPECT_TRUE(c.refreshed(sprite));
    }
}

TEST_F(RestingSpriteTest, ArtOpenedWithoutAnimationsStillSparkles)
{
    // Shining art without a state graph: the player never plays, but every refresh draws for the
    // sparkle.
    class StillShinyArchive : public FakeArchive
    {
    public:
        StillShinyArchive() : FakeArchive("fake/still.pc1", {.sparkle = true}) {}
        AnimationGraph* GetAnimationGraph() override { return nullptr; }
    };
    archives->AddArchive("fake/still.pc1", GC::New<StillShinyArchive>());
    StaticSprite* sprite = NewRestingSprite(manager);
    sprite->SetAnimation("fake/still.pc1", "");
    TaskQueue::GetMainThreadQueue()->RunPending();
    // Without an opened archive the sprite would have no sparkle property, and the draw count
    // below would be meaningless, so the test stops here.
    ASSERT_NE(sprite->GetArchive(), nullptr);

    // Random15 is shared, so draws can be counted by position. If the refresh drew once, the next
    // value is the second one after seed 1, which the lines below reproduce by discarding the
    // first.
    Random15::Seed(1);
    manager->Refresh(kStep);
    const std::int32_t afterRefresh = Random15::Next();
    Random15::Seed(1);
    Random15::Next();
    EXPECT_EQ(afterRefresh, Random15::Next()) << "the refresh drew once";
    // A sprite that has to draw in each refresh must not come to rest.
    EXPECT_FALSE(sprite->IsResting());
}

TEST_F(RestingSpriteTest, MarkedRestingSpritesCountForTheCrowdLimit)
{
    std::vector<StaticSprite*> sprites;
    for (std::size_t i = 0; i < SpriteManager::kCrowdThreshold; ++i)
        sprites.push_back(NewRestingSprite(manager));
    // Marked only after all have come to rest, so that the marking and the counting both meet
    // sprites outside the walk.
    for (StaticSprite* sprite : sprites)
        sprite->MarkForRemoval();
    // 301 refreshes of 1/60 s are just over 5 s; the extra one makes up for rounding in the summed
    // steps.
    for (int i = 0; i < 5 * 60 + 1; ++i)
        manager->Refresh(kStep);
    const auto fading =
        std::count_if(sprites.begin(), sprites.end(), [](Sprite* s) { return s->IsFadingOut(); });
    // With exactly kCrowdThreshold marked sprites a single one fades. A result of 0 would mean
    // that resting sprites were left out of the count.
    EXPECT_EQ(fading, 1);
}

TEST_F(RestingSpriteTest, ASpriteThatLeftItsManagerIsRefreshedByTheOneThatStillListsIt)
{
    // Unbound without Remove, the sprite stays listed; bound again elsewhere, the first manager's
    // refresh fades it through its new manager as before it rested.
    StaticSprite* sprite = NewRestingSprite(manager);
    auto* other = GC::New<SpriteManager>();
    other->SetArtArchiveManager(archives);
    // Uninitialize ends the rest at once. If the flag stayed, the first manager, which still lists
    // the sprite, would go on skipping it.
    sprite->Uninitialize();
    EXPECT_FALSE(sprite->IsResting());
    sprite->Initialize(other);
    sprite->SetFadingOut();
    manager->Refresh(kStep);
    EXPECT_LT(sprite->GetOpacity(), 1.0f);

    StaticSprite* removed = NewRestingSprite(manager);
    // Leaving by Remove ends the rest too, so the sprite does not carry a stale flag into its next
    // manager.
    manager->Remove(removed);
    EXPECT_FALSE(removed->IsResting());
}

TEST_F(RestingSpriteTest, OnlyTheClassWhoseRefreshItKnowsRests)
{
    // A subclass may refresh differently: it keeps being refreshed.
    class CountingSprite : public StaticSprite
    {
    public:
        void Animate(float timeStep) override
        {
            ++animated;
            StaticSprite::Animate(timeStep);
        }
        int animated = 0;
    };
    auto* sprite = GC::New<CountingSprite>();
    sprite->Initialize(manager);
    for (int i = 0; i < 120; ++i)
        manager->Refresh(kStep);
    EXPECT_FALSE(sprite->IsResting());
    // 120 refreshes are more than the 80 within which a plain static sprite comes to rest, and
    // each one reached the override. A lower count would mean that the subclass had been skipped.
    EXPECT_EQ(sprite->animated, 120);
}

} // namespace
} // namespace Corvanth
