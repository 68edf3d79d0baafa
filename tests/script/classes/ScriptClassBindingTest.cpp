/*
 * Checks how native code defines and calls script classes in a Squirrel VM: classes created along
 * dotted paths, base classes, type tags, method and function calls, parameter checks, and
 * reference-counted objects held by script values. Each test works on the VM of a manager made by
 * the fixture and passes values over the VM's stack. Many checks compare the stack height, because
 * a binding call must leave behind nothing but its promised result, even when it fails.
 */
#include "script/classes/ScriptClassBinding.h"

#include "core/Exceptions.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/classes/ScriptCall.h"
#include "script/classes/ScriptObjectBinding.h"
#include "script/machine/ScriptError.h"
#include "support/ExpectThrowText.h"

#include <stdexcept>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::ExpectThrowText;

// Returns 10 times its integer argument.
SQInteger NativeTimesTen(HSQUIRRELVM v)
{
    SQInteger value = 0;
    // Slot 1 holds the script's "this", so the first real argument is at 2. Returning 1 tells the
    // VM that the value on top of the stack is the result.
    sq_getinteger(v, 2, &value);
    sq_pushinteger(v, value * 10);
    return 1;
}

class ScriptClassBindingTest : public ScriptBindingTest
{
public:
    ScriptClassBindingTest() : m_manager(m_host->CreateScriptManager()), m_vm(m_manager->GetVm()->GetHandle()) {}

    // The type of the slot at the dotted path, or -1 when it cannot be reached.
    int TypeAt(std::u16string_view path)
    {
        // The height is saved and restored so that the lookup leaves the stack unchanged, whether
        // it succeeds or throws.
        const SQInteger top = sq_gettop(m_vm);
        int type = -1;
        try
        {
            PushScriptClass(m_vm, path);
            type = sq_gettype(m_vm, -1);
        }
        catch (const ScriptError&)
        {
        }
        sq_settop(m_vm, top);
        return type;
    }

    // Must stay declared before m_vm, whose initializer reads it.
    ScriptManager* m_manager;
    HSQUIRRELVM m_vm;
};

TEST_F(ScriptClassBindingTest, ClassesAreCreatedAlongTheirDottedPath)
{
    ExpectThrowText<std::invalid_argument>([] { ScriptClassBinding(u""); }, "name: Must not be blank.");
    ScriptClassBinding abc(u"A.B.C");
    abc.AddMethod(u"Move", &NativeTimesTen);
    // The leading components A and A.B do not exist yet and are made as tables; only the last
    // component becomes a class.
    abc.CreateClass(m_vm, 0);
    ScriptClassBinding(u"D").CreateClass(m_vm, 0);
    EXPECT_EQ(sq_gettop(m_vm), 0);
    EXPECT_EQ(TypeAt(u"A"), OT_TABLE);
    EXPECT_EQ(TypeAt(u"A.B"), OT_TABLE);
    EXPECT_EQ(TypeAt(u"A.B.C"), OT_CLASS);
    EXPECT_EQ(TypeAt(u"D"), OT_CLASS);
    EXPECT_EQ(ScriptLastNameComponent(u"A.B.C"), u"C");
    EXPECT_EQ(ScriptLastNameComponent(u"D"), u"D");

    // The native method carries its qualified name.
    PushScriptClass(m_vm, u"A.B.C");
    sq_pushstring(m_vm, u"Move", -1);
    ASSERT_GE(sq_get(m_vm, -2), 0);
    ASSERT_EQ(sq_gettype(m_vm, -1), OT_NATIVECLOSURE);
    EXPECT_EQ(m_vm->StackAt(-1)->AsNativeClosure()->m_name, u"A.B.C:Move");
    sq_settop(m_vm, 0);

    ASSERT_TRUE(Run(m_vm, "r <- A.B.C().Move(4);"));
    EXPECT_EQ(RootInteger(m_vm, u"r"), 40);
    // A class created again replaces the earlier one.
    ScriptClassBinding(u"A.B.C").CreateClass(m_vm, 0);
    // The replacement was bound without methods, so Move is gone and the script fails.
    EXPECT_FALSE(Run(m_vm, "A.B.C().Move(4);"));
}

TEST_F(ScriptClassBindingTest, BasesAndInstancesResolveOrFailWithTheStackAsBefore)
{
    ScriptClassBinding base(u"A.B.C");
    base.AddMethod(u"Move", &NativeTimesTen);
    base.CreateClass(m_vm, 0);
    ScriptClassBinding derived(u"Derived");
    derived.SetBaseName(u"A.B.C");
    derived.CreateClass(m_vm, 0);
    // The inherited Move gives 2 * 10 = 20 and the instanceof test adds 1, so 21 proves both.
    ASSERT_TRUE(Run(m_vm, "r <- Derived().Move(2) + (Derived() instanceof A.B.C ? 1 : 0);"));
    EXPECT_EQ(RootInteger(m_vm, u"r"), 21);

    ScriptClassBinding missingBase(u"Orphan");
    missingBase.SetBaseName(u"A.Missing");
    ExpectThrowText<ScriptError>([&] { missingBase.CreateClass(m_vm, 0); }, "Class resolution failed.");
    EXPECT_EQ(sq_gettop(m_vm), 0);
    // A base that cannot be resolved must not leave a half-made class in the root table.
    EXPECT_EQ(TypeAt(u"Orphan"), -1);

    // A marker below the failing calls: a height of 1 afterwards shows that they neither left
    // values behind nor popped what was there.
    sq_pushinteger(m_vm, 5);
    ExpectThrowText<ScriptError>([&] { ScriptClassBinding::Instantiate(m_vm, u"A.X", nullptr); },
                                 "Class resolution failed.");
    // A does resolve, but to the table made for the path A.B.C, so here it is the instantiation
    // that fails and not the lookup.
    ExpectThrowText<ScriptError>([&] { ScriptClassBinding::Instantiate(m_vm, u"A", nullptr); },
                                 "Class instantiation failed.");
    EXPECT_EQ(sq_gettop(m_vm), 1);
    ExpectThrowText<ScriptError>([&] { PushScriptPath(m_vm, u"Q.R", false, true); },
                                 "Can't create the end of the hierarchy.");
    EXPECT_EQ(sq_gettop(m_vm), 1);
}

TEST_F(ScriptClassBindingTest, RegisterGivesTheClassItsTag)
{
    const std::uint32_t tag = ScriptClassBinding(u"Tagged").Register(m_host, m_manager, typeid(ScriptClassBindingTest));
    EXPECT_EQ(m_host->GetClassNameForTag(tag), u"Tagged");
    PushScriptClass(m_vm, u"Tagged");
    SQUserPointer typeTag = nullptr;
    sq_gettypetag(m_vm, -1, &typeTag);
    // The tag number itself is stored as the class's type tag pointer; it is not an address to
    // follow.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(typeTag), tag);
    sq_settop(m_vm, 0);
    EXPECT_THROW(ScriptClassBinding(u"X").Register(nullptr, m_manager, typeid(int)), NullPointerException);
    EXPECT_THROW(ScriptClassBinding(u"X").Register(m_host, nullptr, typeid(int)), NullPointerException);
}

TEST_F(ScriptClassBindingTest, MethodCallsReportMissingAndFailingMethods)
{
    ASSERT_TRUE(Run(m_vm, "class S { n = 0; constructor() { n = 5; } function Add(a, b) { return n + a + b; } "
                          "function Fail() { throw \"no\"; } }"));
    ScriptClassBinding::Instantiate(m_vm, u"S", nullptr);
    // Construct runs the script constructor on the instance already on the stack and leaves that
    // instance there. Add's result further down proves it: 5 + 2 + 3 = 10, where an unconstructed
    // n of 0 would give 5.
    ScriptCall construct;
    EXPECT_EQ(construct.Construct(m_vm), 0);
    ASSERT_EQ(sq_gettop(m_vm), 1);

    ScriptCall call;
    call.Arguments().PushInteger(2);
    call.Arguments().PushInteger(3);
    // With true the return value stays on the stack above the instance, and PopScriptValue has to
    // take it off. With false nothing is left.
    EXPECT_EQ(call.CallMethod(m_vm, u"Add", true), 0);
    ScriptValue result;
    PopScriptValue(m_vm, true, result);
    EXPECT_EQ(result.GetInteger(), 10);
    EXPECT_EQ(sq_gettop(m_vm), 1);
    // The call object keeps its arguments, so it can be used again without pushing them anew.
    EXPECT_EQ(call.CallMethod(m_vm, u"Add", false), 0);
    EXPECT_EQ(sq_gettop(m_vm), 1);

    // A missing method and a method that throws are told apart by exception type: invalid_argument
    // for the first, ScriptError for the second.
    ExpectThrowText<std::invalid_argument>([&] { ScriptCall().CallMethod(m_vm, u"Missing", false); },
                                           "Method not found.");
    ExpectThrowText<ScriptError>([&] { ScriptCall().CallMethod(m_vm, u"Fail", true); }, "Method call failed.");
    EXPECT_EQ(sq_gettop(m_vm), 1);
    ScriptCall quiet;
    // Without exceptions both failures come back as negative results, and the stack still has to
    // hold just the instance.
    quiet.SetNoThrow(true);
    EXPECT_EQ(quiet.CallMethod(m_vm, u"Missing", false), -1);
    EXPECT_LT(quiet.CallMethod(m_vm, u"Fail", false), 0);
    EXPECT_EQ(sq_gettop(m_vm), 1);
    EXPECT_EQ(sq_gettype(m_vm, 1), OT_INSTANCE);
}

TEST_F(ScriptClassBindingTest, FunctionCallsLeaveNoRootTableBehind)
{
    ASSERT_TRUE(Run(m_vm, "function Twice(x) { return x * 2; } function Fail() { throw \"no\"; }"));
    ScriptCall call;
    call.Arguments().PushInteger(21);
    EXPECT_EQ(call.CallFunction(m_vm, u"Twice", true), 0);
    // The function is looked up in the root table, yet only its result may remain; a table left
    // behind would make the height 2.
    ASSERT_EQ(sq_gettop(m_vm), 1);
    ScriptValue result;
    PopScriptValue(m_vm, true, result);
    EXPECT_EQ(result.GetInteger(), 42);
    EXPECT_EQ(call.CallFunction(m_vm, u"Twice", false), 0);
    EXPECT_THROW(ScriptCall().CallFunction(m_vm, u"Missing", false), std::invalid_argument);
    EXPECT_THROW(ScriptCall().CallFunction(m_vm, u"Fail", true), ScriptError);
    ScriptCall quiet;
    quiet.SetNoThrow(true);
    // Asking for a return value must not leave a placeholder on the stack when the function is
    // missing.
    EXPECT_EQ(quiet.CallFunction(m_vm, u"Missing", true), -1);
    EXPECT_EQ(sq_gettop(m_vm), 0);
}

TEST_F(ScriptClassBindingTest, PlainFunctionsAreRegisteredWithTheirParameterCheck)
{
    sq_pushroottable(m_vm);
    // The function goes into the table on top of the stack, which stays there. The count of 2
    // includes "this", and the mask accepts anything for "this" and a number for the argument, so
    // a string fails on its type and a second argument fails on the count.
    RegisterScriptFunction(m_vm, &NativeTimesTen, u"TimesTen", 2, u".n");
    EXPECT_EQ(sq_gettop(m_vm), 1);
    sq_settop(m_vm, 0);
    ASSERT_TRUE(Run(m_vm, "r <- TimesTen(7);"));
    EXPECT_EQ(RootInteger(m_vm, u"r"), 70);
    EXPECT_FALSE(Run(m_vm, "TimesTen(\"x\");"));
    EXPECT_FALSE(Run(m_vm, "TimesTen(1, 2);"));
}

// A reference-counted engine resource that reports its end.
class Resource : public RefCounted
{
public:
    // The flag is written in the destructor, so it must outlive the last reference to the
    // resource.
    explicit Resource(bool* ended) : m_ended(ended) {}
    ~Resource() override { *m_ended = true; }

private:
    bool* m_ended;
};

TEST_F(ScriptClassBindingTest, RefCountedObjectsAreReleasedWhenTheVmFreesTheirHolder)
{
    bool userDataEnded = false;
    bool instanceEnded = false;
    {
        // The block ends the test's own references. After it, only the holders on the VM's stack
        // keep the two resources alive.
        RefPtr<Resource> forUserData = MakeRef<Resource>(&userDataEnded);
        RefPtr<Resource> forInstance = MakeRef<Resource>(&instanceEnded);
        PushRefCountedUserData(m_vm, forUserData.Get());
        EXPECT_EQ(sq_getsize(m_vm, -1), static_cast<SQInteger>(sizeof(void*)));
        EXPECT_EQ(GetUserDataRefCounted(m_vm, -1).Get(), forUserData.Get());
        ScriptClassBinding(u"Holder").CreateClass(m_vm, 0);
        ScriptClassBinding::Instantiate(m_vm, u"Holder", nullptr);
        BindInstanceRefCounted(m_vm, -1, forInstance.Get());
        EXPECT_EQ(GetInstanceRefCounted(m_vm, -1).Get(), forInstance.Get());
        // An instance is not user data, so this getter yields null for it, although the instance
        // does have an object bound.
        EXPECT_EQ(GetUserDataRefCounted(m_vm, -1).Get(), nullptr);
    }
    EXPECT_FALSE(userDataEnded);
    EXPECT_FALSE(instanceEnded);
    // Squirrel counts references, so clearing the stack frees both holders at once, and with them
    // the last references to the resources.
    sq_settop(m_vm, 0);
    EXPECT_TRUE(userDataEnded);
    EXPECT_TRUE(instanceEnded);
}

TEST_F(ScriptClassBindingTest, InstanceObjectOfANonInstanceRaisesBadInstance)
{
    sq_pushinteger(m_vm, 1);
    // Starts as its own address, which is not null, so the null seen afterwards proves that the
    // failing call wrote it.
    SQUserPointer pointer = &pointer;
    EXPECT_LT(GetInstanceObject(m_vm, -1, &pointer), 0);
    EXPECT_EQ(pointer, nullptr);
    // Pushes the error that the failed call left in the VM, so its text can be read from the top
    // of the stack.
    sq_getlasterror(m_vm);
    const SQChar* text = nullptr;
    ASSERT_GE(sq_getstring(m_vm, -1, &text), 0);
    EXPECT_EQ(std::u16string(text), u"bad instance");
}

} // namespace
} // namespace Corvanth::Script::Testing
