/*
 * Drives an animation player through archives written to a test data folder and checks which
 * transition it is on and how far it has played. A test describes a graph, has it loaded through
 * the archive manager and then moves time with explicit calls, so nothing depends on the real
 * clock. Archives arrive through the main thread queue, which has to be drained before a newly
 * loaded graph can play. Progress is a fraction of the current animation, so the expected values
 * are seconds played divided by its length. Subclasses of the player count or override its hooks
 * to observe and steer it.
 */
#include "media/animation/AnimationPlayer.h"

#include "core/CollectTestSupport.h"
#include "media/support/AnimationTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "media/art/PC3Archive.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::GraphBuilder;

// Counts the hook calls the owners of players rely on.
class CountingPlayer : public AnimationPlayer
{
public:
    void OnAdvanced() override { ++advanced; }
    void OnFinishedChanged() override { ++finishedChanges; }

    int advanced = 0;
    int finishedChanges = 0;
};

class AnimationPlayerTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        // Tasks left over from earlier tests run first, before this test's manager and player
        // exist.
        TaskQueue::GetMainThreadQueue()->RunPending();
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
        player = GC::New<CountingPlayer>();
        player->SetArchiveManager(manager);
    }

    // Writes the graph as a new archive and plays it from the state, once the archive arrived.
    void Play(const GraphBuilder& graph, const std::string& state)
    {
        // Every call gets a new file name, because the manager caches archives by name and could
        // otherwise hand out the graph of an earlier call.
        const std::string path = "Art/anim" + std::to_string(m_count++) + ".pc3";
        graph.Write(data, path);
        player->SetAnimation(path, state);
        // Waits for the delivery, which also starts the first transition. A failed assertion here
        // leaves just this helper, not the test that called it.
        ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    }

    std::string CurrentTransition() const
    {
        AnimationTransition* transition = player->GetCurrentTransition();
        if (!transition)
            return "none";
        return AnimationTransition::GetFromStateName(transition) + ">" +
               AnimationTransition::GetToStateName(transition);
    }

    Testing::DataFolder data;
    // Plain pointers to collected objects: a test that collects and goes on using them has to pass
    // both as roots.
    ArtArchiveManager* manager = nullptr;
    CountingPlayer* player = nullptr;

private:
    int m_count = 0;
};

TEST_F(AnimationPlayerTest, DelayHoldsTimeBackAndACallPlaysAtMostOneSecond)
{
    // A two-second loop; the player starts at its beginning.
    Play(GraphBuilder().Animation("long", 20, 0.1f).Link("animate", "animate", {"long"}), "animate");
    // 20 frames of 0.1 s make the two seconds that the fractions below refer to.
    ASSERT_EQ(CurrentTransition(), "animate>animate");
    EXPECT_EQ(player->GetProgress(), 0.0f);

    // Negative time isn't played backwards; it sets a delay of that length, which later calls use
    // up first.
    player->Advance(-0.5f);
    EXPECT_TRUE(player->IsDelayed());
    EXPECT_FLOAT_EQ(player->GetDelay(), 0.5f);
    player->Advance(0.3f);
    EXPECT_EQ(player->GetProgress(), 0.0f) << "time was played during the delay";
    EXPECT_FLOAT_EQ(player->GetDelay(), 0.2f);

    // Five seconds count as one: 0.2 s of delay, then 0.8 s of the two-second animation.
    player->Advance(5.0f);
    EXPECT_FALSE(player->IsDelayed());
    // The limit of one second applies before the delay is taken off. The other way round, 4.8 s
    // would be left and cut to one second, giving 0.5 instead of 0.4.
    EXPECT_NEAR(player->GetProgress(), 0.4f, 1e-5f);
}

TEST_F(AnimationPlayerTest, AnAutomaticLoopIsPassedAsOftenAsTheTimeAllows)
{
    // A 0.4 s loop: 0.96 s passes it twice and leaves 0.16 s of the third round.
    Play(GraphBuilder().Animation("spin", 4, 0.1f).Link("animate", "animate", {"spin"}), "animate");
    ASSERT_EQ(player->GetProgress(), 0.0f);
    ASSERT_NE(player->GetCurrentAnimation(), nullptr);
    EXPECT_FLOAT_EQ(player->GetDuration(), 0.4f);
    const int before = player->advanced;
    player->Advance(0.96f);
    EXPECT_EQ(CurrentTransition(), "animate>animate");
    EXPECT_NEAR(player->GetProgress(), 0.4f, 1e-5f);
    // The hook runs once for the call, not once for each round of the loop.
    EXPECT_EQ(player->advanced, before + 1);
    EXPECT_FALSE(player->IsFinished());

    // 1.2 s are played as one second: two rounds of a 0.5 s loop, none of a third.
    Play(GraphBuilder().Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"}), "animate");
    // Starts the long call at 0.1 s, away from the loop's edge. One second more gives 1.1 s, which
    // is two rounds and 0.1 s, so 0.2. Without the limit it would be 1.3 s and 0.6.
    player->Advance(0.1f);
    player->Advance(1.2f);
    EXPECT_NEAR(player->GetProgress(), 0.2f, 1e-5f);
}

TEST_F(AnimationPlayerTest, DestroyRequestsEndInTheDestroyedState)
{
    // Without a "destroy" state the object counts as destroyed at once.
    Play(GraphBuilder().Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"}), "animate");
    player->RequestState("destroy");
    EXPECT_FALSE(player->IsDestroyed());
    // The request is acted on in the next call, and a call with no time is enough. It also clears
    // the requested name.
    player->Advance(0.0f);
    EXPECT_TRUE(player->IsDestroyed());
    EXPECT_EQ(player->GetRequestedStateName(), "");

    // With one, only once its animation has played to the end.
    player = GC::New<CountingPlayer>();
    player->SetArchiveManager(manager);
    Play(GraphBuilder()
             .Animation("spin", 5, 0.1f)
             .Animation("die", 3, 0.1f)
             .Link("animate", "animate", {"spin"})
             .Link("animate", "destroy", {"die"}, false),
         "animate");
    player->RequestState("destroy");
    // The state name already gives the requested goal while the loop is still playing.
    EXPECT_EQ(player->GetStateName(), "destroy");
    // 0.5 s finish the loop and 0.1 s go into "die", which lasts 0.3 s. The 0.2 s left keep the
    // object from being destroyed yet.
    player->Advance(0.6f);
    EXPECT_EQ(CurrentTransition(), "animate>destroy");
    EXPECT_FALSE(player->IsDestroyed());
    EXPECT_EQ(player->GetCurrentAnimationName(), "die");
    const int changes = player->finishedChanges;
    player->Advance(0.3f);
    EXPECT_TRUE(player->IsFinished());
    EXPECT_TRUE(player->IsDestroyed());
    // The end is announced once, although finishing and being destroyed happen in the same call.
    EXPECT_EQ(player->finishedChanges, changes + 1);
    EXPECT_EQ(player->GetStateNameField(), "destroy");
}

TEST_F(AnimationPlayerTest, RequestingTheCurrentStateQueuesNothing)
{
    Play(GraphBuilder().Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"}), "animate");
    // The player is already there, so the request must neither queue a step nor count as a destroy
    // request, and the loop must go on: 0.1 s of 0.5 s is 0.2.
    player->RequestState("animate");
    player->Advance(0.1f);
    EXPECT_FALSE(player->HasQueuedTransitions());
    EXPECT_FALSE(player->IsDestroyed());
    EXPECT_NEAR(player->GetProgress(), 0.2f, 1e-5f);
}

TEST_F(AnimationPlayerTest, AnInterruptibleTransitionMovesOnToAQueuedPathAtOnce)
{
    // The same graph and request run both ways, so the differences below come from the flag alone.
    for (const bool interruptible : {true, false})
    {
        SCOPED_TRACE(interruptible);
        player = GC::New<CountingPlayer>();
        player->SetArchiveManager(manager);
        Play(GraphBuilder()
                 .Animation("rise", 20, 0.1f)
                 .Animation("spin", 5, 0.1f)
                 .Animation("walk", 5, 0.1f)
                 .Link("create", "animate", {"rise"}, true, interruptible)
                 .Link("animate", "animate", {"spin"})
                 .Link("animate", "walking", {"walk"}, false),
             "create");
        ASSERT_EQ(CurrentTransition(), "create>animate");
        player->RequestState("walking");
        // No time passes, so a change of transition can come just from the interruption, not from
        // "rise" reaching its end after two seconds.
        player->Advance(0.0f);
        EXPECT_EQ(CurrentTransition(), interruptible ? "animate>walking" : "create>animate");
        EXPECT_EQ(player->HasQueuedTransitions(), !interruptible);
        EXPECT_EQ(player->GetProgress(), 0.0f);
        // The two names differ in the second round. This one is the requested goal either way,
        // while the current state name is the end of the transition being played: "animate" as
        // long as "rise" holds the player.
        EXPECT_EQ(player->GetStateName(), "walking");
        EXPECT_EQ(player->GetCurrentStateName(), interruptible ? "walking" : "animate");
    }
}

TEST_F(AnimationPlayerTest, NumberedVariantsFollowEachOther)
{
    std::set<std::string> afterLetter;
    // Rounds 0 to 19 alternate between "swing1" and "swing2", and the following animation must
    // carry the same number. Rounds 20 to 39 start with "swingx", which has no number to follow,
    // so either hit may come.
    for (int round = 0; round < 40; ++round)
    {
        player = GC::New<CountingPlayer>();
        player->SetArchiveManager(manager);
        const std::string swing = round % 2 ? "swing2" : "swing1";
        const std::string first = round < 20 ? swing : "swingx";
        Play(GraphBuilder()
                 .Animation(first, 2, 0.1f)
                 .Animation("hit1", 2, 0.1f)
                 .Animation("hit2", 2, 0.1f)
                 .Link("create", "ready", {first})
                 .Link("ready", "done", {"hit1", "hit2"}),
             "create");
        ASSERT_EQ(player->GetCurrentAnimationName(), first);
        // The first animation lasts 0.2 s, so 0.25 s lead just into the next transition.
        player->Advance(0.25f);
        ASSERT_EQ(CurrentTransition(), "ready>done");
        if (round < 20)
            EXPECT_EQ(player->GetCurrentAnimationName(), round % 2 ? "hit2" : "hit1");
        else
            afterLetter.insert(player->GetCurrentAnimationName());
    }
    // Both hits must turn up within 20 rounds. If each were equally likely, one of them would be
    // missing about once in 524,288 runs.
    EXPECT_EQ(afterLetter, (std::set<std::string>{"hit1", "hit2"}));
}

TEST_F(AnimationPlayerTest, AMissingAnimationIsReportedAndPlaysForNoTime)
{
    // Capturing has to start before the graph is played, because the message is written while the
    // player takes its first transitions.
    testing::internal::CaptureStderr();
    Play(GraphBuilder()
             .Animation("spin", 5, 0.1f)
             .Link("create", "animate", {})
             .Link("animate", "ghost", {"ghost"})
             .Link("ghost", "ghost", {"spin"}),
         "create");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Animation not found: ghost\n");
    // The transition without animations was passed at once, then the missing one was reported.
    EXPECT_EQ(CurrentTransition(), "animate>ghost");
    // The player stays on the transition whose animation is missing, with no animation and a
    // duration of zero, until the next call moves it on.
    EXPECT_EQ(player->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(player->GetDuration(), 0.0f);
    testing::internal::CaptureStderr();
    player->Advance(0.05f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CurrentTransition(), "ghost>ghost");
    // The missing animation used up no time: all 0.05 s went into the 0.5 s of "spin".
    EXPECT_NEAR(player->GetProgress(), 0.1f, 1e-5f);
}

TEST_F(AnimationPlayerTest, TheMissingAnimationMessageNamesTheSuffixedName)
{
    class SuffixPlayer : public AnimationPlayer
    {
    public:
        // The suffix becomes part of the name looked up. The archive has "spin" but not
        // "spin_big", so the lookup must fail instead of falling back to the plain name.
        std::string GetAnimationSuffix() const override { return "_big"; }
    };
    GraphBuilder graph;
    graph.Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"});
    graph.Write(data, "Art/suffix.pc3");
    auto* suffixed = GC::New<SuffixPlayer>();
    suffixed->SetArchiveManager(manager);
    testing::internal::CaptureStderr();
    suffixed->SetAnimation("Art/suffix.pc3", "animate");
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return suffixed->GetArchive() != nullptr; }));
    // Reported each time the loop is taken, the first time as the player starts.
    const std::string reported = testing::internal::GetCapturedStderr();
    // Compares just the beginning, since the message may be repeated. rfind with position 0 can
    // match nowhere but at the start.
    EXPECT_EQ(reported.rfind("Animation not found: spin_big\n", 0), 0u) << reported;
    EXPECT_FALSE(suffixed->HasAnimation());
}

TEST_F(AnimationPlayerTest, SetAnimationNeedsAManagerAndRestartsOnlyForAnotherState)
{
    auto* unmanaged = GC::New<AnimationPlayer>();
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] { unmanaged->SetAnimation("Art/x.pc3", "animate"); }, "Archive manager not set.");
    // An empty archive name needs no manager, so a player can be given no animation before it is
    // set up.
    EXPECT_NO_THROW(unmanaged->SetAnimation("", "animate"));

    Play(GraphBuilder()
             .Animation("spin", 10, 0.1f)
             .Animation("walk", 10, 0.1f)
             .Link("animate", "animate", {"spin"})
             .Link("walking", "walking", {"walk"}),
         "animate");
    player->Advance(0.5f);
    ArtArchive* archive = player->GetArchive();
    // The same archive and state again must leave the running animation alone. With another state,
    // below, the archive is kept and play starts over.
    player->SetAnimation(player->GetArchiveName(), "animate");
    EXPECT_NEAR(player->GetProgress(), 0.5f, 1e-5f) << "the same names restarted";
    player->SetAnimation(player->GetArchiveName(), "walking");
    EXPECT_EQ(player->GetArchive(), archive) << "the archive was opened again";
    EXPECT_EQ(CurrentTransition(), "walking>walking");
    EXPECT_EQ(player->GetProgress(), 0.0f);

    // Reload asks for the archive again; loaded and cached, it arrives at once.
    player->Advance(0.5f);
    // No draining is needed here: the cached archive is delivered within the call, and play
    // restarts at the given state, although the player was halfway through "walking".
    player->Reload("animate");
    EXPECT_EQ(player->GetArchive(), archive);
    EXPECT_EQ(CurrentTransition(), "animate>animate");
    EXPECT_EQ(player->GetProgress(), 0.0f);
}

TEST_F(AnimationPlayerTest, OnlyTheArchiveAskedForUnderItsExactNameIsTaken)
{
    GraphBuilder graph;
    graph.Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"});
    graph.Write(data, "Art/one.pc3");
    graph.Write(data, "Art/two.pc3");

    // Switched to another archive before the first arrived: the first is ignored.
    player->SetAnimation("Art/one.pc3", "animate");
    // Nothing arrives within the call itself, so the second request is made while the first is
    // still open.
    EXPECT_EQ(player->GetArchive(), nullptr);
    player->SetAnimation("Art/two.pc3", "animate");
    ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    EXPECT_EQ(player->GetArchive()->GetName(), "Art/two.pc3");
    EXPECT_EQ(CurrentTransition(), "animate>animate");

    // The cache hands out "Art/one.pc3" for "ART/ONE.pc3"; the player wants the exact name.
    ArtArchive* one = manager->OpenArchive("Art/one.pc3");
    EXPECT_EQ(manager->TryGetLoadedArchive("ART/ONE.pc3"), one);
    auto* other = GC::New<AnimationPlayer>();
    other->SetArchiveManager(manager);
    other->SetAnimation("ART/ONE.pc3", "animate");
    // Gives a queued delivery the chance to reach the player, so the null archive below shows a
    // refusal and not a wait.
    TaskQueue::GetMainThreadQueue()->RunPending();
    EXPECT_EQ(other->GetArchive(), nullptr);
    EXPECT_EQ(other->GetCurrentTransition(), nullptr);
    // Advancing a player without an archive must do no harm and must not count as finishing.
    other->Advance(1.0f);
    EXPECT_FALSE(other->IsFinished());
}

TEST_F(AnimationPlayerTest, APlayerKeepsItsArtAliveAndIsNotCalledOnceCollected)
{
    Play(GraphBuilder().Animation("spin", 5, 0.1f).Link("animate", "animate", {"spin"}), "animate");
    WeakReference* archive = GC::GetWeakReference(player->GetArchive());
    // The archive is not passed as a root, so it has to survive through the objects that are.
    Testing::CollectWithRoots(manager, player);
    ASSERT_NE(archive->Get(), nullptr);
    player->Advance(0.2f);
    EXPECT_NEAR(player->GetProgress(), 0.4f, 1e-5f);
    EXPECT_EQ(player->GetCurrentAnimation()->GetName(), "spin");

    // A player collected while its archive opens is never reached by the delivery.
    GraphBuilder()
        .Animation("spin", 5, 0.1f)
        .Link("animate", "animate", {"spin"})
        .Write(data, "Art/late.pc3");
    // No plain pointer to the new player is kept; it is reached through the weak reference until
    // the collection.
    WeakReference* late = GC::GetWeakReference(GC::New<AnimationPlayer>());
    dynamic_cast<AnimationPlayer*>(late->Get())->SetArchiveManager(manager);
    dynamic_cast<AnimationPlayer*>(late->Get())->SetAnimation("Art/late.pc3", "animate");
    // The new player is missing from the roots although its archive is still on order, so the open
    // request must not keep it alive. The fixture's player is left out too and isn't used again.
    Testing::CollectWithRoots(manager, late);
    EXPECT_EQ(late->Get(), nullptr);
    ASSERT_TRUE(Testing::DrainMainThreadUntil(
        [&] { return manager->TryGetLoadedArchive("Art/late.pc3") != nullptr; }));
    // Runs what is still queued after the archive was loaded, so that a delivery to the collected
    // player would show up within this test.
    TaskQueue::GetMainThreadQueue()->RunPending();
}

TEST_F(AnimationPlayerTest, OwnersCanHoldThePlayerOrRefuseTheAutomaticTransition)
{
    // Refuses everything the hook is asked about.
    class HoldingPlayer : public CountingPlayer
    {
    public:
        bool CanPlay(AnimationTransition*) override { return canPlay; }
        // Concerns transitions that follow on their own. The first one is still taken at the
        // start, as the assertion after Play shows.
        bool AcceptAutomatic(AnimationTransition*) override { return false; }
        bool canPlay = true;
    };
    auto* holding = GC::New<HoldingPlayer>();
    player = holding;
    player->SetArchiveManager(manager);
    Play(GraphBuilder()
             .Animation("rise", 4, 0.1f)
             .Animation("spin", 4, 0.1f)
             .Link("create", "animate", {"rise"})
             .Link("animate", "animate", {"spin"}),
         "create");
    ASSERT_EQ(CurrentTransition(), "create>animate");

    holding->canPlay = false;
    const int advanced = holding->advanced;
    // A held player drops the time instead of saving it up: progress stays at zero, and the later
    // call plays from the beginning.
    holding->Advance(0.2f);
    EXPECT_EQ(holding->GetProgress(), 0.0f);
    EXPECT_EQ(holding->advanced, advanced) << "OnAdvanced ran for a held player";

    // The animation ends; the automatic loop is refused, so the player waits at its end.
    holding->canPlay = true;
    holding->Advance(0.6f);
    EXPECT_EQ(CurrentTransition(), "create>animate");
    // "rise" lasts 0.4 s, so 0.6 s would reach the loop if it were accepted. Waiting at the end
    // isn't finishing: the player stays at full progress and the state name is already that of the
    // state reached.
    EXPECT_EQ(holding->GetProgress(), 1.0f);
    EXPECT_FALSE(holding->IsFinished());
    EXPECT_EQ(holding->GetStateNameField(), "animate");
    EXPECT_EQ(holding->advanced, advanced + 1);
}

TEST_F(AnimationPlayerTest, ACycleOfTransitionsWithoutTimeEndsTheCall)
{
    // Two states that lead into each other through transitions with nothing to play, reached
    // after one that takes time.
    Play(GraphBuilder()
             .Animation("rise", 2, 0.1f)
             .Animation("empty", 0, 0.1f)
             .Link("create", "left", {"rise"})
             .Link("left", "right", {})
             .Link("right", "left", {"empty"}),
         "create");
    ASSERT_EQ(CurrentTransition(), "create>left");
    // 0.2 s finish "rise", and the other 0.3 s can't be used up: one link has no animation and the
    // other one has no frames. The call has to notice the cycle and return, or it would go round
    // forever.
    player->Advance(0.5f);
    EXPECT_FALSE(player->IsFinished());
    EXPECT_EQ(CurrentTransition(), "left>right");
    const int before = player->advanced;
    player->Advance(0.5f);
    EXPECT_EQ(player->advanced, before + 1);
    EXPECT_EQ(CurrentTransition(), "left>right");
}

TEST_F(AnimationPlayerTest, ATrailOfTransitionsWithoutAnimationsIsPassedAtOnce)
{
    Play(GraphBuilder()
             .Animation("spin", 5, 0.1f)
             .Link("create", "a", {})
             .Link("a", "b", {})
             .Link("b", "animate", {})
             .Link("animate", "animate", {"spin"}),
         "create");
    // Three transitions are passed while the player starts, without any call to advance it, and
    // the first one that takes time is still at its beginning.
    EXPECT_EQ(CurrentTransition(), "animate>animate");
    EXPECT_EQ(player->GetStateNameField(), "animate");
    EXPECT_EQ(player->GetProgress(), 0.0f);
}

TEST_F(AnimationPlayerTest, TheStartStateFallsBackToCreateAnimateAndTheEntryState)
{
    struct Case
    {
        const char* asked;
        GraphBuilder graph;
        const char* expected;
    };
    GraphBuilder withCreate;
    // "idle" is linked first so that "create" is not the first state in the list; it can win by
    // its name alone. The 0.5 s animation keeps the player on the link out of "create".
    withCreate.Animation("x", 5, 0.1f).Link("idle", "idle", {}).Link("create", "idle", {"x"});
    GraphBuilder withEntry;
    // The entry state is the second one in the list, so falling back to the first state would give
    // "idle" and fail the case.
    withEntry.Link("idle", "idle", {}).Link("other", "other", {}).Entry("other");
    GraphBuilder plain;
    plain.Link("first", "first", {}).Link("second", "second", {});
    // An empty name is treated like an unknown one. Without "create" and a set entry, the first
    // state in the list is used.
    const Case cases[] = {{"missing", withCreate, "create"},
                          {"", withEntry, "other"},
                          {"missing", withEntry, "other"},
                          {"missing", plain, "first"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        player = GC::New<CountingPlayer>();
        player->SetArchiveManager(manager);
        testing::internal::CaptureStderr();
        Play(c.graph, c.asked);
        // The text isn't checked, but it has to be fetched: GoogleTest allows one capture of
        // stderr at a time, and the next round starts another.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(player->GetStateNameField(), c.expected);
    }
}

} // namespace
} // namespace Corvanth
