/*
 * Tests the game session's own duties: its random numbers, the events it raises, tags, cancelling,
 * creating its sprite manager, telling players apart and refusing unknown markets. The fixture
 * makes a service from fake neighbours, and sessions are built on that service and its
 * initialization stage. Recorders and fakes keep what reaches them, and the tests compare those
 * records. Objects made with the collector live only while something reachable holds them, so a
 * test that collects must name its roots and must not use the fixture's service afterwards.
 */
#include "net/support/GameSessionTestSupport.h"
#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cstdlib>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Pins the generator to two references: raw draws must equal lrand48 after srand48(1), and ranged
// draws must equal Boost's. A default-constructed Rand48 therefore starts in the state that seed 1
// gives.
TEST(Rand48Test, MatchesTheDrand48FamilyAndBoostsUniformIntegers)
{
    Rand48 random;
    ::srand48(1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<long>(random.Next()), ::lrand48()) << i;

    Rand48 ours;
    boost::random::rand48 reference(1);
    // Both generators run on through all ranges, so using a different number of raw draws for one
    // range would upset the comparisons after it. {0, 0} has a single possible result. {0, 1 <<
    // 30} has 2^30 + 1 values, just over half of the 2^31 a raw draw can give, so many draws have
    // to be rejected.
    const std::pair<int, int> ranges[] = {{-25, 25}, {13, 15}, {100, 400}, {0, 0}, {0, 1 << 30}};
    for (const auto& [low, high] : ranges)
    {
        boost::random::uniform_int_distribution<int> uniform(low, high);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(ours.UniformInt(low, high), uniform(reference)) << low << ".." << high << " #" << i;
    }
}

class GameSessionTest : public CollectingTest
{
protected:
    void SetUp() override { service = neighbours.MakeService(); }

    FakeGameSession* MakeSession()
    {
        return GC::New<FakeGameSession>(service, service->GetInitializationStage());
    }

    FakeNeighbours neighbours;
    // A plain pointer, which does not keep the service alive through a collection.
    ClientNetService* service = nullptr;
};

TEST_F(GameSessionTest, EverySessionDrawsTheSameSequence)
{
    FakeGameSession* first = MakeSession();
    // The second session has no previous stage, yet draws the same numbers. The draws alternate,
    // so a generator shared by both sessions would make them differ.
    FakeGameSession* second = GC::New<FakeGameSession>(service, nullptr);
    for (int i = 0; i < 100; ++i)
    {
        const float value = first->NextRandom();
        ASSERT_EQ(value, second->NextRandom());
        ASSERT_GE(value, 0.0f);
        // One itself is allowed: the largest draw, 2147483647 / 2^31, rounds up to 1.0 as a float.
        ASSERT_LE(value, 1.0f);
    }
}

// Keeps what each handler is given. OnSpawn copies the record but adds no name to events, so that
// list shows just the bank and disconnect events in their order.
class EventRecorder : public virtual GCObject
{
public:
    void OnBank(GameSession* sender, ModelEventArgs& args)
    {
        events.push_back("BankOpened");
        senders.push_back(sender);
        models.push_back(args.GetModel());
    }
    void OnSpawn(SpawnEventArgs& args) { spawns.push_back(args.GetSpawn()); }
    void OnDisconnected() { events.push_back("Disconnected"); }
    std::vector<std::string> events;
    std::vector<GameSession*> senders;
    std::vector<GCObject*> models;
    std::vector<SpawnInfo> spawns;
};

TEST_F(GameSessionTest, RaisersPassTheSessionAndTheirRecords)
{
    FakeGameSession* session = MakeSession();
    EventRecorder* recorder = GC::New<EventRecorder>();
    session->BankOpened().Subscribe<&EventRecorder::OnBank>(recorder);
    session->SpawnReceived().Subscribe<&EventRecorder::OnSpawn>(recorder);
    session->Disconnected().Subscribe<&EventRecorder::OnDisconnected>(recorder);

    // The recorder serves as the model merely because it is a collected object at hand; the test
    // needs a non-null pointer it can recognise later.
    ModelEventArgs bank(recorder);
    session->RaiseBankOpened(bank);
    SpawnInfo spawn;
    spawn.values[0] = 7;
    spawn.firstText = u"wolves";
    SpawnEventArgs spawnArgs(spawn);
    session->RaiseSpawnReceived(spawnArgs);
    EventArgs plain;
    session->RaiseDisconnected(plain);

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"BankOpened", "Disconnected"}));
    EXPECT_EQ(recorder->senders, std::vector<GameSession*>{session});
    EXPECT_EQ(recorder->models, std::vector<GCObject*>{recorder});
    ASSERT_EQ(recorder->spawns.size(), 1u);
    EXPECT_EQ(recorder->spawns[0].values[0], 7);
    EXPECT_EQ(recorder->spawns[0].firstText, u"wolves");
    EXPECT_THROW(ModelEventArgs(nullptr), NullPointerException);
    EXPECT_THROW(MinimapPingEventArgs(nullptr, 1, 2, 0, true), NullPointerException);
}

// Tags behave as a set: "GM" is added twice, yet one removal clears it. Removing it again is
// harmless, and "Citizen" is untouched.
TEST_F(GameSessionTest, TagsAreAddedAndRemovedOnce)
{
    FakeGameSession* session = MakeSession();
    EXPECT_FALSE(session->HasTag("GM"));
    session->AddTag("GM");
    session->AddTag("GM");
    session->AddTag("Citizen");
    EXPECT_TRUE(session->HasTag("GM"));
    session->RemoveTag("GM");
    EXPECT_FALSE(session->HasTag("GM"));
    EXPECT_TRUE(session->HasTag("Citizen"));
    session->RemoveTag("GM");
    EXPECT_EQ(session->GetNpcNameLimit(), 16);
}

TEST_F(GameSessionTest, WaitingSessionIsCancelledNormally)
{
    FakeGameSession* session = MakeSession();
    EXPECT_NO_THROW(session->Cancel());
    EXPECT_EQ(session->GetPrevious(), nullptr);
}

TEST_F(GameSessionTest, SessionBuildsItsSpriteManagerFromTheService)
{
    const RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ClientNetService* own = neighbours.MakeService(fileSystem);
    FakeGameSession* session = GC::New<FakeGameSession>(own, own->GetInitializationStage());
    auto* manager = dynamic_cast<FakeSpriteManager*>(session->GetSpriteManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->firstObject, own->GetApplicationObject(1));
    EXPECT_EQ(manager->secondObject, own->GetApplicationObject(2));
    EXPECT_EQ(manager->sharedResource, fileSystem);
    // One reference is the local pointer; the other two are given up when the session, its manager
    // and the service are collected, which brings the count down to 1 below.
    EXPECT_EQ(fileSystem->GetRefCount(), 3);
    EXPECT_EQ(manager->networkClient, nullptr);

    // The session keeps its sprite manager alive.
    WeakReference* weak = GC::GetWeakReference(manager);
    // The weak reference is itself a collected object, so it has to be a root as well, or reading
    // it after the collection would touch freed memory.
    CollectWithRoots(session, weak);
    EXPECT_EQ(weak->Get(), manager);
    CollectWithRoots(weak);
    EXPECT_EQ(weak->Get(), nullptr);
    EXPECT_EQ(fileSystem->GetRefCount(), 1);

    // The collections took the fixture's service too.
    ClientNetService* without = neighbours.MakeService();
    // With this set the factory supplies no sprite manager, and the session's constructor must
    // throw instead of leaving a session without one.
    neighbours.factory.noSpriteManager = true;
    EXPECT_THROW(GC::New<FakeGameSession>(without, without->GetInitializationStage()), NullPointerException);
}

// Both arguments must be players and must differ. The same player twice, a non-player such as the
// chest, and null each give false, without an exception.
TEST_F(GameSessionTest, PlayersAreTwoDifferentLivePlayers)
{
    FakeGameSession* session = MakeSession();
    auto* ann = GC::New<FakeWorldObject>(1, true);
    auto* bob = GC::New<FakeWorldObject>(2, true);
    auto* chest = GC::New<FakeWorldObject>(3, false);
    EXPECT_TRUE(session->ArePlayers(ann, bob));
    EXPECT_FALSE(session->ArePlayers(ann, ann));
    EXPECT_FALSE(session->ArePlayers(ann, chest));
    EXPECT_FALSE(session->ArePlayers(nullptr, bob));
}

TEST_F(GameSessionTest, UnknownMarketIsRefusedBeforeAnythingIsMade)
{
    FakeGameSession* session = MakeSession();
    for (const char* category : {"Weapons", "Armor", "Spells", "Other"})
        session->RequestMarket(category);
    for (const char* category : {"Food", "weapons", ""})
    {
        try
        {
            session->RequestMarket(category);
            ADD_FAILURE() << category << " accepted";
        }
        catch (const RuntimeException& error)
        {
            EXPECT_STREQ(error.what(), "Unknown market requested.");
        }
    }
    // The list holds the four accepted names and nothing else, so the refused ones threw before
    // the session asked for a market to be made.
    EXPECT_EQ(session->marketsMade, (std::vector<std::string>{"Weapons", "Armor", "Spells", "Other"}));
}

} // namespace
} // namespace Corvanth
