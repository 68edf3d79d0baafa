#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// A stage whose outcome the test decides.
class ProbeStage : public ConnectionStage
{
public:
    using ConnectionStage::ConnectionStage;
    int executed = 0;

protected:
    void Execute() override { ++executed; }
};

class ConnectionStageTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        service = neighbours.MakeService();
        root = service->GetInitializationStage();
        recorder = GC::New<StageRecorder>();
    }

    ProbeStage* Probe(ConnectionStage* previous, const std::string& label)
    {
        ProbeStage* stage = GC::New<ProbeStage>(service, previous);
        recorder->Watch(stage, label);
        return stage;
    }

    void Sweep()
    {
        service->GetTimer().Update();
        root->UpdateAll();
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    ConnectionStage* root = nullptr;
    StageRecorder* recorder = nullptr;
};

TEST_F(ConnectionStageTest, TryingTheLastStageStartsTheFirstRunnableAndTheRestFollow)
{
    ProbeStage* a = Probe(root, "a");
    ProbeStage* b = Probe(a, "b");
    b->Try();
    EXPECT_TRUE(root->IsRunning());
    EXPECT_TRUE(a->IsWaiting());
    EXPECT_TRUE(b->IsWaiting());
    EXPECT_EQ(a->executed, 0);

    Sweep(); // the root succeeds on the first sweep and starts a
    EXPECT_TRUE(root->IsReady());
    EXPECT_TRUE(a->IsRunning());
    EXPECT_FALSE(a->IsWaiting());
    EXPECT_EQ(a->GetStartTime(), service->GetTimer().GetNow());

    a->Succeed(0);
    EXPECT_TRUE(b->IsRunning());
    EXPECT_EQ(b->executed, 1);
    b->Succeed(7);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"a Succeeded", "b Succeeded"}));
}

TEST_F(ConnectionStageTest, TryingBehindARunningStageChangesNothingButStillStartsLater)
{
    ProbeStage* a = Probe(root, "a");
    ProbeStage* b = Probe(a, "b");
    a->Try();
    Sweep();
    ASSERT_TRUE(a->IsRunning());
    b->Try();
    EXPECT_FALSE(b->IsWaiting());
    EXPECT_FALSE(b->IsRunning());
    a->Succeed(0);
    EXPECT_TRUE(b->IsRunning());
}

TEST_F(ConnectionStageTest, RepeatedOutcomesRaiseRestoredAndRestoreFailed)
{
    ProbeStage* a = Probe(root, "a");
    a->Try();
    Sweep();
    a->FinishWithError("first");
    a->Try();
    a->FinishWithError("second");
    a->Try();
    a->Succeed(0);
    a->Fail("gone");
    a->Try();
    EXPECT_TRUE(a->IsRestoring());
    a->FinishDefault(false);
    a->Try();
    a->Succeed(0);
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"a Failed: first", "a Failed: second", "a Succeeded", "a Lost: gone",
                                        "a RestoreFailed: Unknown failure reason.", "a Restored"}));
}

TEST_F(ConnectionStageTest, SuccessOutsideARunRaisesAndFailureOfAnIdleStageIsIgnored)
{
    ProbeStage* a = Probe(root, "a");
    try
    {
        a->Succeed(0);
        FAIL() << "no error";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "Can't Complete at this point.");
    }
    a->FinishWithError("ignored");
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ConnectionStageTest, RunningStageTimesOutAtExactlyTenSeconds)
{
    ProbeStage* a = Probe(root, "a");
    a->Try();
    Sweep();
    ASSERT_TRUE(a->IsRunning());
    neighbours.clock.Advance(9999);
    Sweep();
    EXPECT_TRUE(a->IsRunning());
    neighbours.clock.Advance(1);
    Sweep();
    EXPECT_FALSE(a->IsRunning());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"a Failed: @lang:Server.RequestTimedOut"}));
}

TEST_F(ConnectionStageTest, FailureRunsDownToWaitingStagesOnly)
{
    ProbeStage* a = Probe(root, "a");
    ProbeStage* b = Probe(a, "b");
    ProbeStage* c = Probe(b, "c");
    b->Try();
    Sweep();
    a->FinishWithError("no server");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"b Failed: no server", "a Failed: no server"}));
    EXPECT_FALSE(b->IsWaiting());
    EXPECT_FALSE(c->IsWaiting());
}

TEST_F(ConnectionStageTest, CancellingAReadyStageLosesTheReadyTailAndFailsTheRunningOne)
{
    ProbeStage* a = Probe(root, "a");
    ProbeStage* b = Probe(a, "b");
    ProbeStage* c = Probe(b, "c");
    c->Try();
    Sweep();
    a->Succeed(0);
    b->Succeed(0);
    ASSERT_TRUE(c->IsRunning());
    recorder->events.clear();

    a->Cancel();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"c Failed: Cancelled programmatically.",
                                                          "b Lost: Cancelled programmatically.",
                                                          "a Lost: Cancelled programmatically."}));
    EXPECT_EQ(a->GetPrevious(), nullptr);
    EXPECT_EQ(root->GetNext(), nullptr);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(c->GetRoot(), a);
    EXPECT_EQ(service->IsCurrentStage(c), nullptr);
}

TEST_F(ConnectionStageTest, RootRefusesCancelAndForeignSweepAndLinksAreChecked)
{
    ProbeStage* a = Probe(root, "a");
    struct Case
    {
        std::function<void()> action;
        std::string text;
    };
    ProbeStage* loose = Probe(nullptr, "loose");
    const Case cases[] = {
        {[&] { root->Cancel(); }, "Cannot cancel the initialization stage."},
        {[&] { a->UpdateAll(); }, "Only the initialization stage can update everything."},
        {[&] { loose->Link(loose); }, "value: Matches this."},
        {[&] { loose->Link(root); }, "value: Already contains a 'next' pointer."},
    };
    for (const Case& test : cases)
    {
        try
        {
            test.action();
            ADD_FAILURE() << "no error for " << test.text;
        }
        catch (const std::logic_error& error)
        {
            EXPECT_EQ(error.what(), test.text);
        }
    }
    EXPECT_EQ(root->GetNext(), a);
    EXPECT_EQ(a->GetPrevious(), root);
    EXPECT_EQ(loose->GetPrevious(), nullptr);
    EXPECT_THROW(GC::New<ProbeStage>(nullptr, root), NullPointerException);
}

TEST_F(ConnectionStageTest, LinkMovesAStageOutOfItsOldPlace)
{
    ProbeStage* a = Probe(root, "a");
    ProbeStage* b = Probe(a, "b");
    ProbeStage* c = Probe(b, "c");
    ProbeStage* other = Probe(nullptr, "other");
    b->Link(other);
    EXPECT_EQ(a->GetNext(), c);
    EXPECT_EQ(c->GetPrevious(), a);
    EXPECT_EQ(other->GetNext(), b);
    EXPECT_EQ(b->GetNext(), nullptr);
}

} // namespace
} // namespace Corvanth
