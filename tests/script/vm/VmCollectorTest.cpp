#include "ScriptTestSupport.h"
#include "core/CollectTestSupport.h"
#include "script/vm/VmCollector.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::CollectWithRoots;
using Corvanth::Testing::Node;

SQInteger MarkBoundObject(SQUserPointer pointer)
{
    if (GC::IsMarking())
        GC::AddRoot(static_cast<GCObject*>(pointer));
    return 1;
}

// Takes the VM's collection into every engine collection, as the binding's VM wrapper does.
class VmTracer : public virtual GCObject
{
public:
    explicit VmTracer(HSQUIRRELVM vm) : m_vm(vm) { GC::AddForeignGC(this, &VmTracer::OnForeignCollect); }
    ~VmTracer() override { GC::RemoveForeignGC(this); }

    void Trace() override { BeginVmCollection(m_vm, m_state); }
    static void OnForeignCollect(void* context)
    {
        VmTracer* self = static_cast<VmTracer*>(context);
        FinishVmCollection(self->m_vm, self->m_state);
    }

    HSQUIRRELVM m_vm;
    VmCollectionState m_state;
};

// An engine object holding a counted script value; it marks it while it is reached.
class ScriptHandle : public virtual GCObject
{
public:
    ScriptHandle(VmTracer* tracer, SQInteger index) : m_tracer(tracer)
    {
        sq_getstackobj(tracer->m_vm, index, &m_object);
        sq_addref(tracer->m_vm, &m_object);
    }
    void Trace() override
    {
        // The VM's collection must have begun before a value can be marked into it.
        GC::AddRootImmediately(m_tracer);
        MarkVmObject(m_tracer->m_vm, m_tracer->m_state, m_object);
    }
    void Release() { sq_release(m_tracer->m_vm, &m_object); }

    VmTracer* m_tracer;
    HSQOBJECT m_object;
};

int g_instancesReleased = 0;
SQInteger CountInstanceRelease(SQUserPointer, SQInteger)
{
    ++g_instancesReleased;
    return 1;
}

// Makes an instance of class Bound on top of the stack, bound to the engine object.
void PushBoundInstance(HSQUIRRELVM v, GCObject* object)
{
    sq_pushroottable(v);
    sq_pushstring(v, u"Bound", -1);
    sq_get(v, -2);
    sq_createinstance(v, -1);
    sq_setinstanceup(v, -1, object);
    SetInstanceMarkHook(v, -1, MarkBoundObject);
    sq_setreleasehook(v, -1, CountInstanceRelease);
    sq_remove(v, -2);
    sq_remove(v, -2);
}

class VmCollection : public Corvanth::Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        g_instancesReleased = 0;
        ASSERT_TRUE(m_fixture.Run("class Bound { other = null; }"));
        m_tracer = GC::New<VmTracer>(m_fixture.Vm());
    }
    void TearDown() override
    {
        CollectingTest::TearDown();
    }

    // A cycle table <-> instance bound to the engine object, referenced from native code only.
    ScriptHandle* HoldBoundCycle(GCObject* bound)
    {
        HSQUIRRELVM v = m_fixture.Vm();
        sq_newtable(v);
        sq_pushstring(v, u"instance", -1);
        PushBoundInstance(v, bound);
        sq_pushstring(v, u"other", -1);
        sq_push(v, 1);
        EXPECT_EQ(sq_set(v, -3), SQ_OK);
        EXPECT_EQ(sq_newslot(v, 1, SQFalse), SQ_OK);
        ScriptHandle* handle = GC::New<ScriptHandle>(m_tracer, 1);
        sq_pop(v, 1);
        return handle;
    }

    ScriptFixture m_fixture;
    VmTracer* m_tracer = nullptr;
};

TEST_F(VmCollection, AnInstanceInTheRootTableKeepsItsEngineObject)
{
    HSQUIRRELVM v = m_fixture.Vm();
    bool destroyed = false;
    Node* bound = GC::New<Node>([&](Node*) { destroyed = true; });
    sq_pushroottable(v);
    sq_pushstring(v, u"held", -1);
    PushBoundInstance(v, bound);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);

    CollectWithRoots(m_tracer);
    CollectWithRoots(m_tracer);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(g_instancesReleased, 0);

    ASSERT_TRUE(m_fixture.Run("delete ::held;"));
    EXPECT_EQ(g_instancesReleased, 1);
    CollectWithRoots(m_tracer);
    EXPECT_TRUE(destroyed);
}

TEST_F(VmCollection, ACycleHeldByADeadHandleGoesInOneCollection)
{
    bool destroyed = false;
    Node* bound = GC::New<Node>([&](Node*) { destroyed = true; });
    ScriptHandle* handle = HoldBoundCycle(bound);

    // Reference counts alone never free the cycle; the live handle marks it.
    CollectWithRoots(m_tracer, handle);
    EXPECT_EQ(g_instancesReleased, 0);
    EXPECT_FALSE(destroyed);

    // A dying handle has released its reference; nothing else reaches the cycle.
    handle->Release();
    CollectWithRoots(m_tracer);
    EXPECT_EQ(g_instancesReleased, 1);
    EXPECT_TRUE(destroyed);
}

TEST_F(VmCollection, SuspendedCoroutinesInACycleGoAndTheirWeakReferencesGiveNull)
{
    // A table holding a suspended generator and a suspended thread whose frames hold the table.
    ASSERT_TRUE(m_fixture.Run("function g(box) { yield box; } local box = {}; box.gen <- g(box); resume box.gen;"
                              "box.thread <- newthread(function(b) { suspend(b); }); box.thread.call(box);"
                              "weak <- box.weakref(); genWeak <- box.gen.weakref();"))
        << m_fixture.LastError();
    // The root table's slots read through the weak references.
    ASSERT_TRUE(m_fixture.Run("print(typeof weak + \" \" + typeof genWeak + \" \");"));
    CollectWithRoots(m_tracer);
    ASSERT_TRUE(m_fixture.Run("print(weak + \" \" + genWeak);"));
    EXPECT_EQ(m_fixture.Output(), "table generator null null");
}

TEST_F(VmCollection, CollectGarbageKeepsWhatNativeHoldersReference)
{
    ScriptHandle* handle = HoldBoundCycle(GC::New<Node>([](Node*) {}));

    ASSERT_TRUE(m_fixture.Run("print(collectgarbage());"));
    EXPECT_EQ(m_fixture.Output(), "0");
    EXPECT_EQ(g_instancesReleased, 0);
    handle->Release();
    m_fixture.ClearOutput();
    ASSERT_TRUE(m_fixture.Run("print(collectgarbage());"));
    EXPECT_EQ(m_fixture.Output(), "2");
    EXPECT_EQ(g_instancesReleased, 1);
    CollectWithRoots(m_tracer);
}

TEST_F(VmCollection, AddedReferencesAreNoRootsOfTheCollection)
{
    HSQUIRRELVM v = m_fixture.Vm();
    ASSERT_TRUE(m_fixture.Run("local a = {}; local b = {x = a}; a.x <- b; ::kept <- a;"));
    sq_pushroottable(v);
    sq_pushstring(v, u"kept", -1);
    sq_deleteslot(v, -2, SQTrue);
    HSQOBJECT orphan;
    sq_getstackobj(v, -1, &orphan);
    sq_addref(v, &orphan);
    sq_pop(v, 2);
    // Nobody marks the reference: the collection frees the cycle, and the late release of the
    // reference is harmless.
    CollectWithRoots(m_tracer);
    EXPECT_EQ(sq_getrefcount(v, &orphan), 0u);
    EXPECT_EQ(sq_release(v, &orphan), SQTrue);
}

TEST_F(VmCollection, NamedObjectsLiveWithTheVm)
{
    HSQUIRRELVM v = m_fixture.Vm();
    bool destroyed = false;
    Node* named = GC::New<Node>([&](Node*) { destroyed = true; });
    SetVmNamedObject(v, u"Environment", named);
    EXPECT_EQ(GetVmNamedObject(v, u"Environment"), named);
    EXPECT_EQ(GetVmNamedObject(v, u"Runtime"), nullptr);
    CollectWithRoots(m_tracer);
    EXPECT_FALSE(destroyed);
    SetVmNamedObject(v, u"Environment", nullptr);
    CollectWithRoots(m_tracer);
    EXPECT_TRUE(destroyed);
}

// Mended: a finish with a state that no begin filled in the same collection leaves the VM be.
TEST(VmCollectionStates, AFinishWithoutItsBeginDoesNothing)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    g_instancesReleased = 0;
    ASSERT_TRUE(fixture.Run("class Bound { other = null; }"));
    VmCollectionState earlier;
    BeginVmCollection(v, earlier);
    FinishVmCollection(v, earlier);

    PushBoundInstance(v, nullptr);
    sq_pushstring(v, u"other", -1);
    sq_push(v, -2);
    sq_set(v, -3);
    sq_pop(v, 1);
    // A self cycle now waits for a collection. Neither the spent state nor one overtaken by a
    // newer begin may free anything.
    FinishVmCollection(v, earlier);
    VmCollectionState overtaken;
    BeginVmCollection(v, overtaken);
    VmCollectionState current;
    BeginVmCollection(v, current);
    FinishVmCollection(v, overtaken);
    EXPECT_EQ(g_instancesReleased, 0);
    FinishVmCollection(v, current);
    EXPECT_EQ(g_instancesReleased, 1);
}

TEST(VmClose, FreesCyclesAndRunsTheirHooks)
{
    g_instancesReleased = 0;
    {
        ScriptFixture fixture;
        ASSERT_TRUE(fixture.Run("class Bound { other = null; }"));
        PushBoundInstance(fixture.Vm(), nullptr);
        sq_pushstring(fixture.Vm(), u"other", -1);
        sq_push(fixture.Vm(), -2);
        sq_set(fixture.Vm(), -3);
        sq_pop(fixture.Vm(), 1);
        EXPECT_EQ(g_instancesReleased, 0);
    }
    EXPECT_EQ(g_instancesReleased, 1);
}

} // namespace
} // namespace Corvanth::Script::Testing
