/*
 * Gives host code a C-style interface to the VM: the host pushes values onto the VM stack, names
 * them by index and calls functions that read, consume or replace them. Indexes go through
 * StackAt, where -1 is the top and a null result means there is no such slot. Operations that take
 * operands from the top resolve the target index first, so a negative index counts with the
 * operands still in place. Failure is reported as SQ_ERROR, often after Fail has been given a
 * message. Handles kept outside the stack are counted with sq_addref and sq_release.
 */
#include "script/vm/Squirrel.h"

#include "script/vm/Array.h"
#include "script/vm/Class.h"
#include "script/vm/ClosureStream.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"
#include "script/vm/UserData.h"

#include <string>

namespace Corvanth::Script
{

namespace
{

// Gives each type its own bit, so alternatives combine with a bitwise or; this needs the OT_
// constants to stay below 32. Zero is reserved for an unknown letter, which sq_setparamscheck
// rejects.
std::uint32_t MaskOfLetter(char16_t letter)
{
    switch (letter)
    {
    case u'o': return 1u << OT_NULL;
    case u'i': return 1u << OT_INTEGER;
    case u'f': return 1u << OT_FLOAT;
    case u'n': return (1u << OT_INTEGER) | (1u << OT_FLOAT);
    case u's': return 1u << OT_STRING;
    case u't': return 1u << OT_TABLE;
    case u'a': return 1u << OT_ARRAY;
    case u'u': return 1u << OT_USERDATA;
    case u'c': return (1u << OT_CLOSURE) | (1u << OT_NATIVECLOSURE);
    case u'x': return 1u << OT_INSTANCE;
    case u'y': return 1u << OT_CLASS;
    case u'b': return 1u << OT_BOOL;
    case u'.': return 0xFFFFFFFFu;
    default: return 0;
    }
}

std::size_t TextLength(const SQChar* text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

// Running out of memory becomes a null handle, so the host must test the result before using it.
HSQUIRRELVM sq_open(SQInteger initialStackSize)
{
    try
    {
        return new VmState(initialStackSize);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void sq_close(HSQUIRRELVM v)
{
    delete v;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer pointer)
{
    v->m_foreignPointer = pointer;
}

SQUserPointer sq_getforeignptr(HSQUIRRELVM v)
{
    return v->m_foreignPointer;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION function)
{
    v->m_printFunction = function;
}

SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v)
{
    return v->m_printFunction;
}

namespace
{

void PopInto(HSQUIRRELVM v, Value& target)
{
    Value* top = v->StackAt(-1);
    if (!top)
        return;
    // Null is accepted as well as the two closure types, so pushing null clears the handler. A
    // value of another type leaves the handler as it was but is still popped.
    if (top->_type == OT_CLOSURE || top->_type == OT_NATIVECLOSURE || top->_type == OT_NULL)
        target = *top;
    v->Pop(1);
}

} // namespace

void sq_seterrorhandler(HSQUIRRELVM v)
{
    PopInto(v, v->m_errorHandler);
}

void sq_setdebughook(HSQUIRRELVM v)
{
    PopInto(v, v->m_debugHook);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable)
{
    v->m_debugInfo = enable != 0;
}

void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR handler)
{
    v->m_compilerErrorHandler = handler;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* text, SQInteger length, const SQChar* sourceName,
                          SQBool raiseError)
{
    // A negative length means the text ends at its first zero unit; an explicit length lets the
    // text contain zeros.
    std::u16string_view code(text, length < 0 ? TextLength(text) : static_cast<std::size_t>(length));
    std::u16string_view name = sourceName ? std::u16string_view(sourceName) : std::u16string_view(u"");
    Value closure;
    if (!v->CompileText(code, name, raiseError != 0, closure))
        return SQ_ERROR;
    // On success the compiled closure is left on top of the stack, not yet called.
    return v->Push(closure) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer source, const SQChar* sourceName,
                    SQBool raiseError)
{
    std::u16string text;
    // Zero is the only end marker, so the reader has to return 0 when its text runs out. Each
    // other result is narrowed to one UTF-16 unit and appended.
    for (SQInteger c = read(source); c != 0; c = read(source))
        text += static_cast<char16_t>(c);
    return sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), sourceName, raiseError);
}

// Accepts script closures only, not native ones, and leaves the closure on the stack whether or
// not the write succeeds.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC write, SQUserPointer target)
{
    Value* top = v->StackAt(-1);
    if (!top || top->_type != OT_CLOSURE)
        return v->Fail(u"the object is not a closure"), SQ_ERROR;
    return WriteClosure(*top->AsClosure(), write, target) ? SQ_OK : (v->Fail(u"cannot write the closure"), SQ_ERROR);
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC read, SQUserPointer source)
{
    Value closure;
    if (!ReadClosure(v, read, source, closure))
        return v->Fail(u"invalid closure stream"), SQ_ERROR;
    return v->Push(closure) ? SQ_OK : SQ_ERROR;
}

SQInteger sq_gettop(HSQUIRRELVM v)
{
    return v->Top();
}

// The new top is relative to the current frame: with a stack base of 10, a new top of 3 puts the
// absolute top at 13. A negative value or one beyond the capacity changes nothing.
void sq_settop(HSQUIRRELVM v, SQInteger newTop)
{
    if (newTop < 0)
        return;
    // The sum is made in 64 bits so that a huge newTop cannot overflow before the capacity test.
    std::int64_t absolute = static_cast<std::int64_t>(v->m_stackBase) + newTop;
    if (absolute > v->m_capacity)
        return;
    // Lowering the top goes through SetTop. Raising it only moves the mark and writes nothing, so
    // the exposed slots show whatever values they hold.
    if (absolute < v->m_top)
        v->SetTop(static_cast<std::int32_t>(absolute));
    else
        v->m_top = static_cast<std::int32_t>(absolute);
}

void sq_pop(HSQUIRRELVM v, SQInteger count)
{
    // The count is clamped to the frame's own values, so a large count cannot pop into the
    // caller's frame.
    if (count > v->Top())
        count = v->Top();
    v->Pop(count);
}

void sq_poptop(HSQUIRRELVM v)
{
    sq_pop(v, 1);
}

void sq_push(HSQUIRRELVM v, SQInteger index)
{
    Value* value = v->StackAt(index);
    // The value is copied before Push runs, so the source slot is not read while the stack
    // changes. A bad index pushes null, which keeps the stack height the same as for a good one.
    v->Push(value ? Value(*value) : Value());
}

void sq_remove(HSQUIRRELVM v, SQInteger index)
{
    Value* value = v->StackAt(index);
    if (!value)
        return;
    Value* end = v->m_stack + v->m_top;
    // Closes the gap by moving each higher value down one slot: removing b from a, b, c, d leaves
    // a, c, d. The vacated top slot is then set to null so it keeps no value alive.
    for (Value* slot = value; slot + 1 < end; ++slot)
        *slot = std::move(slot[1]);
    v->m_stack[--v->m_top].SetNull();
}

// A missing slot and a slot holding null both give OT_NULL, so the result alone cannot tell them
// apart.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger index)
{
    Value* value = v->StackAt(index);
    return value ? value->_type : OT_NULL;
}

// Strings count their code units, tables their slots, arrays their items and userdata its size. A
// missing slot or a type without a size gives -1, which is distinct from an empty container's 0.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger index)
{
    Value* value = v->StackAt(index);
    if (!value)
        return -1;
    switch (value->_type)
    {
    case OT_STRING: return static_cast<SQInteger>(value->AsString()->Text().size());
    case OT_TABLE: return static_cast<SQInteger>(value->AsTable()->Slots().Size());
    case OT_ARRAY: return static_cast<SQInteger>(value->AsArray()->Items().size());
    case OT_USERDATA: return static_cast<SQInteger>(value->AsUserData()->Size());
    default: return -1;
    }
}

void sq_pushnull(HSQUIRRELVM v)
{
    v->Push(Value());
}

void sq_pushbool(HSQUIRRELVM v, SQBool value)
{
    v->Push(Value::Bool(value != 0));
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger value)
{
    v->Push(Value::Integer(value));
}

void sq_pushfloat(HSQUIRRELVM v, SQFloat value)
{
    v->Push(Value::Float(value));
}

void sq_pushstring(HSQUIRRELVM v, const SQChar* text, SQInteger length)
{
    // Null text becomes a null value rather than an empty string.
    if (!text)
    {
        v->Push(Value());
        return;
    }
    v->Push(String::Make(std::u16string_view(text, length < 0 ? TextLength(text) : static_cast<std::size_t>(length))));
}

void sq_pushroottable(HSQUIRRELVM v)
{
    v->Push(v->m_root);
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT object)
{
    v->Push(object);
}

void sq_newtable(HSQUIRRELVM v)
{
    v->Push(Value::FromObject(Table::Create(v)));
}

void sq_newarray(HSQUIRRELVM v, SQInteger size)
{
    // A negative size is treated as zero and gives an empty array.
    v->Push(Value::FromObject(Array::Create(v, size > 0 ? static_cast<std::size_t>(size) : 0)));
}

// Appends the top value to the array and pops it. An array directly below that value is therefore
// at index -2. On failure the value stays on the stack.
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger index)
{
    Value* array = v->StackAt(index);
    if (!array || array->_type != OT_ARRAY || v->Top() < 1)
        return v->Fail(u"the object is not an array"), SQ_ERROR;
    array->AsArray()->Items().push_back(*v->StackAt(-1));
    v->Pop(1);
    return SQ_OK;
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION function, SQUnsignedInteger freeVariables)
{
    Value closure = Value::FromObject(NativeClosure::Create(v, function));
    // Asking for more free variables than the frame holds takes only those present.
    SQInteger count = std::min<SQInteger>(static_cast<SQInteger>(freeVariables), v->Top());
    // Walking from the deepest value up keeps the push order: if a and then b were pushed, a
    // becomes the first outer and b the second.
    for (SQInteger i = count; i > 0; --i)
        closure.AsNativeClosure()->m_outers.push_back(*v->StackAt(-i));
    v->Pop(count);
    v->Push(closure);
}

// The returned block belongs to the userdata just pushed, so the host must keep that value
// referenced for as long as it uses the pointer.
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
    UserData* data = UserData::Create(v, size);
    v->Push(Value::FromObject(data));
    return data->Data();
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasBase)
{
    Class* base = nullptr;
    if (hasBase)
    {
        Value* top = v->StackAt(-1);
        if (!top || top->_type != OT_CLASS)
            return v->Fail(u"invalid base type"), SQ_ERROR;
        base = top->AsClass();
    }
    Value made = Value::FromObject(Class::Create(v, base));
    // The base is popped only after the class exists, since until then its stack slot is what
    // holds the raw base pointer's object.
    if (hasBase)
        v->Pop(1);
    v->Push(made);
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger index)
{
    Value* type = v->StackAt(index);
    if (!type || type->_type != OT_CLASS)
        return v->Fail(u"the object is not a class"), SQ_ERROR;
    v->Push(Value::FromObject(Instance::Create(v, type->AsClass())));
    return SQ_OK;
}

// Reads a number as an integer, converting a float with FloatToInteger. Other types, bools
// included, return SQ_ERROR without a message and leave the output untouched.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger index, SQInteger* value)
{
    Value* slot = v->StackAt(index);
    if (!slot)
        return SQ_ERROR;
    if (slot->_type == OT_INTEGER)
        *value = slot->AsInteger();
    else if (slot->_type == OT_FLOAT)
        *value = FloatToInteger(slot->AsFloat());
    else
        return SQ_ERROR;
    return SQ_OK;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger index, SQFloat* value)
{
    Value* slot = v->StackAt(index);
    if (!slot)
        return SQ_ERROR;
    if (slot->_type == OT_FLOAT)
        *value = slot->AsFloat();
    else if (slot->_type == OT_INTEGER)
        *value = static_cast<SQFloat>(slot->AsInteger());
    else
        return SQ_ERROR;
    return SQ_OK;
}

// Only a real bool is accepted; numbers and null are not tested for truth here.
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger index, SQBool* value)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_BOOL)
        return SQ_ERROR;
    *value = slot->_unVal.nBool;
    return SQ_OK;
}

// Hands out a pointer into the string object, not a copy, so the string must stay referenced while
// the host reads the text.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger index, const SQChar** text)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_STRING)
        return SQ_ERROR;
    *text = slot->AsString()->Text().c_str();
    return SQ_OK;
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger index, SQUserPointer* pointer, SQUserPointer* typeTag)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_USERDATA)
        return v->Fail(u"the object is not a userdata"), SQ_ERROR;
    *pointer = slot->AsUserData()->Data();
    // The tag output is optional; a caller that needs only the data may pass null.
    if (typeTag)
        *typeTag = slot->AsUserData()->m_typeTag;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer* pointer, SQUserPointer typeTag)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_INSTANCE)
        return v->Fail(u"the object is not a class instance"), SQ_ERROR;
    Instance* instance = slot->AsInstance();
    // A null tag skips the check and accepts any instance.
    if (typeTag)
    {
        bool matches = false;
        // The walk covers the instance's class and its bases, so an instance of a derived class
        // passes with the tag of its base. An instance with no class matches no tag.
        for (Class* type = instance->GetClass(); type; type = type->Base())
            if (type->m_typeTag == typeTag)
                matches = true;
        if (!matches)
            return v->Fail(u"invalid type tag"), SQ_ERROR;
    }
    *pointer = instance->m_userPointer;
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer pointer)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_INSTANCE)
        return v->Fail(u"the object is not a class instance"), SQ_ERROR;
    slot->AsInstance()->m_userPointer = pointer;
    return SQ_OK;
}

// Tags can be set on classes and userdata. An instance is refused because its tag is the one held
// by its class, which sq_gettypetag reads.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger index, SQUserPointer typeTag)
{
    Value* slot = v->StackAt(index);
    if (slot && slot->_type == OT_CLASS)
        slot->AsClass()->m_typeTag = typeTag;
    else if (slot && slot->_type == OT_USERDATA)
        slot->AsUserData()->m_typeTag = typeTag;
    else
        return v->Fail(u"invalid object type"), SQ_ERROR;
    return SQ_OK;
}

// For an instance this gives the tag of its own class only; unlike sq_getinstanceup, it does not
// search the bases.
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger index, SQUserPointer* typeTag)
{
    Value* slot = v->StackAt(index);
    if (slot && slot->_type == OT_CLASS)
        *typeTag = slot->AsClass()->m_typeTag;
    else if (slot && slot->_type == OT_INSTANCE && slot->AsInstance()->GetClass())
        *typeTag = slot->AsInstance()->GetClass()->m_typeTag;
    else if (slot && slot->_type == OT_USERDATA)
        *typeTag = slot->AsUserData()->m_typeTag;
    else
        return v->Fail(u"invalid object type"), SQ_ERROR;
    return SQ_OK;
}

// Hooks belong to single instances or userdata, so a class is refused here although it may carry a
// type tag.
SQRESULT sq_setreleasehook(HSQUIRRELVM v, SQInteger index, SQRELEASEHOOK hook)
{
    Value* slot = v->StackAt(index);
    if (slot && slot->_type == OT_INSTANCE)
        slot->AsInstance()->m_releaseHook = hook;
    else if (slot && slot->_type == OT_USERDATA)
        slot->AsUserData()->m_releaseHook = hook;
    else
        return v->Fail(u"invalid object type"), SQ_ERROR;
    return SQ_OK;
}

SQRESULT SetInstanceMarkHook(HSQUIRRELVM v, SQInteger index, SQMARKHOOK hook)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_INSTANCE)
        return v->Fail(u"the object is not a class instance"), SQ_ERROR;
    slot->AsInstance()->m_markHook = hook;
    return SQ_OK;
}

// Sets the argument rule of the native closure on top of the stack and leaves it there. The mask
// text yields one mask per parameter: "i|f s" gives integer or float for the first and string for
// the second. Null text leaves the closure without masks.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger count, const SQChar* typeMask)
{
    Value* slot = v->StackAt(-1);
    if (!slot || slot->_type != OT_NATIVECLOSURE)
        return v->Fail(u"native closure expected"), SQ_ERROR;
    NativeClosure* closure = slot->AsNativeClosure();
    closure->m_parameterCheck = count;
    closure->m_typeMasks.clear();
    if (typeMask)
    {
        std::uint32_t mask = 0;
        bool open = false;
        for (const SQChar* c = typeMask; *c; ++c)
        {
            if (*c == u' ')
                continue;
            if (*c == u'|')
            {
                // A bar needs a letter before it, so text that starts with one is rejected.
                if (!open)
                    return v->Fail(u"invalid type mask"), SQ_ERROR;
                continue;
            }
            std::uint32_t letter = MaskOfLetter(*c);
            if (letter == 0)
                return v->Fail(u"invalid type mask"), SQ_ERROR;
            bool joined = c > typeMask && c[-1] == u'|';
            // A letter with no bar directly before it starts the next parameter, so the mask
            // gathered so far is complete and is stored first.
            if (open && !joined)
            {
                closure->m_typeMasks.push_back(mask);
                mask = 0;
            }
            mask |= letter;
            open = true;
        }
        // The last parameter has no following letter to store it, so it is stored here; text
        // without letters adds nothing.
        if (open)
            closure->m_typeMasks.push_back(mask);
    }
    return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger index, const SQChar* name)
{
    Value* slot = v->StackAt(index);
    if (!slot || slot->_type != OT_NATIVECLOSURE)
        return v->Fail(u"native closure expected"), SQ_ERROR;
    slot->AsNativeClosure()->m_name = name ? name : u"";
    return SQ_OK;
}

// Copies the slot into a handle. A host that keeps the handle after the value leaves the stack
// should count it with sq_addref.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger index, HSQOBJECT* object)
{
    Value* slot = v->StackAt(index);
    if (!slot)
        return SQ_ERROR;
    *object = *slot;
    return SQ_OK;
}

namespace
{

// Takes the object at index and pops the given number of operands from the top (key, value).
bool TakeOperands(HSQUIRRELVM v, SQInteger index, SQInteger count, Value& target, Value* operands)
{
    // The object is found before anything is popped, and nothing is popped if it is missing or the
    // operands are too few.
    Value* object = v->StackAt(index);
    if (!object || v->Top() < count)
        return false;
    target = *object;
    // Copies the operands in push order: with a count of 2, index -2 is the key and -1 the value.
    // The copies stay usable after the pop.
    for (SQInteger i = 0; i < count; ++i)
        operands[i] = *v->StackAt(i - count);
    v->Pop(count);
    return true;
}

} // namespace

// Replaces the key on top with the value found. The key is already consumed when the lookup itself
// fails, so an error then leaves one value fewer on the stack.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger index)
{
    Value target, key, result;
    if (!TakeOperands(v, index, 1, target, &key) || !v->Get(target, key, result))
        return SQ_ERROR;
    v->Push(result);
    return SQ_OK;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger index)
{
    Value target, key, result;
    if (!TakeOperands(v, index, 1, target, &key) || !v->RawGet(target, key, result))
        return SQ_ERROR;
    v->Push(result);
    return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger index)
{
    Value target, operands[2];
    if (!TakeOperands(v, index, 2, target, operands))
        return SQ_ERROR;
    // The key was pushed before the value, so it is the first operand.
    return v->Set(target, operands[0], operands[1]) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger index)
{
    Value target, operands[2];
    if (!TakeOperands(v, index, 2, target, operands))
        return SQ_ERROR;
    // Only tables have the direct path that writes to the slots without calling Set; other targets
    // take the same route as sq_set.
    if (target._type != OT_TABLE)
        return v->Set(target, operands[0], operands[1]) ? SQ_OK : SQ_ERROR;
    // Insert is called directly below, so the null key has to be refused here.
    if (operands[0]._type == OT_NULL)
        return v->Fail(u"null cannot be used as index"), SQ_ERROR;
    target.AsTable()->Slots().Insert(operands[0], operands[1]);
    return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger index, SQBool isStatic)
{
    Value target, operands[2];
    if (!TakeOperands(v, index, 2, target, operands))
        return SQ_ERROR;
    return v->NewSlot(target, operands[0], operands[1], isStatic != 0) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger index, SQBool pushValue)
{
    Value target, key, old;
    if (!TakeOperands(v, index, 1, target, &key) || !v->Delete(target, key, old))
        return SQ_ERROR;
    // The key is gone in either case; the old value takes its place only when the caller asked for
    // it.
    if (pushValue)
        v->Push(old);
    return SQ_OK;
}

// Takes the delegate from the top and pops it on success. A null delegate skips the chain walk and
// removes the current one.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger index)
{
    Value* object = v->StackAt(index);
    Value* delegate = v->StackAt(-1);
    if (!object || !delegate || object->_type != OT_TABLE ||
        (delegate->_type != OT_TABLE && delegate->_type != OT_NULL))
        return v->Fail(u"invalid delegate"), SQ_ERROR;
    // Follows the new delegate's own chain looking for the object. If A already delegates to B,
    // giving B the delegate A is refused, because the walk goes from A to B. A table offered as
    // its own delegate is caught on the first step.
    for (const Value* chain = delegate; chain->_type == OT_TABLE; chain = &chain->AsTable()->GetDelegate())
        if (chain->AsTable() == object->AsTable())
            return v->Fail(u"the delegate chain would be circular"), SQ_ERROR;
    // The delegate pointer refers to the top slot, so it must be used before the pop.
    object->AsTable()->SetDelegate(*delegate);
    v->Pop(1);
    return SQ_OK;
}

// Calls the value lying below the params arguments, the first of which is this. The callee stays
// on the stack afterwards, and the caller has to pop it.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool pushResult, SQBool raiseError)
{
    // The frame must hold the callee as well as the arguments, so params has to be less than the
    // number of values.
    if (params < 1 || params >= v->Top())
        return v->Fail(u"wrong number of parameters"), SQ_ERROR;
    // The destructor puts the raise setting back on each way out, including the early returns.
    struct RaiseScope
    {
        RaiseScope(VmState* vm, bool raise) : m_vm(vm), m_saved(vm->m_raiseError)
        {
            m_vm->m_raiseError = raise;
            // Only an outermost call clears the flag; a call made from inside native code keeps
            // the state of the run in progress.
            if (m_vm->m_nativeNesting == 0)
                m_vm->m_errorNotified = false;
        }
        ~RaiseScope() { m_vm->m_raiseError = m_saved; }
        VmState* m_vm;
        bool m_saved;
    } raise(v, raiseError != 0);
    // The callee is kept for the caller: call a copy of it.
    std::int32_t callee = v->m_top - params - 1;
    // The pushed null makes room for the second copy of the callee.
    if (!v->Push(Value()))
        return SQ_ERROR;
    // Shifts the arguments up from the top down so that none is overwritten before it moves. With
    // a top of 10 and two arguments, the callee is in slot 7; slots 8 and 9 move to 9 and 10, and
    // slot 8 receives the copy.
    for (std::int32_t i = v->m_top - 1; i > callee + 1; --i)
        v->m_stack[i] = std::move(v->m_stack[i - 1]);
    v->m_stack[callee + 1] = v->m_stack[callee];
    if (!v->CallSlot(callee + 1, params))
    {
        // Cuts the stack back to just above the original callee, dropping the copy and the
        // arguments.
        v->SetTop(callee + 1);
        return SQ_ERROR;
    }
    if (!pushResult)
        v->SetTop(callee + 1);
    return SQ_OK;
}

// Returns SQ_ERROR so that a native function can raise an error and leave in a single return
// statement. A null message becomes empty text.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* message)
{
    v->Fail(message ? message : u"");
    return SQ_ERROR;
}

void sq_getlasterror(HSQUIRRELVM v)
{
    v->Push(v->m_lastError);
}

void sq_reseterror(HSQUIRRELVM v)
{
    v->m_lastError.SetNull();
}

// Overwrites the handle without releasing anything, so a reference taken with sq_addref must be
// given back first.
void sq_resetobject(HSQOBJECT* object)
{
    object->_type = OT_NULL;
    object->_unVal.pObject = nullptr;
}

void sq_addref(HSQUIRRELVM v, HSQOBJECT* object)
{
    if (!IsCounted(object->_type))
        return;
    // Two counts rise together: the VM's own tally of host references and the count in the object
    // itself. sq_release lowers both.
    ++v->m_references[object->_unVal.pObject];
    object->_unVal.pObject->AddRef();
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* object)
{
    if (!IsCounted(object->_type))
        return SQTrue;
    // A reference whose object a collection already freed is only forgotten.
    auto found = v->m_references.find(object->_unVal.pObject);
    if (found == v->m_references.end())
        return SQTrue;
    // After two sq_addref calls the first release leaves 1 and returns false, and the second
    // reaches 0 and returns true.
    bool last = --found->second == 0;
    // The entry is erased before the object's Release, so the tally keeps no key for an object
    // that Release may destroy.
    if (last)
        v->m_references.erase(found);
    object->_unVal.pObject->Release();
    return last ? SQTrue : SQFalse;
}

// Counts only references taken through sq_addref; those held by the stack or by containers are not
// included.
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT* object)
{
    if (!IsCounted(object->_type))
        return 0;
    auto found = v->m_references.find(object->_unVal.pObject);
    return found == v->m_references.end() ? 0 : found->second;
}

// A negative number of steps turns the limit off, while zero keeps it on with an empty budget.
void SetVmStepLimit(HSQUIRRELVM v, std::int64_t steps)
{
    v->m_stepLimited = steps >= 0;
    v->m_stepBudget = steps;
}

void SetVmNamedObject(HSQUIRRELVM v, const SQChar* name, GCObject* object)
{
    // Storing under a name already in use replaces its object, and passing null removes the entry.
    if (object)
        v->m_namedObjects[name] = object;
    else
        v->m_namedObjects.erase(name);
}

GCObject* GetVmNamedObject(HSQUIRRELVM v, const SQChar* name)
{
    // Uses find because indexing the map would add an entry for an unknown name.
    auto found = v->m_namedObjects.find(name);
    return found == v->m_namedObjects.end() ? nullptr : found->second;
}

} // namespace Corvanth::Script
