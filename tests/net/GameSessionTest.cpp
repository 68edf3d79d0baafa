/*
 * Compares the random generator with the C library and Boost, then exercises a session's random
 * draws, event raisers, tags and cancelling. Each session test gets its own service from the
 * fixture's fake neighbours and builds its sessions on that service. Events are raised by hand and
 * land in a recorder, whose vectors the test compares afterwards.
 */
#include "GameSessionTestSupport.h"
#include "StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cstdlib>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

TEST(Rand48Test, MatchesTheDrand48FamilyAndBoostsUniformIntegers)
{
    // A default-constructed generator must start in the state that srand48(1) gives the C library,
    // so the two are compared from the first draw.
    Rand48 random;
    ::srand48(1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<long>(random.Next()), ::lrand48()) << i;

    Rand48 ours;
    boost::random::rand48 reference(1);
    // The ranges include one across zero, the single value {0, 0} and one of 2^30 + 1 values. Both
    // generators run on from range to range, so using a different number of raw draws in one range
    // would also upset the comparisons that follow.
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
    ClientNetService* service = nullptr;
};

TEST_F(GameSessionTest, EverySessionDrawsTheSameSequence)
{
    FakeGameSession* first = MakeSession();
    // Built with a null second argument instead of the initialization stage: the sequence must not
    // depend on it.
    FakeGameSession* second = GC::New<FakeGameSession>(service, nullptr);
    for (int i = 0; i < 100; ++i)
    {
        // The draws alternate between the sessions, so a generator shared by both would give them
        // different values and fail here.
        const float value = first->NextRandom();
        ASSERT_EQ(value, second->NextRandom());
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

// Its handlers take sender and arguments, arguments only, or nothing, which covers three forms of
// subscription. OnSpawn fills only its own vector, so a spawn leaves no entry in events.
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

    // The recorder doubles as the model, since the arguments refuse null and its pointer is easy
    // to check on arrival.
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
    // Null is refused when the arguments are built, before an event could carry it to a handler.
    EXPECT_THROW(ModelEventArgs(nullptr), NullPointerException);
    EXPECT_THROW(MinimapPingEventArgs(nullptr, 1, 2, 0, true), NullPointerException);
}

TEST_F(GameSessionTest, TagsAreAddedAndRemovedOnce)
{
    FakeGameSession* session = MakeSession();
    EXPECT_FALSE(session->HasTag("GM"));
    session->AddTag("GM");
    // Added twice so that the single RemoveTag below shows that tags are not counted.
    session->AddTag("GM");
    session->AddTag("Citizen");
    EXPECT_TRUE(session->HasTag("GM"));
    session->RemoveTag("GM");
    EXPECT_FALSE(session->HasTag("GM"));
    EXPECT_TRUE(session->HasTag("Citizen"));
    // Removing a tag that is already gone must do nothing.
    session->RemoveTag("GM");
    EXPECT_EQ(session->GetNpcNameLimit(), 16);
}

TEST_F(GameSessionTest, WaitingSessionIsCancelledNormally)
{
    FakeGameSession* session = MakeSession();
    EXPECT_NO_THROW(session->Cancel());
    EXPECT_EQ(session->GetPrevious(), nullptr);
}

} // namespace
} // namespace Corvanth
