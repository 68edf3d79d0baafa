/*
 * The scripting interface is tested directly through its C-style functions, with small script
 * programs supplying functions and classes where needed. Nearly every step works on the VM stack:
 * keys, values and arguments are pushed, a call consumes them, and results are read by index. The
 * level checks record what each call removes on success and on failure, since the next negative
 * index depends on it. Native functions get their this value in slot 1 and report a result by
 * returning 1. The fixture runs programs and collects their printed output and last error.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

// The result of the read is ignored on purpose: a slot that holds no number gives -999, which no
// test expects, so the comparison fails visibly.
SQInteger IntegerAt(HSQUIRRELVM v, SQInteger index)
{
    SQInteger value = -999;
    sq_getinteger(v, index, &value);
    return value;
}

TEST(StackIndices, CountFromTheBottomAndFromTheTop)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    ASSERT_EQ(sq_gettop(v), 0);
    for (SQInteger i = 1; i <= 3; ++i)
        sq_pushinteger(v, i * 10);
    EXPECT_EQ(sq_gettop(v), 3);
    EXPECT_EQ(IntegerAt(v, 1), 10);
    EXPECT_EQ(IntegerAt(v, -1), 30);
    EXPECT_EQ(IntegerAt(v, -3), 10);
    // One slot above the top reads as null, whereas index 0 and an index below the bottom, such as
    // -4 with three values, are errors.
    EXPECT_EQ(sq_gettype(v, 4), OT_NULL);
    SQInteger unused;
    EXPECT_EQ(sq_getinteger(v, 0, &unused), SQ_ERROR);
    EXPECT_EQ(sq_getinteger(v, -4, &unused), SQ_ERROR);
    sq_push(v, 1);
    EXPECT_EQ(IntegerAt(v, -1), 10);
    // The stack was 10, 20, 30, 10. Taking out slot 2 moves the rest down to 10, 30, 10.
    sq_remove(v, 2);
    EXPECT_EQ(sq_gettop(v), 3);
    EXPECT_EQ(IntegerAt(v, 2), 30);
    // Growing fills the new slots with nulls; shrinking drops values from the top.
    sq_settop(v, 5);
    EXPECT_EQ(sq_gettype(v, 5), OT_NULL);
    sq_settop(v, 1);
    EXPECT_EQ(sq_gettop(v), 1);
    // Only one value is left, and popping five stops at an empty stack.
    sq_pop(v, 5);
    EXPECT_EQ(sq_gettop(v), 0);
}

TEST(StackValues, KeepTheirTypesAndTexts)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    sq_pushbool(v, SQTrue);
    sq_pushfloat(v, 1.5f);
    // The explicit length keeps the text beyond the embedded zero, three letters, the zero and
    // three letters. With -1 the length would be found by looking for the first zero.
    sq_pushstring(v, u"abc\0def", 7);
    sq_pushstring(v, u"zero", -1);
    sq_pushnull(v);
    SQBool flag = 0;
    SQFloat number = 0;
    SQInteger integer = 0;
    const SQChar* text = nullptr;
    EXPECT_EQ(sq_getbool(v, 1, &flag), SQ_OK);
    EXPECT_EQ(flag, SQTrue);
    EXPECT_EQ(sq_getfloat(v, 2, &number), SQ_OK);
    EXPECT_EQ(number, 1.5f);
    // Reading a float as an integer cuts off the fraction, so 1.5 gives 1.
    EXPECT_EQ(sq_getinteger(v, 2, &integer), SQ_OK);
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(sq_getsize(v, 3), 7);
    ASSERT_EQ(sq_getstring(v, 4, &text), SQ_OK);
    EXPECT_EQ(std::u16string(text), u"zero");
    // A bool is not converted to text, so asking for its string fails.
    EXPECT_EQ(sq_getstring(v, 1, &text), SQ_ERROR);
    EXPECT_EQ(sq_gettype(v, 5), OT_NULL);
}

TEST(Slots, GetPopsTheKeyAndSetChangesOnlyExistingSlots)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    sq_newtable(v);
    sq_pushstring(v, u"a", -1);
    sq_pushinteger(v, 1);
    // Key and value are removed and the table stays, which brings the level back to 1.
    ASSERT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
    EXPECT_EQ(sq_gettop(v), 1);

    sq_pushstring(v, u"a", -1);
    // The value takes the place of the key, so the level does not change compared with before the
    // call.
    ASSERT_EQ(sq_get(v, -2), SQ_OK);
    EXPECT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(IntegerAt(v, -1), 1);
    sq_pop(v, 1);

    sq_pushstring(v, u"missing", -1);
    // The key is removed even when nothing is found, so no clean-up is needed after a failed read.
    EXPECT_EQ(sq_get(v, -2), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(fixture.LastError(), "the index 'missing' does not exist");

    sq_pushstring(v, u"b", -1);
    sq_pushinteger(v, 2);
    // A failed write removes both key and value as well. The slot is not created, which the size
    // of 1 below confirms.
    EXPECT_EQ(sq_set(v, -3), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    sq_pushstring(v, u"a", -1);
    sq_pushinteger(v, 5);
    EXPECT_EQ(sq_set(v, -3), SQ_OK);
    sq_pushstring(v, u"a", -1);
    sq_rawget(v, -2);
    EXPECT_EQ(IntegerAt(v, -1), 5);
    sq_pop(v, 1);
    EXPECT_EQ(sq_getsize(v, -1), 1);

    sq_pushstring(v, u"a", -1);
    // The last argument asks for the removed value, which replaces the key on the stack above the
    // table.
    ASSERT_EQ(sq_deleteslot(v, -2, SQTrue), SQ_OK);
    EXPECT_EQ(IntegerAt(v, -1), 5);
    EXPECT_EQ(sq_getsize(v, -2), 0);
}

SQInteger NativeSum(HSQUIRRELVM v)
{
    // Slot 1 is this, so the script's arguments start at slot 2. Floats lose their fraction, so
    // 2.5 and 3 give 5, and arguments after the second are ignored.
    SQInteger a = 0, b = 0;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}

SQInteger NativeBadInstance(HSQUIRRELVM v)
{
    SQUserPointer pointer = nullptr;
    // The null type tag accepts an instance of any class, but a value that is not an instance
    // still fails.
    if (sq_getinstanceup(v, 2, &pointer, nullptr) < 0)
        return sq_throwerror(v, u"bad instance");
    return 0;
}

SQInteger NativeFreeVariable(HSQUIRRELVM v)
{
    // The free variables follow the parameters.
    sq_push(v, sq_gettop(v));
    return 1;
}

void RegisterNative(HSQUIRRELVM v, const SQChar* name, SQFUNCTION function, SQInteger count, const SQChar* mask)
{
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, function, 0);
    // The check and the name are applied to the closure on top of the stack, so both must be set
    // before the slot takes it. The count includes this: 3 means exactly two arguments, and -2
    // means at least one. In the mask a dot accepts any type, and a null mask skips the type
    // check.
    sq_setparamscheck(v, count, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

TEST(NativeClosures, CheckTheirParameters)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    RegisterNative(v, u"sum", NativeSum, 3, u".i|fi");
    RegisterNative(v, u"atLeast", NativeSum, -2, u".n");
    RegisterNative(v, u"check", NativeBadInstance, 2, nullptr);
    struct Case
    {
        const char* program;
        const char* result;
    };
    // Errors number the arguments without this, so a string given first is parameter 1. For
    // atLeast the mask describes only the first argument, and 4, 5, 6 give 9 because the native
    // function adds just the first two.
    const Case cases[] = {
        {"print(sum(2, 3));", "5"},
        {"print(sum(2.5, 3));", "5"},
        {"sum(1);", "wrong number of parameters"},
        {"sum(\"a\", 1);", "parameter 1 has an invalid type 'string'"},
        {"sum(1, 2.5);", "parameter 2 has an invalid type 'float'"},
        {"atLeast();", "wrong number of parameters"},
        {"print(atLeast(4, 5, 6));", "9"},
        {"check(1);", "bad instance"},
        {"try { check({}); } catch (e) { print(\"caught \" + e); }", "caught bad instance"},
    };
    for (const Case& c : cases)
    {
        // Output piles up over runs, so it is emptied before each case to keep the comparison to
        // that case alone.
        fixture.ClearOutput();
        std::string result = fixture.Run(c.program) ? fixture.Output() : fixture.LastError();
        EXPECT_EQ(result, c.result) << c.program;
    }

    sq_pushroottable(v);
    sq_pushstring(v, u"free", -1);
    sq_pushinteger(v, 77);
    // The free variable is taken off the stack into the closure, leaving the root table at -3 for
    // the new slot.
    sq_newclosure(v, NativeFreeVariable, 1);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    fixture.ClearOutput();
    ASSERT_TRUE(fixture.Run("print(free());")) << fixture.LastError();
    EXPECT_EQ(fixture.Output(), "77");
}

TEST(Calls, PassParametersAndLeaveTheClosure)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    ASSERT_TRUE(fixture.Run("function mul(a, b) { return a * b; } function fails() { throw \"no\"; }"));
    sq_pushroottable(v);
    sq_pushstring(v, u"mul", -1);
    ASSERT_EQ(sq_get(v, -2), SQ_OK);
    sq_pushroottable(v);
    sq_pushinteger(v, 6);
    sq_pushinteger(v, 7);
    // The three parameters are this, 6 and 7. They are removed, and the result is placed above the
    // closure, which stays for another call.
    ASSERT_EQ(sq_call(v, 3, SQTrue, SQTrue), SQ_OK);
    EXPECT_EQ(IntegerAt(v, -1), 42);
    EXPECT_EQ(sq_gettype(v, -2), OT_CLOSURE);
    sq_pop(v, 1);

    sq_pushroottable(v);
    // Only this is passed, so both arguments are missing. The failed call removes its parameters
    // and pushes no result, leaving the root table and the closure.
    ASSERT_EQ(sq_call(v, 1, SQFalse, SQTrue), SQ_ERROR);
    EXPECT_EQ(fixture.LastError(), "wrong number of parameters");
    EXPECT_EQ(sq_gettop(v), 2);
    sq_pop(v, 1);

    sq_pushstring(v, u"fails", -1);
    ASSERT_EQ(sq_get(v, -2), SQ_OK);
    sq_pushroottable(v);
    EXPECT_EQ(sq_call(v, 1, SQFalse, SQTrue), SQ_ERROR);
    EXPECT_EQ(fixture.LastError(), "no");
    EXPECT_EQ(sq_gettop(v), 2);
}

// The hook is a plain function without access to a test's locals, so the count is global and each
// test using it sets it to zero first.
int g_released = 0;
SQInteger CountRelease(SQUserPointer, SQInteger)
{
    ++g_released;
    return 1;
}

TEST(References, KeepObjectsUntilReleased)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    g_released = 0;
    sq_newuserdata(v, 16);
    sq_setreleasehook(v, -1, CountRelease);
    HSQOBJECT handle;
    sq_resetobject(&handle);
    ASSERT_EQ(sq_getstackobj(v, -1, &handle), SQ_OK);
    // Reading the handle from the stack does not take a reference, so one must be added before the
    // pop or the userdata would be freed there.
    sq_addref(v, &handle);
    sq_addref(v, &handle);
    sq_pop(v, 1);
    EXPECT_EQ(g_released, 0);
    EXPECT_EQ(sq_getrefcount(v, &handle), 2u);
    EXPECT_EQ(sq_release(v, &handle), SQFalse);
    EXPECT_EQ(g_released, 0);
    sq_pushobject(v, handle);
    EXPECT_EQ(sq_gettype(v, -1), OT_USERDATA);
    // The pushed object is also a reference held by the stack. It has to go before the last
    // release, or the hook would not run at that point.
    sq_pop(v, 1);
    // The answer is true only when this release gave up the last reference; the earlier one still
    // left one of two.
    EXPECT_EQ(sq_release(v, &handle), SQTrue);
    EXPECT_EQ(g_released, 1);
}

TEST(ReleaseHooks, RunWhenTheLastReferenceGoes)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    g_released = 0;
    ASSERT_TRUE(fixture.Run("class Holder {}"));
    sq_pushroottable(v);
    sq_pushstring(v, u"Holder", -1);
    sq_get(v, -2);
    ASSERT_EQ(sq_createinstance(v, -1), SQ_OK);
    sq_setreleasehook(v, -1, CountRelease);
    int payload = 5;
    sq_setinstanceup(v, -1, &payload);
    SQUserPointer pointer = nullptr;
    ASSERT_EQ(sq_getinstanceup(v, -1, &pointer, nullptr), SQ_OK);
    EXPECT_EQ(pointer, &payload);
    // The instance goes into a table slot: freed with the slot, not before.
    sq_pushstring(v, u"kept", -1);
    // Slots 1 to 4 are the root table, the class, the instance and the key, so -2 is the instance.
    // The slot is added to index 1, and the pop of two then removes class and instance.
    sq_push(v, -2);
    sq_newslot(v, 1, SQFalse);
    sq_pop(v, 2);
    EXPECT_EQ(g_released, 0);
    ASSERT_TRUE(fixture.Run("delete ::kept;"));
    EXPECT_EQ(g_released, 1);
}

TEST(Classes, CarryTypeTagsAndNativeMembers)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    // Only the address matters: it identifies the native class, so it must stay valid and unique
    // while the class is in use.
    static int tag = 0;
    sq_pushroottable(v);
    sq_pushstring(v, u"Native", -1);
    ASSERT_EQ(sq_newclass(v, SQFalse), SQ_OK);
    sq_settypetag(v, -1, &tag);
    sq_pushstring(v, u"sum", -1);
    sq_newclosure(v, NativeSum, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, u"limit", -1);
    sq_pushinteger(v, 9);
    // SQTrue makes the member static, so it can be read from the class itself, as the script does
    // with Derived.limit.
    sq_newslot(v, -3, SQTrue);
    // The members are complete, so the class is now on top with its name below it, and the root
    // table is at -3.
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // The inherited native function is called with the instance as this, so 4 and 4 arrive in
    // slots 2 and 3 and give 8.
    ASSERT_TRUE(fixture.Run("class Derived extends Native { function twice(a) { return sum(a, a); } }"
                            "local d = Derived(); print(d.twice(4) + \" \" + Derived.limit + \" \" + (d instanceof Native));"))
        << fixture.LastError();
    EXPECT_EQ(fixture.Output(), "8 9 true");

    sq_pushroottable(v);
    sq_pushstring(v, u"Derived", -1);
    sq_get(v, -2);
    sq_createinstance(v, -1);
    SQUserPointer found = nullptr;
    // The script class never set a tag of its own; it gets the one from its native base.
    EXPECT_EQ(sq_gettypetag(v, -1, &found), SQ_OK);
    EXPECT_EQ(found, &tag);
    SQUserPointer pointer = nullptr;
    EXPECT_EQ(sq_getinstanceup(v, -1, &pointer, &tag), SQ_OK);
    static int other = 0;
    // A tag that belongs to no class in the chain is refused, even though the object is an
    // instance.
    EXPECT_EQ(sq_getinstanceup(v, -1, &pointer, &other), SQ_ERROR);
}

// The binding's way to use a script class: an instance made without its constructor, the
// constructor then run as a method, then a method called with an argument.
TEST(ScriptClasses, RunAsTheBindingCallsThem)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    ASSERT_TRUE(fixture.Run("class Test2 { count = 0; constructor() { count = 10; print(\"made \"); }"
                            "  function MyMethod(object) { count += 1; print(\"called \" + object + \" \" + count); return count; } }"));
    sq_pushroottable(v);
    sq_pushstring(v, u"Test2", -1);
    ASSERT_EQ(sq_get(v, -2), SQ_OK);
    ASSERT_EQ(sq_createinstance(v, -1), SQ_OK);
    // The stack is root table, class, instance. The first removal takes the class and the second
    // the root table, so the instance alone remains.
    sq_remove(v, -2);
    sq_remove(v, -2);
    ASSERT_EQ(sq_gettop(v), 1);
    // Expects the instance on top. On success the result lies above it, for the caller to pop; on
    // failure only the instance is left.
    auto callMethod = [&](const SQChar* name, bool withArgument) {
        sq_pushstring(v, name, -1);
        if (sq_get(v, -2) < 0)
            return SQ_ERROR;
        sq_push(v, -2);
        if (withArgument)
            sq_pushinteger(v, 7);
        SQRESULT result = sq_call(v, withArgument ? 2 : 1, SQTrue, SQTrue);
        // After a good call the closure lies under the result, at -2. After a failed one there is
        // no result, so the closure itself is on top.
        sq_remove(v, result < 0 ? -1 : -2);
        return result;
    };
    ASSERT_EQ(callMethod(u"constructor", false), SQ_OK);
    // The call always asks for a result, so even the constructor leaves a value that has to be
    // removed.
    sq_pop(v, 1);
    ASSERT_EQ(callMethod(u"MyMethod", true), SQ_OK);
    // Creating the instance did not run the constructor. Running it set the count to 10, and the
    // method added 1.
    EXPECT_EQ(IntegerAt(v, -1), 11);
    sq_pop(v, 1);
    EXPECT_EQ(callMethod(u"Missing", false), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(fixture.Output(), "made called 7 11");
}

TEST(Errors, ThrowErrorSetsTheLastError)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    EXPECT_EQ(sq_throwerror(v, u"bad instance"), SQ_ERROR);
    EXPECT_EQ(fixture.LastError(), "bad instance");
    sq_reseterror(v);
    // The cleared error is pushed as null, so there is a value on the stack either way.
    sq_getlasterror(v);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
}

// The error handler set through the interface hears only calls that raise errors.
TEST(Errors, TheHandlerHearsCallsThatRaiseErrors)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    ASSERT_TRUE(fixture.Run("heard <- []; function fails() { throw \"no\"; }"));
    ASSERT_TRUE(fixture.Run("handler <- function(e) { heard.append(e); }"));
    sq_pushroottable(v);
    sq_pushstring(v, u"handler", -1);
    ASSERT_EQ(sq_get(v, -2), SQ_OK);
    // Takes the handler off the stack, so the root table is on top again for the lookups in the
    // loop.
    sq_seterrorhandler(v);
    // Both calls fail and both set the last error, but only the second raises it to the handler.
    // The list therefore holds one entry at the end, not two.
    for (SQBool raise : {SQFalse, SQTrue})
    {
        sq_pushstring(v, u"fails", -1);
        ASSERT_EQ(sq_get(v, -2), SQ_OK);
        sq_pushroottable(v);
        EXPECT_EQ(sq_call(v, 1, SQFalse, raise), SQ_ERROR);
        EXPECT_EQ(fixture.LastError(), "no");
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
    ASSERT_TRUE(fixture.Run("print(heard.len() + \" \" + heard[0]);"));
    EXPECT_EQ(fixture.Output(), "1 no");
}

} // namespace
} // namespace Corvanth::Script::Testing
