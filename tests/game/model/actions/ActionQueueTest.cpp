/*
 * Tests how composite actions, the creature's action queue and timed waits start, finish, fail and
 * stop. Scripted actions write each start and stop to a log shared with the fixture and end at a
 * chosen moment, so the order of events can be compared as text. Results arrive through the
 * Completed event and are collected in a separate object. The tests call Start, Update and Stop by
 * hand, so no game loop is involved.
 */
#include "game/model/actions/ActionQueue.h"

#include "core/Exceptions.h"
#include "game/model/actions/WaitAction.h"
#include "game/model/support/CreatureTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Action;
using Model::ActionEventArgs;
using Model::ActionQueue;
using Model::ActionResult;
using Model::CompositeAction;
using Model::WaitAction;

// An action that logs its start and stop and ends as told: at once, on its first update, or
// never on its own.
class ScriptedAction : public Action
{
public:
    enum class End
    {
        AtStart,
        OnUpdate,
        Never,
    };

    ScriptedAction(std::vector<std::string>* log, std::string name, End end, bool succeeds = true,
                   bool stoppable = true)
        : m_log(log), m_name(std::move(name)), m_end(end), m_succeeds(succeeds), m_stoppable(stoppable)
    {
    }

    void Start(Model::Creature* actor) override
    {
        // The base class starts first, so that the action counts as started when it finishes
        // below. The log entry also comes before Finish, because finishing may start the next
        // action at once, and its entry has to follow this one.
        Action::Start(actor);
        m_log->push_back("start " + m_name);
        if (m_end == End::AtStart)
            Finish(m_succeeds);
    }
    void Update(float) override
    {
        // The elapsed time plays no part. The check for a started action keeps a further update
        // from finishing it twice.
        if (IsStarted() && m_end == End::OnUpdate)
            Finish(m_succeeds);
    }
    void Stop() override
    {
        // Logged even if the request is then ignored, so a test can tell a refused stop from one
        // that never came.
        m_log->push_back("stop " + m_name);
        if (m_stoppable)
            Abort();
    }
    // Lets a test end the action from outside, which is the only way to end one that neither
    // finishes by itself nor obeys Stop.
    void Complete() { Finish(m_succeeds); }

private:
    // Points to the fixture's log, which has to outlive the action.
    std::vector<std::string>* m_log;
    std::string m_name;
    End m_end;
    bool m_succeeds;
    bool m_stoppable;
};

class ResultLog : public virtual GCObject
{
public:
    void OnCompleted(ActionEventArgs& args) { results.push_back(args.GetResult()); }
    std::vector<ActionResult> results;
};

// Queues an at-once failing action from every Idle it sees.
class FailingIdleHandler : public virtual GCObject
{
public:
    explicit FailingIdleHandler(std::vector<std::string>* log) : m_log(log) {}
    void OnIdle(ActionQueue* queue)
    {
        ++idleCount;
        // The new action fails as soon as it starts and leaves the queue empty again. If the queue
        // raised Idle straight away each time, this handler and the queue would call each other
        // without end.
        queue->AddSubAction(GC::New<ScriptedAction>(m_log, "failing", ScriptedAction::End::AtStart, false));
    }
    int idleCount = 0;

private:
    std::vector<std::string>* m_log;
};

class ActionQueueTest : public CreatureTest
{
protected:
    ActionQueueTest() : m_actor(NewCreature(DocumentBody())) {}

    ScriptedAction* Scripted(const std::string& name, ScriptedAction::End end, bool succeeds = true,
                             bool stoppable = true)
    {
        return GC::New<ScriptedAction>(&m_log, name, end, succeeds, stoppable);
    }

    Model::Creature* m_actor;
    std::vector<std::string> m_log;
};

TEST_F(ActionQueueTest, EmptyCompositeSucceedsAtStart)
{
    auto* composite = GC::New<CompositeAction>();
    auto* results = GC::New<ResultLog>();
    // Subscribed before Start, because an empty composite raises the event within that call.
    composite->Completed().Subscribe<&ResultLog::OnCompleted>(results);
    composite->Start(m_actor);
    EXPECT_EQ(results->results, std::vector<ActionResult>{ActionResult::Succeeded});
    EXPECT_TRUE(composite->IsFinished());
    EXPECT_FALSE(composite->IsStarted());
}

TEST_F(ActionQueueTest, ActionsThatEndAtOnceRunToTheEndInOneCall)
{
    auto* composite = GC::New<CompositeAction>();
    composite->AddSubAction(Scripted("a", ScriptedAction::End::AtStart));
    composite->AddSubAction(Scripted("b", ScriptedAction::End::AtStart));
    composite->Start(m_actor);
    // No update was made, so each step that ends in its own Start leads directly to the next one.
    EXPECT_EQ(m_log, (std::vector<std::string>{"start a", "start b"}));
    EXPECT_TRUE(composite->IsFinished());
}

TEST_F(ActionQueueTest, FailingMiddleStepFailsTheCompositeAndSkipsTheRest)
{
    auto* composite = GC::New<CompositeAction>();
    auto* results = GC::New<ResultLog>();
    composite->Completed().Subscribe<&ResultLog::OnCompleted>(results);
    composite->AddSubAction(Scripted("first", ScriptedAction::End::OnUpdate));
    composite->AddSubAction(Scripted("second", ScriptedAction::End::OnUpdate, false));
    composite->AddSubAction(Scripted("third", ScriptedAction::End::OnUpdate));
    composite->Start(m_actor);
    composite->Update(0.1f);
    composite->Update(0.1f);
    // One more update than the two steps need, to show that a failed composite neither starts the
    // third step nor reports its result again.
    composite->Update(0.1f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"start first", "start second"}));
    EXPECT_EQ(results->results, std::vector<ActionResult>{ActionResult::Failed});
    EXPECT_TRUE(composite->IsEmpty());
}

TEST_F(ActionQueueTest, StoppedInterruptibleCompositeEndsCancelledAfterItsRunningStep)
{
    auto* composite = GC::New<CompositeAction>();
    auto* results = GC::New<ResultLog>();
    composite->Completed().Subscribe<&ResultLog::OnCompleted>(results);
    composite->AddSubAction(Scripted("first", ScriptedAction::End::Never));
    composite->AddSubAction(Scripted("second", ScriptedAction::End::Never));
    composite->Start(m_actor);
    // Without SetInterruptible the request does not even reach the running step, as the log below
    // holds a single "stop first" after two calls.
    composite->Stop();
    EXPECT_TRUE(results->results.empty()) << "not interruptible: Stop is ignored";
    composite->SetInterruptible();
    composite->Stop();
    // The second step was never started, so it is dropped without a stop of its own.
    EXPECT_EQ(m_log, (std::vector<std::string>{"start first", "stop first"}));
    EXPECT_EQ(results->results, std::vector<ActionResult>{ActionResult::Cancelled});
}

TEST_F(ActionQueueTest, ReplacementWaitsForARunningActionThatIgnoresStop)
{
    ActionQueue* queue = m_actor->GetActionQueue();
    // The last two arguments make it succeed when completed but ignore Stop.
    ScriptedAction* stubborn = Scripted("stubborn", ScriptedAction::End::Never, true, false);
    m_actor->QueueAction(stubborn);
    m_actor->QueueAction(Scripted("dropped", ScriptedAction::End::Never));
    m_actor->ReplaceActions(Scripted("next", ScriptedAction::End::Never));
    // The action that was waiting vanishes without a trace in the log, since it was neither
    // started nor stopped.
    EXPECT_EQ(m_log, (std::vector<std::string>{"start stubborn", "stop stubborn"}));
    EXPECT_EQ(queue->GetCurrent(), stubborn);
    // The two are the stubborn action, still running, and its replacement, which waits behind it.
    EXPECT_EQ(queue->GetSubActionCount(), 2u);

    // Ending the running action starts the replacement within this call, with no update in
    // between.
    stubborn->Complete();
    EXPECT_EQ(m_log.back(), "start next");
    EXPECT_TRUE(m_actor->HasQueuedActions());
}

TEST_F(ActionQueueTest, IdleHandlersThatQueueFailuresWaitAFrameInsteadOfRecursing)
{
    ActionQueue* queue = m_actor->GetActionQueue();
    auto* handler = GC::New<FailingIdleHandler>(&m_log);
    queue->Idle().Subscribe<&FailingIdleHandler::OnIdle>(handler);

    m_actor->QueueAction(Scripted("first", ScriptedAction::End::AtStart, false));
    EXPECT_EQ(handler->idleCount, 1);
    // After the first Idle the queue holds a wait in place of the failed action, which puts off
    // the next Idle until an update.
    auto* wait = dynamic_cast<WaitAction*>(queue->GetCurrent());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(queue->GetSubActionCount(), 1u);

    // Even an update of zero seconds ends the wait. Idle is then raised once more, the handler's
    // action fails again, and a new wait takes the place of the old one.
    queue->Update(0.0f);
    EXPECT_EQ(handler->idleCount, 2);
    EXPECT_NE(queue->GetCurrent(), wait);
    EXPECT_NE(dynamic_cast<WaitAction*>(queue->GetCurrent()), nullptr);
    queue->Stop();
    // Stopping the queue must not finish it, unlike an ordinary interruptible composite.
    EXPECT_FALSE(queue->IsFinished());
}

TEST_F(ActionQueueTest, WaitEndsWhenItsTimeHasPassed)
{
    struct Case
    {
        float seconds;
        std::vector<float> steps;
        std::size_t updatesToFinish;
    };
    // A wait of 0 seconds still takes one update, so it never ends within Start. For 0.5 seconds
    // in steps of 0.2, about 0.1 is left after two updates and the third ends it.
    for (const Case& c : {Case{0.0f, {0.0f}, 1}, Case{0.0f, {5.0f}, 1}, Case{0.5f, {0.2f, 0.2f, 0.2f}, 3},
                          Case{0.5f, {0.5f}, 1}})
    {
        auto* wait = GC::New<WaitAction>(c.seconds);
        wait->Start(m_actor);
        std::size_t updates = 0;
        for (float step : c.steps)
        {
            // Leaves before counting, so the count is the number of updates the wait really
            // needed.
            if (wait->IsFinished())
                break;
            wait->Update(step);
            ++updates;
        }
        EXPECT_TRUE(wait->IsFinished()) << c.seconds;
        EXPECT_EQ(updates, c.updatesToFinish) << c.seconds;
        // The remainder stops at zero even when the last step overshoots, as with 5 seconds on a
        // wait of 0.
        EXPECT_EQ(wait->GetRemaining(), 0.0f);
    }
}

TEST_F(ActionQueueTest, NullActorsAreRefused)
{
    EXPECT_THROW(GC::New<CompositeAction>()->Start(nullptr), NullPointerException);
    EXPECT_THROW(GC::New<WaitAction>(1.0f)->Start(nullptr), NullPointerException);
    // A wait that was never started has no actor, and asking for it throws rather than returning
    // null.
    EXPECT_THROW(GC::New<WaitAction>(1.0f)->GetActor(), NullPointerException);
}

} // namespace
} // namespace Corvanth::Testing
