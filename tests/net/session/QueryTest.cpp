/*
 * Checks how outcomes are raised and what keeps objects alive for queries and session requests. A
 * query finishes once and refuses a second attempt, while a session request may complete again and
 * again. Recorder objects subscribe first and append a string per event, so a test compares order
 * and number of events in one vector. The last test covers constructor arguments and follows a
 * request's data through two garbage collections with different roots.
 */
#include "net/session/Query.h"

#include "net/support/GameSessionTestSupport.h"
#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "net/models/CreationRequest.h"
#include "net/models/DataCreationRequest.h"
#include "net/models/ObjectCreationRequest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Makes Finish callable from the tests and names itself as the sender, so a recorded sender can be
// compared with the query pointer.
class ProbeQuery final : public Query<ProbeQuery>
{
public:
    using Query<ProbeQuery>::Finish;

protected:
    ProbeQuery* GetSender() override { return this; }
};

// Records the outcome events of a query as "Completed" or "Failed: <text>".
class QueryRecorder : public virtual GCObject
{
public:
    // Listens to both outcomes, so a query that raised the wrong one, or one of each, shows up in
    // the list.
    void Watch(ProbeQuery* query)
    {
        query->Completed().Subscribe<&QueryRecorder::OnCompleted>(this);
        query->Failed().Subscribe<&QueryRecorder::OnFailed>(this);
    }
    void OnCompleted(ProbeQuery* sender, EventArgs&)
    {
        events.push_back("Completed");
        senders.push_back(sender);
    }
    void OnFailed(ProbeQuery* sender, TextEventArgs& args)
    {
        events.push_back("Failed: " + args.GetText());
        senders.push_back(sender);
    }
    std::vector<std::string> events;
    // Grows in step with events: entry i is the sender of event i.
    std::vector<ProbeQuery*> senders;
};

class QueryTest : public CollectingTest
{
};

TEST_F(QueryTest, FirstCompletionRaisesOneEventAndASecondIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(ProbeQuery&)> finish;
        std::string event;
        bool succeeded;
    };
    // The expected strings follow the recorder's format. The last case passes no text, so
    // "Completion failed." has to come from FinishDefault itself.
    const Case cases[] = {
        {"success ignores the text", [](ProbeQuery& q) { q.Finish("unused", true); }, "Completed", true},
        {"failure carries the text", [](ProbeQuery& q) { q.Finish("No permission.", false); },
         "Failed: No permission.", false},
        {"default failure", [](ProbeQuery& q) { q.FinishDefault(false); }, "Failed: Completion failed.",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeQuery* query = GC::New<ProbeQuery>();
        QueryRecorder* recorder = GC::New<QueryRecorder>();
        recorder->Watch(query);
        EXPECT_FALSE(query->IsCompleted());
        c.finish(*query);
        EXPECT_TRUE(query->IsCompleted());
        EXPECT_EQ(query->HasSucceeded(), c.succeeded);
        // Comparing the whole vector also fails when a second event was raised.
        EXPECT_EQ(recorder->events, std::vector<std::string>{c.event});
        EXPECT_EQ(recorder->senders, std::vector<ProbeQuery*>{query});
        // Tries both values, because a success must not turn into a failure later, nor a failure
        // into a success.
        for (bool again : {true, false})
        {
            try
            {
                query->Finish("again", again);
                ADD_FAILURE() << "second completion accepted";
            }
            catch (const InvalidOperationException& error)
            {
                EXPECT_STREQ(error.what(), "Query already completed.");
            }
        }
        // The refusal has to come before any change of state: two refused attempts leave one event
        // and the first result.
        EXPECT_EQ(recorder->events.size(), 1u);
        EXPECT_EQ(query->HasSucceeded(), c.succeeded);
    }
}

TEST_F(QueryTest, QueryWithoutSubscribersCompletesSilently)
{
    ProbeQuery* query = GC::New<ProbeQuery>();
    EXPECT_NO_THROW(query->Finish("", false));
    EXPECT_TRUE(query->IsCompleted());
}

class ResultRecorder : public virtual GCObject
{
public:
    // These handlers take the sender alone, while those of QueryRecorder also take event
    // arguments.
    void OnCompleted(SessionRequest*) { events.push_back("Completed"); }
    void OnFirst(CreationRequest*) { events.push_back("First"); }
    void OnSecond(CreationRequest*) { events.push_back("Second"); }
    std::vector<std::string> events;
};

TEST_F(QueryTest, SessionRequestCompletesEveryTimeItIsCompleted)
{
    FakeNeighbours neighbours;
    ClientNetService* service = neighbours.MakeService();
    FakeGameSession* session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
    CreationRequest* request = GC::New<CreationRequest>(session);
    ResultRecorder* recorder = GC::New<ResultRecorder>();
    request->Completed().Subscribe<&ResultRecorder::OnCompleted>(recorder);
    request->FirstResult().Subscribe<&ResultRecorder::OnFirst>(recorder);
    request->SecondResult().Subscribe<&ResultRecorder::OnSecond>(recorder);

    EXPECT_FALSE(request->IsCompleted());
    EventArgs args;
    // Raising a result does not complete the request: "Second" stands alone until Complete runs.
    // The second result may also come before the first.
    request->RaiseSecondResult(args);
    request->Complete();
    request->RaiseFirstResult(args);
    // Completing again raises the event again, where a Query would throw.
    request->Complete();
    EXPECT_TRUE(request->IsCompleted());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"Second", "Completed", "First", "Completed"}));
    EXPECT_EQ(request->GetSession(), session);
    EXPECT_THROW(GC::New<CreationRequest>(nullptr), NullPointerException);
    // Names no roots, so the pointers above must not be used afterwards; keep it last.
    CollectWithRoots();
}

class NoDataCreation final : public DataCreationRequest
{
public:
    using DataCreationRequest::DataCreationRequest;
    void Execute(std::int32_t) override {}
};

class NoObjectCreation final : public ObjectCreationRequest
{
public:
    using ObjectCreationRequest::ObjectCreationRequest;
    bool CanUse(GCObject*) const override { return false; }
    void Execute(GCObject*) override {}
};

TEST_F(QueryTest, CreationRequestsNeedASessionAndDataCreationItsData)
{
    FakeNeighbours neighbours;
    ClientNetService* service = neighbours.MakeService();
    FakeGameSession* session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
    auto* data = GC::New<FakeWorldObject>(1, false);
    // One argument is null at a time, so the session and the data are each shown to be checked.
    EXPECT_THROW(GC::New<NoObjectCreation>(nullptr), NullPointerException);
    EXPECT_THROW(GC::New<NoDataCreation>(nullptr, data), NullPointerException);
    EXPECT_THROW(GC::New<NoDataCreation>(session, nullptr), NullPointerException);

    // The request keeps the data it encodes alive.
    NoDataCreation* request = GC::New<NoDataCreation>(session, data);
    EXPECT_EQ(request->GetCreationData(), data);
    WeakReference* weak = GC::GetWeakReference(data);
    // The data is not among the roots, so it survives through the request alone. The weak
    // reference is a root itself, because it is read again after both collections.
    CollectWithRoots(request, weak);
    EXPECT_EQ(weak->Get(), data);
    // Without the request as a root nothing holds the data, and the weak reference turns null.
    // Neither request nor data may be used from here on.
    CollectWithRoots(weak);
    EXPECT_EQ(weak->Get(), nullptr);
}

} // namespace
} // namespace Corvanth
