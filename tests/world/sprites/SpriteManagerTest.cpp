/*
 * Drives the sprite manager through binding, removal, refresh, searches and its timers, and checks
 * the hooks and events raised on the way. The manager keeps its sprites ordered by address, which
 * a test cannot predict, so InSetOrder reads the order back and expectations are stated by index
 * into it. Refresh walks that same order while handlers may add or remove sprites, which makes the
 * position of its cursor part of the behaviour tested. Tests that loop over cases on the shared
 * manager empty it before each round.
 */
#include "world/sprites/SpriteManager.h"

#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"
#include "world/sprites/ManagedObject.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::EventLog;
using Testing::ExpectThrowText;
using Testing::TestSpace;
using Testing::TestSprite;

// Records the hooks in the order they run and whether the manager was set meanwhile.
class HookedObject : public ManagedObject
{
public:
    std::vector<std::string> calls;

protected:
    void OnRegister() override { Record("register"); }
    void OnStart() override { Record("start"); }
    void OnInitializeParts() override { Record("parts"); }
    void OnUnregister() override { Record("unregister"); }
    void OnStop() override { Record("stop"); }
    void OnUninitializeParts() override { Record("unparts"); }

private:
    // The mark is + while the object is bound, so "stop+" says that OnStop could still reach the
    // manager.
    void Record(const char* hook) { calls.push_back(std::string(hook) + (IsInitialized() ? "+" : "-")); }
};

// Passes sprites by the parity of their id.
class EvenIdFilter : public SpriteFilter
{
public:
    using SpriteFilter::SpriteFilter;
    // The base class compares this answer with its expected flag, so EvenIdFilter(false) accepts
    // the odd ids. A negative odd id such as -1 leaves remainder -1, which is not 0 either.
    bool Matches(Sprite* sprite) const override { return sprite->GetId() % 2 == 0; }
};

// Keeps the removed sprites in the order of their events, with the destroyed flag of each at the
// same index in the second list.
class RemovalRecorder : public virtual GCObject
{
public:
    void OnSpriteRemoved(SpriteRemovedEventArgs& args)
    {
        removed.push_back(args.GetSprite());
        destroyed.push_back(args.IsDestroyed() ? "yes" : "no");
    }

    std::vector<Sprite*> removed;
    std::vector<std::string> destroyed;
};

class SpriteManagerTest : public Testing::WorldTest
{
protected:
    // The sprites in the manager's own order (by address).
    std::vector<TestSprite*> InSetOrder(std::size_t count)
    {
        // The result holds whatever the manager contains, not just the new sprites. A caller that
        // wants exactly count entries must start from an empty manager.
        for (std::size_t i = 0; i < count; ++i)
            NewSprite();
        std::vector<TestSprite*> sprites;
        // The cast holds because the tests using this helper put nothing but TestSprite objects
        // into the manager.
        for (Sprite* sprite : manager->GetSprites())
            sprites.push_back(static_cast<TestSprite*>(sprite));
        return sprites;
    }
};

TEST_F(SpriteManagerTest, ManagedObjectRunsItsHooksInOrderWithTheManagerSet)
{
    auto* object = GC::New<HookedObject>();
    object->Initialize(manager);
    EXPECT_EQ(object->GetManager(), manager);
    object->Uninitialize();
    EXPECT_FALSE(object->IsInitialized());
    // The plus on the first and the last entry shows that the manager is set before the first hook
    // runs and cleared after the last one.
    EXPECT_EQ(object->calls, (std::vector<std::string>{"register+", "start+", "parts+", "unregister+",
                                                       "stop+", "unparts+"}));
}

TEST_F(SpriteManagerTest, ManagedObjectChecksThrowBeforeAnythingChanges)
{
    auto* object = GC::New<HookedObject>();
    ExpectThrowText<NullPointerException>([&] { object->Initialize(nullptr); }, "manager: Must not be null.");
    // Uninitialize on an object that was not bound throws as well, and the empty list shows that
    // neither failed call got as far as a hook.
    ExpectThrowText<InvalidOperationException>([&] { object->Uninitialize(); }, "Not initialized.");
    EXPECT_TRUE(object->calls.empty());

    object->Initialize(manager);
    auto* other = GC::New<SpriteManager>();
    ExpectThrowText<InvalidOperationException>([&] { object->Initialize(other); }, "Already initialized.");
    EXPECT_EQ(object->GetManager(), manager);
    // Three hooks are those of the first Initialize; the refused second one added none and left
    // the first manager in place.
    EXPECT_EQ(object->calls.size(), 3u);
}

TEST_F(SpriteManagerTest, AddAndRemoveChecksLeaveTheSetAsItWas)
{
    TestSprite* sprite = NewSprite();
    ASSERT_TRUE(manager->Contains(sprite));
    auto* loose = GC::New<TestSprite>();

    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string text;
    };
    // No object lives at 16 or 255, so Add must judge the address itself before reading through
    // the pointer. The unregistered sprite is a real object and is refused for not being in the
    // set.
    const Case cases[] = {
        {"add twice", [&] { manager->Add(sprite); }, "Sprite already added."},
        {"low reference", [&] { manager->Add(reinterpret_cast<Sprite*>(std::uintptr_t{16})); },
         "Likely bad pointer added."},
        {"low reference 255", [&] { manager->Add(reinterpret_cast<Sprite*>(std::uintptr_t{255})); },
         "Likely bad pointer added."},
        {"remove unregistered", [&] { manager->Remove(loose, false); }, "Sprite not added."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases may throw different types, so they are caught as std::exception and told apart
        // by their text.
        try
        {
            c.action();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(error.what(), c.text);
        }
        // Checked after each failure: the one sprite is still in the set and bound, and the loose
        // one did not become bound.
        EXPECT_EQ(manager->GetSpriteCount(), 1u);
        EXPECT_TRUE(sprite->IsInitialized());
        EXPECT_FALSE(loose->IsInitialized());
    }
    ExpectThrowText<NullPointerException>([&] { manager->Add(nullptr); }, "sprite: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { manager->Remove(nullptr); }, "sprite: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { (void)manager->Contains(nullptr); },
                                          "sprite: Must not be null.");
}

TEST_F(SpriteManagerTest, RemoveRaisesItsEventsInOrderThenUnbinds)
{
    std::vector<std::string> lines;
    auto* log = GC::New<EventLog>(&lines);
    auto* space = GC::New<TestSpace>();
    TestSprite* sprite = NewSprite();
    sprite->SetPosition({4, 5, 1}, space, MoveMode::Place, false);
    // Placing the sprite was already recorded in the listing. Clearing it leaves the removal as
    // the single call to check.
    space->listing->calls.clear();
    log->Watch(sprite);
    log->Watch(manager);

    manager->Remove(sprite, true);

    // The sprite speaks first and last, the manager in between, and the sprite is still bound
    // during all three. Handlers can therefore still reach the manager, even in the last event.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Removing bound", "SpriteRemoved destroyed bound", "Removed bound"}));
    EXPECT_FALSE(sprite->IsInitialized());
    EXPECT_FALSE(manager->Contains(sprite));
    ASSERT_EQ(space->listing->calls.size(), 1u);
    EXPECT_EQ(space->listing->calls[0].sprite, sprite);
    EXPECT_EQ(space->listing->calls[0].oldTile, (TilePosition{4, 5, 1}));
    // Leaving is told to the listing as a move from the old tile to {0, 0, 0}, with a null
    // receiver in place of a new listing.
    EXPECT_EQ(space->listing->calls[0].newTile, (TilePosition{0, 0, 0}));
    EXPECT_EQ(space->listing->calls[0].receiver, nullptr);
    EXPECT_EQ(sprite->GetListing(), nullptr) << "the sprite left its listing";

    // Bound again and placed in the same space, it enters the listing as a newcomer.
    space->listing->calls.clear();
    sprite->Initialize(manager);
    sprite->SetPosition({4, 5, 1}, space, MoveMode::Place, true);
    ASSERT_EQ(space->listing->calls.size(), 1u);
    // The receiver is the listing itself, as for a sprite coming from elsewhere. Had the removal
    // left the old listing in the sprite, this would look like a move within it.
    EXPECT_EQ(space->listing->calls[0].receiver, space->listing);
    EXPECT_EQ(sprite->GetListing(), space->listing);
}

TEST_F(SpriteManagerTest, RemovalDuringRefreshVisitsEveryOtherSpriteOnce)
{
    enum class Victim
    {
        Itself,
        Successor,
        Predecessor,
    };
    struct Case
    {
        const char* name;
        std::size_t remover;
        Victim victim;
    };
    // The edges matter most: index 8 removing 9 takes away the sprite the cursor already names,
    // with none behind it, and index 9 removing itself happens when the cursor is at the end.
    const Case cases[] = {
        {"first removes itself", 0, Victim::Itself},
        {"middle removes itself", 5, Victim::Itself},
        {"last removes itself", 9, Victim::Itself},
        {"first removes its successor", 0, Victim::Successor},
        {"middle removes its successor", 5, Victim::Successor},
        {"last but one removes the last", 8, Victim::Successor},
        {"middle removes its predecessor", 5, Victim::Predecessor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sprites left from the previous round would shift the indexes below, so the manager is
        // emptied first.
        manager->RemoveAll();
        std::vector<TestSprite*> sprites = InSetOrder(10);
        std::size_t victimIndex = c.remover;
        if (c.victim == Victim::Successor)
            victimIndex = c.remover + 1;
        else if (c.victim == Victim::Predecessor)
            victimIndex = c.remover - 1;
        TestSprite* victim = sprites[victimIndex];
        // The removal runs inside the victim's neighbour or the victim itself, in the middle of
        // the manager's walk over the set.
        sprites[c.remover]->onRefresh = [&](TestSprite*) { manager->Remove(victim, false); };

        manager->Refresh(0.01f);

        for (std::size_t i = 0; i < sprites.size(); ++i)
        {
            // A removed successor misses its turn, while a removed predecessor has had it and one
            // that removes itself is having it. With 5 removing 6, sprite 6 counts 0 and sprites 5
            // and 7 count 1.
            const int expected = (c.victim == Victim::Successor && i == victimIndex) ? 0 : 1;
            EXPECT_EQ(sprites[i]->refreshCount, expected) << "sprite " << i;
        }
        EXPECT_EQ(manager->GetSpriteCount(), 9u);
        EXPECT_FALSE(manager->IsRefreshing());
        // The handler refers to this round's victim variable, so it must not outlive the round.
        sprites[c.remover]->onRefresh = nullptr;
    }
}

TEST_F(SpriteManagerTest, SpriteAddedDuringRefreshIsVisitedOnlyWhenItSortsAfterTheCursor)
{
    std::vector<TestSprite*> sprites = InSetOrder(6);
    std::vector<TestSprite*> added;
    sprites[2]->onRefresh = [&](TestSprite*)
    {
        // The new sprites are made once, even if the handler were to run again. Forty of them make
        // it likely that addresses fall on both sides of the cursor, but the check holds wherever
        // they land.
        if (added.empty())
            for (int i = 0; i < 40; ++i)
                added.push_back(NewSprite());
    };
    manager->Refresh(0.01f);
    // A new sprite that sorts between 2 and 3 is missed too, although it lies after the one being
    // refreshed. The comparison is therefore with sprite 3.
    ASSERT_EQ(added.size(), 40u);
    // While sprite 2 refreshes, the cursor already names sprite 3.
    for (TestSprite* sprite : added)
        EXPECT_EQ(sprite->refreshCount, sprite > sprites[3] ? 1 : 0);
    for (TestSprite* sprite : sprites)
        EXPECT_EQ(sprite->refreshCount, 1);
}

TEST_F(SpriteManagerTest, NegativeStepAdvancesThePhasesThenFails)
{
    TestSprite* sprite = NewSprite();
    manager->Refresh(1.0f);
    const float phaseA = manager->GetPhaseA();
    ExpectThrowText<ArgumentOutOfRangeException>([&] { manager->Refresh(-0.5f); },
                                                 "timeStep: Must be non-negative.");
    // The phase moves back by 0.5 times the rate, from about 0.566 to 0.283, so it is advanced
    // before the step is checked. The sprites come after the check: the count below stays at 1.
    EXPECT_FLOAT_EQ(manager->GetPhaseA(), static_cast<float>(phaseA - 0.5 * 0.565931f));
    EXPECT_EQ(sprite->refreshCount, 1);
    EXPECT_FALSE(manager->IsRefreshing());
}

TEST_F(SpriteManagerTest, PhasesBlinkAndPulse)
{
    struct Case
    {
        float step;
        float phaseA;
        float phaseB;
        float phaseC;
        bool blink;
        float pulse;
    };
    // The first phase grows by 0.565931 a second, the second by 100/9 and the third by 0.1, each
    // keeping its fraction: 2 seconds give 1.131862 and so 0.131862. The blink is on in these
    // cases while the second phase is below one half. The pulse follows the third phase p as 0.1
    // times a square, of p/0.3 up to 0.3 and of 1 - (p - 0.3)/0.7 beyond: p = 0.15 gives 0.025.
    const Case cases[] = {
        {0.01f, 0.00565931f, 0.11111111f, 0.001f, true,
         static_cast<float>(0.0033333333 * 0.0033333333 * 0.1)},
        {0.05f, 0.02829655f, 0.5555556f, 0.005f, false, static_cast<float>(0.016666667 * 0.016666667 * 0.1)},
        {1.5f, 0.8488965f, 0.6666665f, 0.15f, false, 0.025f},
        {2.0f, 0.131862f, 0.222222f, 0.2f, true, static_cast<float>(0.6666667 * 0.6666667 * 0.1)},
        {5.0f, 0.829655f, 0.555555f, 0.5f, false,
         static_cast<float>((1 - 0.2 / 0.7) * (1 - 0.2 / 0.7) * 0.1)},
        {12.5f, 0.0741375f, 0.888889f, 0.25f, false, static_cast<float>((0.25 / 0.3) * (0.25 / 0.3) * 0.1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // The phases add up over refreshes, so each case needs a manager that has not been
        // stepped.
        auto* fresh = GC::New<SpriteManager>();
        fresh->Refresh(c.step);
        EXPECT_NEAR(fresh->GetPhaseA(), c.phaseA, 2e-5);
        EXPECT_NEAR(fresh->GetPhaseB(), c.phaseB, 2e-4);
        EXPECT_NEAR(fresh->GetPhaseC(), c.phaseC, 1e-6);
        EXPECT_LT(fresh->GetPhaseA(), 1.0f);
        EXPECT_LT(fresh->GetPhaseB(), 1.0f);
        EXPECT_EQ(fresh->IsBlinkOn(), c.blink);
        EXPECT_NEAR(fresh->GetPulse(), c.pulse, 1e-6);
    }
}

TEST_F(SpriteManagerTest, CrowdLimitFadesTheOldestRemovingSprite)
{
    struct Case
    {
        std::size_t pending;
        float step;
        int refreshesToLimit; // 0: never
    };
    // From 50 waiting sprites the limit comes after 5 seconds (20 steps of 0.25), from 100 after 1
    // second and from 200 after 0.2 seconds. The pairs 49 and 50, 99 and 100, 199 and 200 hold
    // both sides of each threshold.
    const Case cases[] = {{49, 0.25f, 0},  {50, 0.25f, 20}, {99, 0.25f, 20}, {100, 0.25f, 4},
                          {150, 0.25f, 4}, {199, 0.25f, 4}, {200, 0.1f, 2},  {250, 0.1f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pending);
        manager->RemoveAll();
        // The three extra sprites stay at indexes 0 to 2 and are not marked, so the limit has to
        // count the waiting sprites and not the whole set.
        std::vector<TestSprite*> sprites = InSetOrder(c.pending + 3);
        // Marked from the highest address down, so the oldest is the last in set order.
        for (std::size_t i = 0; i < c.pending; ++i)
            sprites[c.pending + 2 - i]->MarkForRemoval();
        TestSprite* oldest = sprites[c.pending + 2];
        const auto fading = [&]
        { return std::count_if(sprites.begin(), sprites.end(), [](Sprite* s) { return s->IsFadingOut(); }); };

        // The loop stops one refresh short of the limit, where nothing may fade yet. The case that
        // has no limit runs 99 refreshes, almost 25 seconds, well past the longest wait.
        const int limit = c.refreshesToLimit == 0 ? 100 : c.refreshesToLimit;
        for (int i = 1; i < limit; ++i)
            manager->Refresh(c.step);
        EXPECT_EQ(fading(), 0);
        if (c.refreshesToLimit == 0)
        {
            // Below 50 the timer does not even run.
            EXPECT_EQ(manager->GetCrowdTimer(), 0.0f);
            continue;
        }
        EXPECT_GT(manager->GetCrowdTimer(), 0.0f);
        manager->Refresh(c.step);
        // One sprite fades each time the limit is reached, and the timer then starts again from 0.
        EXPECT_EQ(fading(), 1);
        EXPECT_TRUE(oldest->IsFadingOut());
        EXPECT_EQ(manager->GetCrowdTimer(), 0.0f);
    }
}

TEST_F(SpriteManagerTest, FindSpriteMatchesIdThenExactTypeNameInSetOrder)
{
    std::vector<TestSprite*> sprites = InSetOrder(8);
    // Indexes 0 and 3 share both type and id, so the lower one must win. Other entries share just
    // the id or just the type, so a match on one of the two is not enough.
    const std::string_view names[] = {"Creature", "Player",   "Object", "Creature",
                                      "Object",   "Creature", "Portal", "Object"};
    const std::int32_t ids[] = {7, 7, 7, 7, 9, 9, -1, -1};
    for (std::size_t i = 0; i < sprites.size(); ++i)
    {
        sprites[i]->typeName = names[i];
        sprites[i]->SetId(ids[i]);
    }
    // The scan the index stands for.
    const auto scan = [&](std::string_view type, std::int32_t id) -> Sprite*
    {
        for (Sprite* sprite : manager->GetSprites())
            if (sprite->GetId() == id && sprite->GetTypeName() == type)
                return sprite;
        return nullptr;
    };
    struct Case
    {
        std::string_view type;
        std::int32_t id;
    };
    // The last three find nothing: the type differs in case, no sprite has the type, or no sprite
    // has the id.
    const Case cases[] = {{"Creature", 7}, {"Player", 7},   {"Object", 7}, {"Creature", 9}, {"Object", -1},
                          {"Portal", -1},  {"creature", 7}, {"Plant", 7},  {"Creature", 8}};
    for (const Case& c : cases)
        EXPECT_EQ(manager->FindSprite(c.type, c.id), scan(c.type, c.id)) << c.type << " " << c.id;
    EXPECT_EQ(manager->FindSprite("Creature", 7), sprites[0]);
    EXPECT_EQ(manager->FindSprite("creature", 7), nullptr);

    // Changing the id of a bound sprite must move it in the index at once, so the next Creature
    // with 7 is found at index 3.
    sprites[0]->SetId(12);
    EXPECT_EQ(manager->FindSprite("Creature", 7), sprites[3]);
    EXPECT_EQ(manager->FindSprite("Creature", 12), sprites[0]);
    manager->Remove(sprites[3]);
    EXPECT_EQ(manager->FindSprite("Creature", 7), nullptr);
    auto* loose = GC::New<TestSprite>();
    loose->SetId(12);
    // Two near misses: the loose sprite has this id but is not in the manager, and sprite 0 has
    // the id but is a Creature.
    EXPECT_EQ(manager->FindSprite("TestSprite", 12), nullptr);
}

TEST_F(SpriteManagerTest, RemoveWhereRemovesFromTheLastPassingToTheFirst)
{
    std::vector<TestSprite*> sprites = InSetOrder(7);
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sprites[i]->SetId(static_cast<std::int32_t>(i));
    auto* recorder = GC::New<RemovalRecorder>();
    manager->SpriteRemoved().Subscribe<&RemovalRecorder::OnSpriteRemoved>(recorder);

    // Even ids match; with the expected flag false the odd ones pass.
    manager->RemoveWhere(EvenIdFilter(false));
    // Handlers see the removals from the back, 5 then 3 then 1, and the four even ids stay.
    EXPECT_EQ(recorder->removed, (std::vector<Sprite*>{sprites[5], sprites[3], sprites[1]}));
    EXPECT_EQ(manager->GetSpriteCount(), 4u);
    recorder->removed.clear();
    manager->RemoveWhere(EvenIdFilter(true));
    EXPECT_EQ(recorder->removed, (std::vector<Sprite*>{sprites[6], sprites[4], sprites[2], sprites[0]}));
    // The flags were not cleared between the calls, so this covers both: RemoveWhere takes sprites
    // out without calling them destroyed.
    for (const std::string& destroyed : recorder->destroyed)
        EXPECT_EQ(destroyed, "no");
    EXPECT_EQ(manager->GetSpriteCount(), 0u);
}

TEST_F(SpriteManagerTest, FindAllKeepsSetOrder)
{
    std::vector<TestSprite*> sprites = InSetOrder(5);
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sprites[i]->SetId(static_cast<std::int32_t>(i));
    EXPECT_EQ(manager->FindAll(EvenIdFilter(true)),
              (std::vector<Sprite*>{sprites[0], sprites[2], sprites[4]}));
    // The filter without a condition returns the whole set.
    EXPECT_EQ(manager->FindAll(AnySpriteFilter()).size(), 5u);
}

TEST_F(SpriteManagerTest, RegisteredMapsAreWeakAndCheckedOnce)
{
    auto* kept = GC::New<TestSpace>(true, 3);
    auto* dying = GC::New<TestSpace>(true, 4);
    auto* blank = GC::New<TestSpace>(false, 5);
    manager->RegisterMap(dying);
    manager->RegisterMap(kept);
    manager->RegisterMap(blank);
    EXPECT_EQ(manager->GetMapEntryCount(), 2u) << "a space without a tile map is ignored";
    ExpectThrowText<std::invalid_argument>([&] { manager->RegisterMap(kept); }, "map: Already registered.");
    ExpectThrowText<NullPointerException>([&] { manager->RegisterMap(nullptr); }, "space: Must not be null.");
    EXPECT_EQ(manager->GetMapEntryCount(), 2u);
    EXPECT_EQ(manager->FindSpaceById(3), kept);
    // The entry is at index 1 because the space registered before it still lives.
    EXPECT_EQ(manager->FindMapEntry(kept), 1);

    // The second space is not among the roots. Its registration in the manager does not keep it
    // alive, so the collection takes it.
    Testing::CollectWithRoots(manager, archives, kept);
    EXPECT_EQ(manager->FindSpaceById(4), nullptr);
    EXPECT_EQ(manager->GetMapEntryCount(), 1u);
    // Entries behind a dead one move up, here from 1 to 0, so an index must not be kept across a
    // collection.
    EXPECT_EQ(manager->FindMapEntry(kept), 0);
    EXPECT_EQ(manager->FindSpaceById(3), kept);
}

TEST_F(SpriteManagerTest, ServicesAndNamedValues)
{
    EXPECT_EQ(manager->GetNamedInteger("Season", -1), -1);
    manager->SetNamedInteger("Season", 2);
    EXPECT_EQ(manager->GetNamedInteger("Season", -1), 2);
    // Asking whether there is a list is harmless without one, while fetching it throws.
    EXPECT_FALSE(manager->HasObservableList());
    ExpectThrowText<NullPointerException>([&] { (void)manager->GetObservableList(); },
                                          "observableList: Must not be null.");
    manager->SetFileSystem(fileSystem);
    EXPECT_EQ(manager->GetFileSystem().Get(), fileSystem.Get());
    manager->SetNamedObject("Session", archives);
    EXPECT_EQ(manager->GetNamedObject("Session"), archives);
    // The number is returned before it is raised, so the first is 0 and no two calls here get the
    // same one.
    EXPECT_EQ(manager->NextRemovalOrdinal(), 0u);
    EXPECT_EQ(manager->NextRemovalOrdinal(), 1u);
}

} // namespace
} // namespace Corvanth
