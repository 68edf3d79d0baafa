/*
 * Exercises the collector with small node classes that report their own destruction, by running
 * collections with chosen roots and comparing who died, in what order and what the counters say.
 * An object lives until a collection finds it unreachable, so a test names its survivors anew at
 * each collection. Destruction callbacks write into locals of the test, and a CollectOnExit
 * declared after those locals clears the heap before they go. Object counts cover the whole
 * process and are therefore compared with a count taken in the same test. A registered thread has
 * to reach a safe point before the world counts as stopped.
 */
#include "core/GC.h"

#include "CollectTestSupport.h"
#include "core/Exceptions.h"
#include "support/Patience.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{
// A class in named namespaces, whose type name shows every level.
class NamedSample : public Node
{
};
} // namespace Corvanth::Testing

namespace Corvanth
{
namespace
{

using Testing::CollectWithRoots;

class GCTest : public Testing::CollectingTest
{
};
using Testing::Node;

class NativeNode : public Node
{
public:
    // The callback reads the id when the node is destroyed, so it sees the value that the body
    // below assigns after the base is built.
    NativeNode(std::vector<int>& log, int nodeId) : Node([&log](Node* node) { log.push_back(node->id); })
    {
        id = nodeId;
        // Without this registration the node would take no part in the ordering of native
        // destructors, and KeepAlive would refuse it.
        GC::RegisterNativeDestructor(this);
    }

    // Names the objects whose destructors have to wait until this one is gone. When first keeps
    // second and second keeps third, they are destroyed as 1, 2, 3. Setting releaseKeeps drops the
    // demand, which lets a test undo a cycle.
    void KeepNativesAlive() override
    {
        if (!releaseKeeps)
        {
            for (GCObject* kept : keeps)
                GC::KeepAlive(kept);
        }
    }

    // Read by KeepNativesAlive and not by tracing, so an entry here orders destruction but does
    // not make an object reachable.
    std::vector<GCObject*> keeps;
    bool releaseKeeps = false;
};

class StackNode : public Node
{
public:
    // Public, as a local variable needs an accessible destructor.
    ~StackNode() override = default;
};

// A managed thread that stays out of its safe point until released, then passes safe points
// until stopped.
class ManagedThread
{
public:
    ManagedThread()
    {
        // Registered before the thread starts, so there is no moment in which a collection could
        // overlook it. Registering inside the thread could come too late.
        GC::RegisterThread();
        m_thread = std::thread(
            [this]
            {
                // This loop passes no safe point on purpose: as long as it spins, the world cannot
                // count as stopped.
                while (!m_released.load())
                    std::this_thread::yield();
                while (!m_stop.load())
                {
                    // Holds the thread while a pause is requested, so the pass count stands still
                    // during a collection and growth afterwards proves that the thread was
                    // resumed.
                    GC::SafePoint();
                    ++m_passes;
                    std::this_thread::yield();
                }
                // A thread that ended while still registered would never reach a safe point again,
                // and later collections would wait for it.
                GC::UnregisterThread();
            });
    }
    ~ManagedThread()
    {
        // Both flags are needed: a thread that was never released does not look at m_stop, and the
        // join would hang.
        m_released = true;
        m_stop = true;
        m_thread.join();
    }
    void Release() { m_released = true; }
    int Passes() const { return m_passes.load(); }

private:
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
    std::thread m_thread;
};

template <typename Predicate>
bool WaitFor(Predicate predicate)
{
    return Testing::PollUntil(predicate, [] {});
}

TEST_F(GCTest, UnreachableObjectsAreCollectedAndRootedGraphsSurvive)
{
    std::vector<int> destroyed;
    Testing::CollectOnExit collectOnExit;
    auto record = [&destroyed](Node* node) { destroyed.push_back(node->id); };
    Node* root = GC::New<Node>(record);
    Node* child = GC::New<Node>(record);
    Node* grandchild = GC::New<Node>(record);
    Node* orphan = GC::New<Node>(record);
    Node* orphanChild = GC::New<Node>(record);
    root->id = 1, child->id = 2, grandchild->id = 3, orphan->id = 4, orphanChild->id = 5;
    root->children = {child};
    child->children = {grandchild};
    grandchild->children = {root}; // a cycle is traced once
    // The orphan points at a live node, which must neither save the orphan nor harm the child.
    orphan->children = {child, orphanChild};

    // A new object has mark state 0; one that has survived a collection shows 1, as checked below.
    EXPECT_EQ(root->GetMarkState(), 0);
    CollectWithRoots(root);

    EXPECT_EQ(destroyed.size(), 2u);
    // The sweep goes by address, so the test looks for 4 and 5 without expecting an order between
    // them.
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), 4), destroyed.end());
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), 5), destroyed.end());
    EXPECT_EQ(root->GetMarkState(), 1);
    EXPECT_EQ(grandchild->GetMarkState(), 1);

    destroyed.clear();
    CollectWithRoots();
    // The grandchild still points back at the root, so this also shows that a cycle does not keep
    // itself alive.
    EXPECT_EQ(destroyed.size(), 3u);
}

// The GCObject part can lie at another address than the Node around it, so addresses are compared
// on that part throughout.
std::uintptr_t AddressOf(Node* node)
{
    return reinterpret_cast<std::uintptr_t>(static_cast<GCObject*>(node));
}

class LargeNode : public Node
{
public:
    using Node::Node;
    // Makes the object about 3000 bytes larger than a plain Node, which gives the allocator two
    // clearly different sizes to place.
    char payload[3000] = {};
};

TEST_F(GCTest, SweepDestroysGarbageInAddressOrder)
{
    std::vector<std::uintptr_t> order;
    Testing::CollectOnExit collectOnExit;
    auto record = [&order](Node* node) { order.push_back(AddressOf(node)); };
    Node* holder = GC::New<Node>();
    // Mixed sizes and freed slots taken again, so that neither allocation order nor slot order
    // is address order.
    for (int round = 0; round < 3; ++round)
    {
        for (int index = 0; index < 300; ++index)
        {
            // Of 300 nodes 60 are large and 75 are held. That leaves 225 to die in each of the
            // first two rounds, with gaps between the survivors for the next round to fill.
            Node* node = index % 5 == 0 ? GC::New<LargeNode>(record) : GC::New<Node>(record);
            if (index % 4 == 0)
                holder->children.push_back(node);
        }
        // The last sweep thus covers the 300 new nodes and the 150 held from rounds 0 and 1, which
        // were allocated at different times.
        if (round == 2)
            holder->children.clear();
        // The vector is emptied before each collection, because the order is rising within one
        // sweep and not across several.
        order.clear();
        CollectWithRoots(holder);
        EXPECT_FALSE(order.empty());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "round " << round;
    }
}

TEST_F(GCTest, ObjectsBuiltByDestructorsAheadOfTheSweepAreSweptToo)
{
    struct Build
    {
        std::uintptr_t builder = 0;
        std::uintptr_t built = 0;
        bool destroyed = false;
    };
    std::vector<std::unique_ptr<Build>> builds;
    Testing::CollectOnExit collectOnExit;
    for (int index = 0; index < 200; ++index)
    {
        GC::New<Node>(
            [&builds](Node* builder)
            {
                auto build = std::make_unique<Build>();
                // The inner callback needs an address that stays valid: the unique pointer is
                // moved into the vector, and the vector may grow, but the record itself does not
                // move.
                Build* record = build.get();
                record->builder = AddressOf(builder);
                record->built = AddressOf(GC::New<Node>([record](Node*) { record->destroyed = true; }));
                builds.push_back(std::move(build));
            });
    }
    CollectWithRoots();
    ASSERT_EQ(builds.size(), 200u);
    // The sweep climbs through the addresses. A node built above its builder is still ahead and
    // dies in the same collection, while one built below lies behind the sweep and stays for now.
    for (const auto& build : builds)
        EXPECT_EQ(build->destroyed, build->built > build->builder);
    // The nodes that were built behind the sweep have no root either and go in this second
    // collection.
    CollectWithRoots();
    for (const auto& build : builds)
        EXPECT_TRUE(build->destroyed);
}

TEST_F(GCTest, SurvivorsOfAMostlyEmptiedObjectSetKeepWorking)
{
    CollectWithRoots(); // the process-wide queues exist from here on
    std::vector<int> destroyed;
    Testing::CollectOnExit collectOnExit;
    Node* holder = GC::New<Node>();
    // Garbage on both sides, so that the native object's place changes when the emptied set is
    // packed.
    for (int index = 0; index < 500; ++index)
        GC::New<Node>();
    auto* native = GC::New<NativeNode>(destroyed, 7);
    holder->children = {native};
    for (int index = 0; index < 20000; ++index)
        GC::New<Node>();
    // Takes off the 500 and 20000 nodes without a root but not the holder and the native node,
    // which gives the count expected after the sweep.
    std::size_t before = GC::GetObjectCount() - 20500;
    CollectWithRoots(holder);
    EXPECT_EQ(GC::GetObjectCount(), before);

    Node* added = GC::New<Node>();
    // The added node can be reached only through the native one, so its survival shows that the
    // native node is still found and traced in its new place.
    native->children = {added};
    CollectWithRoots(holder);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(added->GetMarkState(), 1);

    holder->children.clear();
    CollectWithRoots(holder);
    EXPECT_EQ(destroyed, (std::vector<int>{7}));
    // The added node dies with the native one. Since it was never part of the earlier count, only
    // the native node is missing from it.
    EXPECT_EQ(GC::GetObjectCount(), before - 1);
}

TEST_F(GCTest, AnObjectWhoseConstructorFailsLeavesNoTrace)
{
    struct Failing : Node
    {
        // When the body throws, the Node base is already complete and is destroyed again, so the
        // collector has to forget an object that was partly built.
        Failing() { throw std::runtime_error("refused"); }
    };
    // Clears older garbage first; otherwise the later collection could lower the count for reasons
    // of its own.
    CollectWithRoots();
    std::size_t before = GC::GetObjectCount();
    EXPECT_THROW(GC::New<Failing>(), std::runtime_error);
    EXPECT_EQ(GC::GetObjectCount(), before);
    // The collection must not find it (it would destroy freed memory).
    CollectWithRoots();
    EXPECT_EQ(GC::GetObjectCount(), before);
    // A fresh object, which may well land in the freed memory, has to be counted and marked like
    // any other.
    Node* next = GC::New<Node>();
    CollectWithRoots(next);
    EXPECT_EQ(GC::GetObjectCount(), before + 1);
    EXPECT_EQ(next->GetMarkState(), 1);
}

// Enters itself into a registry that outlives it, and leaves it again when the construction it
// was built in fails.
class RegisteredPart : public Node
{
public:
    explicit RegisteredPart(Node* registry, int partId) : m_registry(registry)
    {
        id = partId;
        // The pointer gets out while constructors are still running, so if an enclosing one fails,
        // the registry is left with a stale entry unless the hook below removes it.
        registry->children.push_back(this);
    }
    void OnConstructionFailed() override
    {
        // Asked inside the hook, because the flag is expected to be set there and on none of the
        // objects left in the registry afterwards.
        seenAbandoned.push_back(GC::IsAbandoned(this));
        std::erase(m_registry->children, this);
    }
    // Static, so that the notes outlive the parts; the test clears them before each case.
    static inline std::vector<bool> seenAbandoned;

private:
    Node* m_registry;
};

// Builds parts (and, when asked, a nested builder) and then fails or not.
class PartBuilder : public Node
{
public:
    // With firstId 1 and a nested builder the parts enter the registry as 1, 11, 12, 2. The
    // failure comes last, so all parts are already registered when it happens.
    PartBuilder(Node* registry, int firstId, bool nested, bool fails, bool nestedFails = false)
    {
        GC::New<RegisteredPart>(registry, firstId);
        if (nested)
        {
            try
            {
                // A nested failure ends here and the outer builder goes on. Parts 11 and 12 have
                // to be told, while part 1, which the outer builder made before, must stay
                // registered.
                GC::New<PartBuilder>(registry, firstId + 10, false, nestedFails);
            }
            catch (const std::runtime_error&)
            {
            }
        }
        GC::New<RegisteredPart>(registry, firstId + 1);
        if (fails)
            throw std::runtime_error("refused");
    }
};

TEST_F(GCTest, ObjectsBuiltByAFailedConstructorAreToldSoOnce)
{
    struct Case
    {
        const char* name;
        bool nested;
        bool fails;
        bool nestedFails;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"success", true, false, false, {1, 11, 12, 2}},
        {"failure", true, true, false, {}},
        {"a nested failure the builder survives", true, false, true, {1, 2}},
        {"a flat failure", false, true, false, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Node* registry = GC::New<Node>();
        RegisteredPart::seenAbandoned.clear();
        try
        {
            // The registry is read right after the exception arrives, so the hooks must have run
            // before New lets it out.
            GC::New<PartBuilder>(registry, 1, test.nested, test.fails, test.nestedFails);
        }
        catch (const std::runtime_error&)
        {
        }
        std::vector<int> left;
        for (GCObject* child : registry->children)
            left.push_back(dynamic_cast<Node*>(child)->id);
        // The order counts too: in the success case the nested parts 11 and 12 stand between 1 and
        // 2.
        EXPECT_EQ(left, test.left);
        // Every hook saw its object as abandoned; afterwards none is.
        EXPECT_EQ(std::count(RegisteredPart::seenAbandoned.begin(), RegisteredPart::seenAbandoned.end(), false),
                  0);
        for (GCObject* child : registry->children)
            EXPECT_FALSE(GC::IsAbandoned(child));
        // Tracing the registry visits its children, so an entry for a part that is gone would be
        // followed here.
        CollectWithRoots(registry);
        EXPECT_EQ(registry->children.size(), test.left.size());
    }
}

TEST_F(GCTest, NativeDestructorsRunInKeepAliveOrder)
{
    std::vector<int> destroyed;
    Testing::CollectOnExit collectOnExit;
    auto* first = GC::New<NativeNode>(destroyed, 1);
    auto* second = GC::New<NativeNode>(destroyed, 2);
    auto* third = GC::New<NativeNode>(destroyed, 3);
    auto* reachable = GC::New<NativeNode>(destroyed, 4);
    // Created last so that map order alone would not give the expected order.
    third->keeps = {reachable};
    second->keeps = {third};
    // The waiting chain is first, second, third. The entries for the reachable node add nothing,
    // since a rooted object is not due for destruction.
    first->keeps = {second, reachable};

    CollectWithRoots(reachable);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
    // All four nodes share one type, and the count covers the last collection alone: three died
    // and the rooted one did not.
    EXPECT_EQ(GC::GetCollectedCount(reachable->GetTypeName()), 3u);

    destroyed.clear();
    CollectWithRoots();
    EXPECT_EQ(destroyed, (std::vector<int>{4}));
}

TEST_F(GCTest, CyclicKeepAliveFailsButLeavesTheCollectorUsable)
{
    std::vector<int> destroyed;
    std::vector<int> survivorLog;
    Testing::CollectOnExit collectOnExit;
    auto* first = GC::New<NativeNode>(destroyed, 1);
    auto* second = GC::New<NativeNode>(destroyed, 2);
    auto* third = GC::New<NativeNode>(destroyed, 3);
    first->keeps = {second};
    second->keeps = {third};
    // Closes the circle, so none of the three can go first and the collector finds no valid order.
    third->keeps = {first};
    Node* root = GC::New<Node>();
    Node* rootChild = GC::New<Node>([&survivorLog](Node*) { survivorLog.push_back(1); });
    root->children = {rootChild};

    // Brings a second thread into the failing collection, to show that the error path also ends
    // the pause.
    ManagedThread worker;
    worker.Release();
    try
    {
        CollectWithRoots(root);
        FAIL() << "expected the cyclical-references error";
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(),
                     "The registered native destructors have unresolvable cyclical references.");
        EXPECT_EQ(GetLastErrorMessage(), error.what());
    }
    // A flag left set by the failed collection would hold threads in their safe points or make the
    // next collection misjudge its state.
    EXPECT_FALSE(GC::IsCollecting());
    EXPECT_FALSE(GC::IsPauseRequested());
    EXPECT_FALSE(GC::IsCollectionRequested());
    EXPECT_EQ(root->GetMarkState(), 1);
    int passes = worker.Passes();
    EXPECT_TRUE(WaitFor([&] { return worker.Passes() > passes; })) << "the paused thread was not resumed";

    // Marks of the failed collection are gone: the root is traced again and keeps its child.
    third->releaseKeeps = true;
    CollectWithRoots(root);
    // The log holds each id once, so the failed collection destroyed none of the three before it
    // gave up.
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(survivorLog.empty());
}

TEST_F(GCTest, KeepAliveRules)
{
    Node* plain = GC::New<Node>();
    try
    {
        GC::KeepAlive(plain);
        FAIL();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "object: Only GCObjects with native destructors can be kept alive.");
    }
    std::vector<int> destroyed;
    Testing::CollectOnExit collectOnExit;
    auto* native = GC::New<NativeNode>(destroyed, 1);
    // Null is accepted, so a KeepNativesAlive override need not test its pointers first.
    GC::KeepAlive(nullptr);
    GC::KeepAlive(native); // outside a collection: no effect
    CollectWithRoots();
    EXPECT_EQ(destroyed, (std::vector<int>{1}));
}

class TraceRecorder : public Node
{
public:
    // Replaces the node's own trace and leaves a flag, by which another object can tell whether
    // this one has been traced yet.
    void Trace() override { traced = true; }
    bool traced = false;
};

TEST_F(GCTest, AddRootImmediatelyOnlyWhileMarkingAndTracesAtOnce)
{
    Node* node = GC::New<Node>();
    try
    {
        GC::AddRootImmediately(node);
        FAIL();
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(), "Can't add roots immediately except when marking.");
    }

    struct Tracer : Node
    {
        void Trace() override
        {
            // The target is in no list of children, so it is reached through this call alone. Its
            // flag is read on the next line, which proves that the trace ran inside the call and
            // was not put off.
            GC::AddRootImmediately(target);
            traced = target->traced;
            mark = target->GetMarkState();
        }
        TraceRecorder* target = nullptr;
        bool traced = false;
        int mark = -1;
    };
    auto* tracer = GC::New<Tracer>();
    tracer->target = GC::New<TraceRecorder>();
    CollectWithRoots(tracer);
    EXPECT_TRUE(tracer->traced);
    // An object reached in the running collection shows mark state 2, which reads 1 once the
    // collection is over.
    EXPECT_EQ(tracer->mark, 2);
    EXPECT_EQ(tracer->target->GetMarkState(), 1);
    CollectWithRoots();
}

TEST_F(GCTest, RegistrationRefusesConflictingFlags)
{
    struct Case
    {
        const char* name;
        // The collector's functions are held as pointers, so a case is a pair of calls in a given
        // order: the first must succeed and the second must be refused.
        void (*first)(GCObject*);
        void (*second)(GCObject*);
        const char* text;
    };
    const Case cases[] = {
        {"native on stack", GC::MarkOnStack, GC::RegisterNativeDestructor,
         "object: GCObjects on the stack cannot be given native destructors."},
        {"manager on stack", GC::MarkOnStack, GC::RegisterThreadManager,
         "object: GCObjects on the stack cannot manage threads."},
        {"stack after native", GC::RegisterNativeDestructor, GC::MarkOnStack,
         "object: GCObjects with native destructors and those which manage threads cannot be on the stack."},
        {"stack after manager", GC::RegisterThreadManager, GC::MarkOnStack,
         "object: GCObjects with native destructors and those which manage threads cannot be on the stack."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new object for each case, so that flags set in one do not decide the next.
        StackNode object;
        test.first(&object);
        try
        {
            test.second(&object);
            ADD_FAILURE() << "expected an error";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), test.text);
        }
    }
}

TEST_F(GCTest, ObjectsOnTheStackAreNeverDestroyedButWhatOnlyTheyReachIs)
{
    CollectWithRoots(); // the process-wide queues exist from here on
    bool childDestroyed = false;
    StackNode onStack;
    GC::MarkOnStack(&onStack);
    // Declared after the flag and the stack object, so the closing collection runs while both
    // still exist.
    Testing::CollectOnExit collectOnExit;
    // The child is reached from the stack object alone. Being on the stack protects that object
    // but does not make it a root, so the child dies and the count drops by one.
    onStack.children = {GC::New<Node>([&](Node*) { childDestroyed = true; })};
    std::size_t before = GC::GetObjectCount();
    CollectWithRoots();
    EXPECT_TRUE(childDestroyed);
    EXPECT_EQ(GC::GetObjectCount(), before - 1);
    EXPECT_TRUE(onStack.IsOnStack());
}

struct ForeignLog
{
    std::vector<int> calls;
    int selfRemovals = 0;
};

// The addresses serve as keys for the foreign collectors; the values are not read.
int g_contexts[3];
// Global, because the callbacks are plain function pointers and cannot capture a log of the test.
ForeignLog g_foreign;

void ForeignFirst(void*)
{
    g_foreign.calls.push_back(0);
    try
    {
        // In the first collection this context is already registered, so the message also shows
        // that the check for running calls comes before the one for duplicates.
        GC::AddForeignGC(&g_contexts[2], ForeignFirst);
        ADD_FAILURE();
    }
    catch (const RuntimeException& error)
    {
        EXPECT_STREQ(error.what(), "Can't add foreign GCs while they're being called.");
    }
}

void ForeignRemovesItself(void* context)
{
    g_foreign.calls.push_back(1);
    // Removes its own entry while the collector is going through the list. ForeignLast behind it
    // must still be called in the same collection.
    GC::RemoveForeignGC(context);
}

void ForeignLast(void*)
{
    g_foreign.calls.push_back(2);
}

TEST_F(GCTest, ForeignCollectorsRunAtTheEndAndMayRemoveThemselves)
{
    g_foreign = {};
    GC::AddForeignGC(&g_contexts[0], ForeignFirst);
    GC::AddForeignGC(&g_contexts[1], ForeignRemovesItself);
    GC::AddForeignGC(&g_contexts[2], ForeignLast);
    CollectWithRoots();
    EXPECT_EQ(g_foreign.calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(GC::GetForeignGCCount(), 2u);

    g_foreign = {};
    // The second collection shows that the removal lasts: 1 is missing and the other two keep
    // their order.
    CollectWithRoots();
    EXPECT_EQ(g_foreign.calls, (std::vector<int>{0, 2}));

    try
    {
        GC::AddForeignGC(&g_contexts[0], ForeignFirst);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "context: Foreign GC already added.");
    }
    GC::RemoveForeignGC(&g_contexts[0]);
    GC::RemoveForeignGC(&g_contexts[2]);
    try
    {
        GC::RemoveForeignGC(&g_contexts[2]);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "context: Foreign GC never added.");
    }
    EXPECT_THROW(GC::AddForeignGC(nullptr, ForeignLast), NullPointerException);
    EXPECT_THROW(GC::RemoveForeignGC(nullptr), NullPointerException);
}

TEST_F(GCTest, WorldStopsOnlyOnceEveryManagedThreadIsInItsSafePoint)
{
    CollectWithRoots(); // the shared queues' workers exist from here on
    GC::SafePoint();    // no request: returns at once

    ManagedThread worker;
    GC::RequestPauseNoWait();
    EXPECT_TRUE(GC::IsCollectionRequested());
    // This cannot fail through timing, as the worker has not been released and is still spinning
    // outside its safe point.
    EXPECT_FALSE(GC::IsWorldStopped());
    worker.Release();
    EXPECT_TRUE(WaitFor([] { return GC::IsWorldStopped(); }));
    // The worker is held in its safe point now, so the number can grow again only after the
    // collection has taken back the request.
    int passes = worker.Passes();
    CollectWithRoots();
    EXPECT_FALSE(GC::IsCollectionRequested());
    EXPECT_TRUE(WaitFor([&] { return worker.Passes() > passes; }));
}

class StatisticsSample : public Node
{
public:
    // Fixed sizes make the byte sums predictable and set the rankings against each other: 2
    // objects of 100 bytes make 200, and 5 of 10 bytes make 50, so one type leads by size and the
    // other by count.
    std::size_t GetSize() const override { return 100; }
};

class OtherStatisticsSample : public Node
{
public:
    std::size_t GetSize() const override { return 10; }
};

TEST_F(GCTest, TypeNamesAreDottedAndNamespaceQualified)
{
    EXPECT_EQ(GC::New<Testing::NamedSample>()->GetTypeName(), "Corvanth.Testing.NamedSample");
    // The dots replace the scope separators, while the unnamed namespace keeps its spelling with
    // the space and the parentheses.
    EXPECT_EQ(GC::New<StatisticsSample>()->GetTypeName(), "Corvanth.(anonymous namespace).StatisticsSample");
}

TEST_F(GCTest, StatisticsListObjectsRootsNativesAndForeignCollectors)
{
    CollectWithRoots();
    testing::internal::CaptureStderr();
    GC::WriteStatistics();
    std::string output = testing::internal::GetCapturedStderr();
    // The counters are read after the output was written, which gives the same numbers because no
    // collected object is made or destroyed in between.
    std::string expected = "GC:\n  " + std::to_string(GC::GetObjectCount()) + " objects\n  0 roots\n  " +
                           std::to_string(GC::GetNativeDestructorCount()) + " native dtor objects\n  " +
                           std::to_string(GC::GetForeignGCCount()) + " foreign GCs\n";
    EXPECT_EQ(output, expected);
}

TEST_F(GCTest, TypeStatisticsRankCollectedAndLiveTypes)
{
    for (int index = 0; index < 3; ++index)
        GC::New<StatisticsSample>();
    GC::New<OtherStatisticsSample>();
    // Sends 3 and 1 objects into the statistics of the last collection. The objects made after it
    // have no root but count as live, since no further collection runs before the output.
    CollectWithRoots();
    std::vector<GCObject*> live;
    for (int index = 0; index < 2; ++index)
        GC::New<StatisticsSample>();
    for (int index = 0; index < 5; ++index)
        GC::New<OtherStatisticsSample>();

    testing::internal::CaptureStderr();
    GC::WriteTypeStatistics();
    std::string output = testing::internal::GetCapturedStderr();
    // Makes one more object just to learn the name; the output is already captured, so its numbers
    // do not change.
    std::string sample(GC::New<StatisticsSample>()->GetTypeName());
    std::string other(GC::New<OtherStatisticsSample>()->GetTypeName());

    std::string collected = "Top collected types by count in the last collection:\n  3 " + sample + "\n  1 " +
                            other + "\n\nTop allocated types by size now:\n";
    EXPECT_EQ(output.find(collected), 0u) << output;
    auto bySize = output.find("Top allocated types by size now:\n");
    auto byCount = output.find("\n\nTop allocated types by count now:\n");
    auto recent = output.find("\n\nTop allocated types by count in the past minute:\n");
    ASSERT_NE(byCount, std::string::npos);
    ASSERT_NE(recent, std::string::npos);
    // Both rankings contain the same two lines in opposite order, so each is cut out to keep a
    // match in one from answering for the other.
    std::string sizePart = output.substr(bySize, byCount - bySize);
    std::string countPart = output.substr(byCount, recent - byCount);
    EXPECT_LT(sizePart.find("  2 " + sample + " (200 bytes)"), sizePart.find("  5 " + other + " (50 bytes)"));
    EXPECT_LT(countPart.find("  5 " + other + " (50 bytes)"),
              countPart.find("  2 " + sample + " (200 bytes)"));
    // Reads 5 and not 6: the object of this type that was collected above is no longer counted.
    EXPECT_NE(output.find("  5 " + other + " (50 bytes)", recent), std::string::npos);
    EXPECT_EQ(output.substr(output.size() - 2), "\n\n");
    CollectWithRoots();
}

} // namespace
} // namespace Corvanth
