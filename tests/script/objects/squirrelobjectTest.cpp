/*
 * Engine objects and script objects refer to each other here, and the tests check that one
 * collection sees through both sides. A test builds a link on the VM stack, clears the stack so
 * that the link alone holds the objects, and collects with chosen roots. Survival is then read
 * from a destruction flag, a weak reference or the number of objects in the VM. Counts must be
 * taken after the stack is cleared, since values on it would still be held. The last test turns to
 * handles, reading and writing table slots through them.
 */
#include "script/objects/squirrelobject.h"

#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/values/ScriptValue.h"
#include "support/ExpectThrowText.h"

#include <stdexcept>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::CollectWithRoots;
using Corvanth::Testing::ExpectThrowText;
using Corvanth::Testing::Node;

// Walks the VM's own linked list, so an object counts until it has been unlinked, whether or not
// anything still refers to it.
int CountVmObjects(HSQUIRRELVM vm)
{
    int count = 0;
    for (Collectable* object = vm->m_objects; object; object = object->m_next)
        ++count;
    return count;
}

// An engine object that holds script values, as an engine component keeping script state would.
class ScriptState : public Node
{
public:
    using Node::Node;

    // The value has to be reported here, or the collector would not learn that this object holds
    // it. The base call keeps what Node itself traces.
    void Trace() override
    {
        Node::Trace();
        GC::TraceMember(value);
    }

    ScriptValue value;
};

class CollectorBridgeTest : public ScriptBindingTest
{
public:
    CollectorBridgeTest() : m_manager(m_host->CreateScriptManager()), m_vm(m_manager->GetVm()->GetHandle())
    {
        // Instances are later made by this class name, so it must exist before a test body runs.
        Run(m_vm, "class Bound {}");
    }

    // Members are initialised in declaration order, and m_vm is obtained through m_manager, so
    // this one has to come first.
    ScriptManager* m_manager;
    HSQUIRRELVM m_vm;
};

TEST_F(CollectorBridgeTest, InstanceInTheRootTableKeepsItsEngineObjectUntilTheSlotGoes)
{
    bool destroyed = false;
    auto* object = GC::New<Node>([&destroyed](Node*) { destroyed = true; });
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, u"held", -1);
    ScriptClassBinding::Instantiate(m_vm, u"Bound", object);
    // The stack holds the root table, the key and the new instance, which puts the table at -3.
    ASSERT_GE(sq_newslot(m_vm, -3, SQFalse), 0);
    sq_settop(m_vm, 0);
    const int objectsWithInstance = CountVmObjects(m_vm);

    // The engine object is not a root, so both collections must find it through the table slot.
    CollectWithRoots(m_manager);
    CollectWithRoots(m_manager);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(CountVmObjects(m_vm), objectsWithInstance);

    ASSERT_TRUE(Run(m_vm, "delete ::held;"));
    CollectWithRoots(m_manager);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CountVmObjects(m_vm), objectsWithInstance - 1);
}

TEST_F(CollectorBridgeTest, CycleThroughBothCollectorsGoesInOneCollection)
{
    bool destroyed = false;
    {
        auto* object = GC::New<ScriptState>([&destroyed](Node*) { destroyed = true; });
        // engine object -> squirrelobject -> script table -> instance bound to the engine object
        sq_newtable(m_vm);
        sq_pushstring(m_vm, u"owner", -1);
        ScriptClassBinding::Instantiate(m_vm, u"Bound", object);
        ASSERT_GE(sq_newslot(m_vm, -3, SQFalse), 0);
        // The handle takes the table from the top of the stack. Once the stack is cleared, only
        // the cycle itself refers to its members.
        object->children.push_back(GC::New<squirrelobject>(m_manager->GetVm(), -1));
        sq_settop(m_vm, 0);
    }
    const int before = CountVmObjects(m_vm);
    CollectWithRoots(m_manager);
    EXPECT_TRUE(destroyed);
    // The two objects that go are the table and the instance.
    EXPECT_EQ(CountVmObjects(m_vm), before - 2);
}

TEST_F(CollectorBridgeTest, HeldScriptValuesLiveAsLongAsTheirHolder)
{
    auto* state = GC::New<ScriptState>();
    sq_newtable(m_vm);
    // A plain table cannot be held as a value, and without strictness the result is empty instead
    // of an exception.
    state->value.Pull(m_vm, -1, false);
    EXPECT_TRUE(state->value.IsEmpty());
    ScriptClassBinding::Instantiate(m_vm, u"Bound", nullptr);
    state->value.Pull(m_vm, -1, true);
    ASSERT_TRUE(state->value.IsScriptObject());
    sq_settop(m_vm, 0);
    const int before = CountVmObjects(m_vm);

    CollectWithRoots(m_manager, state);
    EXPECT_EQ(CountVmObjects(m_vm), before);
    state->value.Push(m_vm);
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_INSTANCE);
    sq_settop(m_vm, 0);

    // The holder alone keeps the VM (and with it the manager) alive.
    WeakReference* manager = GC::GetWeakReference(m_manager);
    // The manager is not a root here, only the weak reference to it, so it has to be reached
    // through the state.
    CollectWithRoots(state, manager);
    EXPECT_EQ(manager->Get(), m_manager);
    EXPECT_EQ(CountVmObjects(m_vm), before);

    state->value.Clear();
    // The state is no longer a root, so it must not be used after this.
    CollectWithRoots(m_manager);
    EXPECT_EQ(CountVmObjects(m_vm), before - 1);
}

TEST_F(CollectorBridgeTest, HandleTracedWhileItsVmWaitsToBeTracedStillMarksItsValue)
{
    // The manager queues its VM and then its named objects, so the handle is traced while the
    // VM is marked but not yet traced.
    sq_newtable(m_vm);
    auto* handle = GC::New<squirrelobject>(m_manager->GetVm(), -1);
    sq_settop(m_vm, 0);
    m_manager->SetNamedObject("handle", handle);
    const int before = CountVmObjects(m_vm);
    CollectWithRoots(m_manager);
    CollectWithRoots(m_manager);
    EXPECT_EQ(CountVmObjects(m_vm), before);
    handle->Push();
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_TABLE);
    sq_settop(m_vm, 0);
}

TEST_F(CollectorBridgeTest, ManagerReachedOnlyFromItsVmGoesWithTheVm)
{
    WeakReference* manager = GC::GetWeakReference(m_manager);
    WeakReference* vm = GC::GetWeakReference(m_manager->GetVm());
    WeakReference* host = GC::GetWeakReference(m_host);
    // Only the weak references are roots. They do not keep their targets, but have to survive to
    // be asked afterwards.
    CollectWithRoots(manager, vm, host);
    EXPECT_EQ(manager->Get(), nullptr);
    EXPECT_EQ(host->Get(), nullptr);
    // The VM has a native destructor: it may need one more collection, never more.
    CollectWithRoots(manager, vm);
    EXPECT_EQ(vm->Get(), nullptr);
}

TEST_F(CollectorBridgeTest, HandlesReadAndWriteNumbersWithTheStackUnchanged)
{
    ASSERT_TRUE(Run(m_vm, "point <- {x = 1.5, n = 4, s = \"t\"};"));
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, u"point", -1);
    ASSERT_GE(sq_get(m_vm, -2), 0);
    auto* handle = GC::New<squirrelobject>(m_manager->GetVm(), -1);
    sq_settop(m_vm, 0);
    // With a value already on the stack, a handle that pops too much is noticed as well as one
    // that leaves something behind.
    sq_pushinteger(m_vm, 3);

    EXPECT_EQ(handle->GetFloat(u"x"), 1.5f);
    EXPECT_EQ(handle->GetFloat(u"n"), 4.0f);
    // A string and a missing slot both read as zero without an error, while the integer 4 is
    // converted to 4.0.
    EXPECT_EQ(handle->GetFloat(u"s"), 0.0f);
    EXPECT_EQ(handle->GetFloat(u"missing"), 0.0f);
    handle->SetFloat(u"x", 2.5f);
    // Writing does not create a slot, or the later read would give 1.0 instead of 0.0.
    handle->SetFloat(u"missing", 1.0f);
    EXPECT_EQ(handle->GetFloat(u"x"), 2.5f);
    EXPECT_EQ(handle->GetFloat(u"missing"), 0.0f);
    EXPECT_EQ(sq_gettop(m_vm), 1);
    EXPECT_THROW(handle->GetFloat(nullptr), NullPointerException);
    EXPECT_THROW(handle->SetFloat(nullptr, 1.0f), NullPointerException);

    handle->Release();
    // A second release has no effect, so callers need not remember whether they released the
    // handle.
    handle->Release();
    EXPECT_TRUE(handle->IsNull());
    const char* nullText = "Tried to use a null Squirrel object.";
    ExpectThrowText<std::runtime_error>([&] { handle->GetHandle(); }, nullText);
    ExpectThrowText<std::runtime_error>([&] { handle->Push(m_vm); }, nullText);
    ExpectThrowText<std::runtime_error>([&] { GC::New<squirrelobject>()->Push(); }, nullText);
    EXPECT_THROW(GC::New<squirrelobject>(nullptr, 1), NullPointerException);
    EXPECT_EQ(sq_gettop(m_vm), 1);
    // A released handle must still be traceable, as it can be reached while holding nothing.
    CollectWithRoots(m_manager, handle);
}

} // namespace
} // namespace Corvanth::Script::Testing
