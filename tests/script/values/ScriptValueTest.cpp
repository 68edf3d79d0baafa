/*
 * Script values are filled by setters or pulled from a VM stack, then read by getters or pushed
 * back. Argument lists do the same for a run of values, keeping their order. Pulling leaves the
 * stack as it was, while the separate pop function also removes the slot. What an object turns
 * into depends on the VM: a manager's VM can look up registered classes and hold script instances,
 * and a bare one cannot. Refused operations must change neither the value nor the stack, which the
 * tests check after the exceptions.
 */
#include "script/values/ScriptValue.h"

#include "core/Exceptions.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/objects/squirrelobject.h"
#include "support/ExpectThrowText.h"

#include <stdexcept>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::ExpectThrowText;
using Corvanth::Testing::Node;

// A distinct type gives a distinct typeid, so no class is registered for it until the test does
// so.
class Creature : public Node
{
};

class ScriptValueTest : public ScriptBindingTest
{
public:
    ScriptValueTest() : m_manager(m_host->CreateScriptManager()), m_vm(m_manager->GetVm()->GetHandle()) {}

    // Has to be declared before m_vm, which is initialised from it.
    ScriptManager* m_manager;
    HSQUIRRELVM m_vm;
};

TEST_F(ScriptValueTest, GettersAnswerOnlyForTheirKind)
{
    ScriptValue value;
    value.SetInteger(7);
    EXPECT_TRUE(value.IsInteger());
    EXPECT_TRUE(value.IsNumber());
    EXPECT_EQ(value.GetInteger(), 7);
    // An integer also answers as a float, but a string does not, as the check further down shows.
    EXPECT_EQ(value.GetFloat(), 7.0f);
    const char* notThatType = "Squirrel parameter is not that type.";
    ExpectThrowText<std::runtime_error>([&] { value.GetBool(); }, notThatType);
    ExpectThrowText<std::runtime_error>([&] { value.GetString(); }, notThatType);
    ExpectThrowText<std::runtime_error>([&] { value.GetObject(); }, notThatType);
    ExpectThrowText<std::runtime_error>([&] { value.GetScriptObject(); }, notThatType);
    value.SetString(u"text");
    ExpectThrowText<std::runtime_error>([&] { value.GetFloat(); }, notThatType);
    EXPECT_FALSE(value.IsNumber());
    // A null pointer does not make an object value; it leaves the value empty, and so does a null
    // script object.
    value.SetObject(nullptr);
    EXPECT_TRUE(value.IsEmpty());
    value.SetScriptObject(nullptr);
    EXPECT_TRUE(value.IsEmpty());
}

TEST_F(ScriptValueTest, CopiesAreIndependent)
{
    ScriptArguments arguments;
    arguments.PushInteger(1);
    arguments.PushFloat(2.5f);
    ScriptArguments copy = arguments;
    ScriptArguments assigned;
    assigned.Assign(arguments);
    // Added after both copies were made, so they must stay at two elements while the source has
    // three.
    arguments.PushInteger(3);
    ScriptValue text;
    text.SetString(u"a");
    ScriptValue other = text;
    text.SetString(u"b");
    EXPECT_EQ(other.GetString(), u"a");
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(assigned.Count(), 2);
    EXPECT_EQ(copy.At(1).GetFloat(), 2.5f);
    // With two elements the valid indices are 0 and 1, so both neighbours of that range are tried.
    ExpectThrowText<std::out_of_range>([&] { copy.At(-1); }, "index: Out of range.");
    ExpectThrowText<std::out_of_range>([&] { copy.At(2); }, "index: Out of range.");
}

TEST_F(ScriptValueTest, ValuesRoundTripThroughTheStack)
{
    ScriptArguments arguments;
    ScriptValue value;
    // Any nonzero number counts as true. The 5 comes back as SQTrue, not as 5.
    value.SetBool(5);
    arguments.Append(value);
    arguments.PushInteger(-4);
    arguments.PushFloat(0.5f);
    value.SetString(u"wide \u00e9");
    arguments.Append(value);
    arguments.PushObject(nullptr);
    // The first argument ends up lowest, at index 1, and the null object becomes a null in slot 5.
    arguments.PushAll(m_vm);
    ASSERT_EQ(sq_gettop(m_vm), 5);
    EXPECT_EQ(sq_gettype(m_vm, 5), OT_NULL);

    ScriptArguments pulled;
    // Starts at slot 1 and takes five slots without popping them, so the same values can be popped
    // below.
    pulled.PushFromStack(m_vm, 1, 5, true);
    EXPECT_EQ(sq_gettop(m_vm), 5);
    ASSERT_EQ(pulled.Count(), 5);
    EXPECT_EQ(pulled.At(0).GetBool(), SQTrue);
    EXPECT_EQ(pulled.At(1).GetInteger(), -4);
    EXPECT_EQ(pulled.At(2).GetFloat(), 0.5f);
    EXPECT_EQ(pulled.At(3).GetString(), u"wide \u00e9");
    EXPECT_TRUE(pulled.At(4).IsEmpty());

    ScriptValue popped;
    // Popping runs from the top, so the null comes first and then the string, taking the level
    // from 5 to 3.
    PopScriptValue(m_vm, true, popped);
    EXPECT_TRUE(popped.IsEmpty());
    PopScriptValue(m_vm, true, popped);
    EXPECT_EQ(popped.GetString(), u"wide \u00e9");
    EXPECT_EQ(sq_gettop(m_vm), 3);
}

TEST_F(ScriptValueTest, StackRangesAreChecked)
{
    ScriptArguments arguments;
    arguments.PushFromStack(m_vm, 1, 0, true);
    EXPECT_EQ(arguments.Count(), 0);
    ExpectThrowText<std::invalid_argument>([&] { arguments.PushFromStack(m_vm, 1, -1, true); },
                                           "count: Must not be negative.");
    // The start plus the count would be 2147483648, beyond a signed 32-bit integer. The check
    // happens before any slot is read.
    ExpectThrowText<std::invalid_argument>([&] { arguments.PushFromStack(m_vm, 2147483647, 1, true); },
                                           "count: Must not make indices loop over.");
    EXPECT_THROW(arguments.PushFromStack(nullptr, 1, 1, true), NullPointerException);
    EXPECT_THROW(ScriptValue().Push(nullptr), NullPointerException);
}

TEST_F(ScriptValueTest, UnsupportedSlotsAreRefusedWhenStrictAndEmptyOtherwise)
{
    ScriptValue value;
    value.SetInteger(9);
    sq_newtable(m_vm);
    // A strict pull throws before it touches the value, so the 9 is still there. The lenient pull
    // replaces it with an empty value.
    ExpectThrowText<NotSupportedException>([&] { value.Pull(m_vm, -1, true); }, "Type being pulled is not supported.");
    EXPECT_EQ(value.GetInteger(), 9);
    value.Pull(m_vm, -1, false);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(sq_gettop(m_vm), 1);

    // An instance without a user pointer in a bare VM: nothing to hold it by.
    ScriptVm* bare = ScriptVm::Create(1024);
    HSQUIRRELVM v = bare->GetHandle();
    ScriptClassBinding(u"Plain").CreateClass(v, 0);
    // The null means no engine object stands behind the instance, so it could only be held as a
    // script object.
    ScriptClassBinding::Instantiate(v, u"Plain", nullptr);
    value.SetInteger(9);
    ExpectThrowText<NotSupportedException>([&] { value.Pull(v, -1, true); },
                                           "Type being pulled is not supported without passing r, e.");
    EXPECT_EQ(value.GetInteger(), 9);
    value.Pull(v, -1, false);
    EXPECT_TRUE(value.IsEmpty());

    // In a manager's VM it becomes a script object held by reference.
    ScriptClassBinding(u"Plain").CreateClass(m_vm, 0);
    ScriptClassBinding::Instantiate(m_vm, u"Plain", nullptr);
    value.Pull(m_vm, -1, true);
    ASSERT_TRUE(value.IsScriptObject());
    EXPECT_EQ(value.GetScriptObject()->GetVm(), m_manager->GetVm());
    // The two slots are the table pushed at the start and this instance. Neither creating the
    // class nor pulling the value left anything more.
    EXPECT_EQ(sq_gettop(m_vm), 2);
}

TEST_F(ScriptValueTest, EngineObjectsPushAsInstancesOfTheirRegisteredClass)
{
    auto* creature = GC::New<Creature>();
    ScriptValue value;
    value.SetObject(creature);
    const std::string typeName = GetScriptEngineTypeName(typeid(Creature));
    // The VM has a manager, but this type has no class there yet. The bare VM below fails with a
    // different text, as it has no manager to ask.
    ExpectThrowText<NotSupportedException>(
        [&] { value.Push(m_vm); }, "Parameter is a GC object without a proper type. Can't push.\n\nType: " + typeName);
    EXPECT_EQ(sq_gettop(m_vm), 0);
    ExpectThrowText<NotSupportedException>([&] { value.Push(ScriptVm::Create(1024)->GetHandle()); },
                                           "Parameter type is not supported for push().");

    ScriptClassBinding(u"World.Creature").Register(m_host, m_manager, typeid(Creature));
    value.Push(m_vm);
    ASSERT_EQ(sq_gettop(m_vm), 1);
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_INSTANCE);
    ScriptValue pulled;
    PopScriptValue(m_vm, true, pulled);
    // The very same engine object comes back, not a copy, because the instance refers to it.
    EXPECT_EQ(pulled.GetObject(), creature);
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

} // namespace
} // namespace Corvanth::Script::Testing
