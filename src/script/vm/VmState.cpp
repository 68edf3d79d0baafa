/*
 * Implements the VM's value semantics and its calls on one fixed stack: lookup and assignment
 * through delegates and metamethods, operators, text conversion, and the entry into closures,
 * natives, classes and callable objects. Operations that raise an error store it in m_lastError,
 * mostly through Fail, and return false, which callers pass upward. Operators and lookups that
 * need a script function go through CallValue, which pushes callee, self and arguments and runs
 * CallSlot; that dispatches on the callee's type and leaves the result in the callee's slot.
 * Argument counts on the call path include self.
 */
#include "script/vm/VmState.h"

#include "script/vm/Array.h"
#include "script/vm/BaseLibrary.h"
#include "script/vm/Class.h"
#include "script/vm/Compiler.h"
#include "script/vm/Generator.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"
#include "script/vm/UserData.h"
#include "script/vm/VmCollector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace Corvanth::Script
{

namespace
{

// The smallest stack, in values and not bytes: 1048576 slots. A larger size asked of the
// constructor wins, a smaller one is raised to this.
constexpr std::int32_t kStackCapacity = 1 << 20;

// Widens byte by byte without decoding, so it suits only ASCII text such as digits and the output
// of snprintf.
std::u16string Ascii(const char* text)
{
    std::u16string result;
    while (*text)
        result += static_cast<char16_t>(*text++);
    return result;
}

const char16_t* OperatorName(Op op)
{
    switch (op)
    {
    case Op::Add: return u"+";
    case Op::Sub: return u"-";
    case Op::Mul: return u"*";
    case Op::Div: return u"/";
    case Op::Mod: return u"%";
    case Op::BitAnd: return u"&";
    case Op::BitOr: return u"|";
    case Op::BitXor: return u"^";
    case Op::Shl: return u"<<";
    case Op::Shr: return u">>";
    case Op::UShr: return u">>>";
    default: return u"?";
    }
}

bool IsNumber(const SQObject& value)
{
    return value._type == OT_INTEGER || value._type == OT_FLOAT;
}

// Expects a value that passed IsNumber: anything but an integer is read as a float payload.
SQFloat NumberAsFloat(const SQObject& value)
{
    return value._type == OT_INTEGER ? static_cast<SQFloat>(value._unVal.nInteger) : value._unVal.fFloat;
}

} // namespace

// Script closures, native closures and function prototypes share the name "function", so error
// texts do not tell them apart. The result is a literal that nobody frees.
const char16_t* TypeName(SQObjectType type)
{
    switch (type)
    {
    case OT_NULL: return u"null";
    case OT_BOOL: return u"bool";
    case OT_INTEGER: return u"integer";
    case OT_FLOAT: return u"float";
    case OT_STRING: return u"string";
    case OT_TABLE: return u"table";
    case OT_ARRAY: return u"array";
    case OT_CLOSURE: return u"function";
    case OT_NATIVECLOSURE: return u"function";
    case OT_CLASS: return u"class";
    case OT_INSTANCE: return u"instance";
    case OT_USERDATA: return u"userdata";
    case OT_GENERATOR: return u"generator";
    case OT_THREAD: return u"thread";
    case OT_WEAKREF: return u"weakref";
    case OT_FUNCPROTO: return u"function";
    }
    return u"unknown";
}

std::u16string IntegerText(SQInteger value)
{
    return Ascii(std::to_string(value).c_str());
}

// %g keeps six significant digits and drops trailing zeros: 3.0 becomes "3", the same text as the
// integer, and 1234567.0 becomes "1.23457e+06".
std::u16string FloatText(SQFloat value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return Ascii(buffer);
}

VmState::VmState(SQInteger initialStackSize)
{
    // Untouched pages of the zeroed block cost nothing: all-zero bytes are null values.
    m_capacity = initialStackSize > kStackCapacity ? initialStackSize : kStackCapacity;
    // The whole stack is allocated up front, so that code such as CallSlot can keep a reference to
    // a slot while calls push above it.
    m_stack = static_cast<Value*>(std::calloc(static_cast<std::size_t>(m_capacity), sizeof(Value)));
    if (!m_stack)
        throw std::bad_alloc();
    // The root table and the metamethod names are in place before the base library registers
    // itself on this VM.
    m_root = Value::FromObject(Table::Create(this));
    m_nameConstructor = String::Make(u"constructor");
    m_nameGet = String::Make(u"_get");
    m_nameSet = String::Make(u"_set");
    m_nameAdd = String::Make(u"_add");
    m_nameSub = String::Make(u"_sub");
    m_nameMul = String::Make(u"_mul");
    m_nameDiv = String::Make(u"_div");
    m_nameMod = String::Make(u"_modulo");
    m_nameCmp = String::Make(u"_cmp");
    m_nameCall = String::Make(u"_call");
    m_nameToString = String::Make(u"_tostring");
    RegisterBaseLibrary(this);
}

// Drops every reference the VM itself holds first, so that most objects go by their counts, and
// leaves FreeAllObjects the ones that cycles or native holders still keep.
VmState::~VmState()
{
    m_closing = true;
    SetTop(0);
    m_frames.CutTo(0);
    m_handlers.clear();
    m_references.clear();
    for (Value* value : {&m_root, &m_lastError, &m_errorHandler, &m_stringDelegate, &m_arrayDelegate, &m_tableDelegate,
                         &m_numberDelegate, &m_closureDelegate, &m_classDelegate, &m_instanceDelegate,
                         &m_weakRefDelegate, &m_generatorDelegate, &m_threadDelegate, &m_yielded, &m_suspendValue, &m_debugHook})
        value->SetNull();
    FreeAllObjects(this);
    // The block came from calloc and free runs no destructors, so the values in it had to be
    // released by SetTop(0) above.
    std::free(m_stack);
}

// Positive indices count from the frame's base, starting at 1, negative ones down from the top.
// With base 5 and top 8, 1 and -3 both give slot 5, 3 and -1 give slot 7, and 4 and -4 fall
// outside and give null. The 64-bit sum keeps extreme indices from overflowing before the range
// check.
Value* VmState::StackAt(SQInteger index)
{
    std::int64_t absolute = index > 0 ? static_cast<std::int64_t>(m_stackBase) + index - 1
                                      : static_cast<std::int64_t>(m_top) + index;
    if (index == 0 || absolute < m_stackBase || absolute >= m_top)
        return nullptr;
    return &m_stack[absolute];
}

bool VmState::Push(const SQObject& value)
{
    if (m_top >= m_capacity)
        return Fail(u"stack overflow");
    m_stack[m_top++] = Value(value);
    return true;
}

// Slots are set to null as they are popped, since a value left above the top would keep its object
// alive. A count larger than the stack stops at the bottom.
void VmState::Pop(std::int32_t count)
{
    while (count-- > 0 && m_top > 0)
        m_stack[--m_top].SetNull();
}

// The result is false in every case, so that a caller can record the error and leave with one
// return statement.
bool VmState::Fail(std::u16string_view message)
{
    m_lastError = String::Make(message);
    return false;
}

// Keeps the error as the value it is, where Fail makes a string of a message.
bool VmState::FailValue(const Value& error)
{
    m_lastError = error;
    return false;
}

// Strings and numbers appear as their text, other keys as their type name: a table used as key
// gives "the index 'table' does not exist".
bool VmState::FailIndex(const Value& key)
{
    std::u16string text = u"the index '";
    switch (key._type)
    {
    case OT_STRING: text += key.AsString()->Text(); break;
    case OT_INTEGER: text += IntegerText(key.AsInteger()); break;
    case OT_FLOAT: text += FloatText(key.AsFloat()); break;
    case OT_NULL: text += u"null"; break;
    default: text += TypeName(key._type); break;
    }
    text += u"' does not exist";
    return Fail(text);
}

// Looks in the VM-wide delegate of the value's type; integers, floats and bools share one. It
// returns false without recording an error, because its callers still have other places to look or
// only want a yes or no.
bool VmState::GetDefault(const Value& object, const Value& key, Value& result)
{
    const Value* delegate = nullptr;
    switch (object._type)
    {
    case OT_STRING: delegate = &m_stringDelegate; break;
    case OT_ARRAY: delegate = &m_arrayDelegate; break;
    case OT_TABLE: delegate = &m_tableDelegate; break;
    case OT_INTEGER:
    case OT_FLOAT:
    case OT_BOOL: delegate = &m_numberDelegate; break;
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: delegate = &m_closureDelegate; break;
    case OT_CLASS: delegate = &m_classDelegate; break;
    case OT_INSTANCE: delegate = &m_instanceDelegate; break;
    case OT_WEAKREF: delegate = &m_weakRefDelegate; break;
    case OT_GENERATOR: delegate = &m_generatorDelegate; break;
    case OT_THREAD: delegate = &m_threadDelegate; break;
    default: return false;
    }
    // A delegate that was never set is a null value and simply holds nothing.
    if (delegate->_type != OT_TABLE)
        return false;
    const Value* found = delegate->AsTable()->Slots().Find(key);
    if (!found)
        return false;
    result = *found;
    return true;
}

// An instance finds its metamethods among the shared members of its class, a table only along its
// delegate chain. A slot named _get in the table itself is therefore plain data and is not called
// for that table. Other types have no metamethods here.
bool VmState::FindMetamethod(const Value& object, const Value& name, Value& method)
{
    if (object._type == OT_INSTANCE)
    {
        const Value* found = object.AsInstance()->GetClass()->FindShared(name);
        if (!found)
            return false;
        method = *found;
        return true;
    }
    if (object._type == OT_TABLE)
    {
        for (const Value* delegate = &object.AsTable()->GetDelegate(); delegate->_type == OT_TABLE;
             delegate = &delegate->AsTable()->GetDelegate())
            if (const Value* found = delegate->AsTable()->Slots().Find(name))
            {
                method = *found;
                return true;
            }
    }
    return false;
}

// Looks only in the object itself, without delegates or metamethods, and records no error on a
// miss, so that RawGet, Get and GetVariable can each decide what follows.
bool VmState::FindOwn(const Value& object, const Value& key, Value& result)
{
    switch (object._type)
    {
    case OT_TABLE:
        if (const Value* found = object.AsTable()->Slots().Find(key))
        {
            result = *found;
            return true;
        }
        return false;
    case OT_INSTANCE:
    case OT_CLASS:
    {
        Class::Member member;
        Class* type = object._type == OT_INSTANCE ? object.AsInstance()->GetClass() : object.AsClass();
        if (!type->FindMember(key, member))
            return false;
        // A field has its value in each instance, at the index the class gave it; methods and
        // statics come from the class. Asked on the class itself, a field gives the value stored
        // there.
        result = member.isField && object._type == OT_INSTANCE ? object.AsInstance()->Fields()[member.index]
                                                               : type->MemberValue(member);
        return true;
    }
    case OT_ARRAY:
    {
        std::vector<Value>& items = object.AsArray()->Items();
        if (key._type != OT_INTEGER || key.AsInteger() < 0 || static_cast<std::size_t>(key.AsInteger()) >= items.size())
            return false;
        result = items[key.AsInteger()];
        return true;
    }
    case OT_STRING:
    {
        const std::u16string& text = object.AsString()->Text();
        if (key._type != OT_INTEGER || key.AsInteger() < 0 || static_cast<std::size_t>(key.AsInteger()) >= text.size())
            return false;
        // A string element is its UTF-16 unit as an integer: index 1 of "abc" gives 98, not "b".
        result.SetInteger(text[key.AsInteger()]);
        return true;
    }
    default: return false;
    }
}

// Unlike Get, a miss goes straight to the error, with no delegate, default method or _get tried.
bool VmState::RawGet(const Value& object, const Value& key, Value& result)
{
    if (!FindOwn(object, key, result))
        return FailIndex(key);
    ResolveWeak(result);
    return true;
}

// Searches from the most specific place outward: the object, the delegates of a table, the default
// delegate of the type, and _get last. A _get method therefore runs only for keys that none of the
// others hold. A weak reference found in the object or a table's delegates passes through
// ResolveWeak before it is returned.
bool VmState::Get(const Value& object, const Value& key, Value& result)
{
    if (FindOwn(object, key, result))
    {
        ResolveWeak(result);
        return true;
    }
    if (object._type == OT_TABLE)
        for (const Value* delegate = &object.AsTable()->GetDelegate(); delegate->_type == OT_TABLE;
             delegate = &delegate->AsTable()->GetDelegate())
            if (const Value* found = delegate->AsTable()->Slots().Find(key))
            {
                result = *found;
                ResolveWeak(result);
                return true;
            }
    if (GetDefault(object, key, result))
        return true;
    // From here the metamethod decides: its result becomes the value, and its failure is passed on
    // with its own error.
    Value getter;
    if (FindMetamethod(object, m_nameGet, getter))
        return CallValue(getter, object, &key, 1, result);
    return FailIndex(key);
}

// Changes only what already exists and creates no slot; that is the work of NewSlot. A table's
// delegates are not searched for the key, so a key found only in a delegate goes to _set or fails,
// and the delegate, which other tables may share, stays as it is.
bool VmState::Set(const Value& object, const Value& key, const Value& value)
{
    switch (object._type)
    {
    case OT_TABLE:
        if (Value* found = object.AsTable()->Slots().Find(key))
        {
            *found = value;
            return true;
        }
        break;
    case OT_INSTANCE:
    {
        Class::Member member;
        Instance* instance = object.AsInstance();
        // Only fields can be written through an instance. A method or static belongs to the class,
        // so such a key goes on to _set.
        if (instance->GetClass()->FindMember(key, member) && member.isField)
        {
            instance->Fields()[member.index] = value;
            return true;
        }
        break;
    }
    case OT_CLASS:
    {
        Class::Member member;
        if (object.AsClass()->FindMember(key, member))
        {
            object.AsClass()->MemberSlot(member) = value;
            return true;
        }
        break;
    }
    case OT_ARRAY:
        // An index outside the array fails and does not grow it, and a float key such as 1.0 is no
        // index. Arrays return here without trying _set.
        if (key._type == OT_INTEGER)
        {
            std::vector<Value>& items = object.AsArray()->Items();
            if (key.AsInteger() >= 0 && static_cast<std::size_t>(key.AsInteger()) < items.size())
            {
                items[key.AsInteger()] = value;
                return true;
            }
        }
        return FailIndex(key);
    default: return FailIndex(key);
    }
    Value setter;
    if (FindMetamethod(object, m_nameSet, setter))
    {
        // The _set method gets the object as self, then the key and the value; what it returns is
        // dropped.
        Value args[2] = {key, value};
        Value ignored;
        return CallValue(setter, object, args, 2, ignored);
    }
    return FailIndex(key);
}

bool VmState::NewSlot(const Value& object, const Value& key, const Value& value, bool isStatic)
{
    // A null key is refused for every type, because ValueMap marks its removed entries with a null
    // key.
    if (key._type == OT_NULL)
        return Fail(u"null cannot be used as index");
    switch (object._type)
    {
    case OT_TABLE: object.AsTable()->Slots().Insert(key, value); return true;
    case OT_CLASS:
    {
        Class* type = object.AsClass();
        // Instances reach their fields by the member index of the class, so the set of members
        // must not change once the class is locked.
        if (type->m_locked)
            return Fail(u"trying to modify a class that has already been instantiated");
        // A closure takes the base of the first class it is added to and keeps it when it is added
        // to a second one. The change is made in the closure object itself, so other holders of it
        // see the new base too.
        if (value._type == OT_CLOSURE && value.AsClosure()->m_base.IsNull())
            value.AsClosure()->m_base = type->BaseValue();
        type->AddMember(key, value, isStatic);
        return true;
    }
    case OT_INSTANCE: return Fail(u"class instances do not support the new slot operator");
    default:
    {
        std::u16string text = u"cannot create a slot in '";
        text += TypeName(object._type);
        text += u"'";
        return Fail(text);
    }
    }
}

// Only a table's own slot can go; one that a delegate supplies counts as missing.
bool VmState::Delete(const Value& object, const Value& key, Value& old)
{
    if (object._type != OT_TABLE)
    {
        std::u16string text = u"cannot delete a slot from '";
        text += TypeName(object._type);
        text += u"'";
        return Fail(text);
    }
    Value* found = object.AsTable()->Slots().Find(key);
    if (!found)
        return FailIndex(key);
    // The value is copied out before Remove, since found points into the entry that is about to be
    // emptied.
    old = *found;
    object.AsTable()->Slots().Remove(key);
    return true;
}

// Resolves a bare name: first in self, with the delegates if it is a table, then in the root
// table. So a member hides a global of the same name. A self of another type, such as null, goes
// straight to the root. Neither the default delegates nor _get take part.
bool VmState::GetVariable(const Value& self, const Value& name, Value& result)
{
    if (self._type == OT_TABLE)
    {
        for (const Value* table = &self; table->_type == OT_TABLE; table = &table->AsTable()->GetDelegate())
            if (const Value* found = table->AsTable()->Slots().Find(name))
            {
                result = *found;
                ResolveWeak(result);
                return true;
            }
    }
    else if ((self._type == OT_INSTANCE || self._type == OT_CLASS) && FindOwn(self, name, result))
    {
        ResolveWeak(result);
        return true;
    }
    if (const Value* found = m_root.AsTable()->Slots().Find(name))
    {
        result = *found;
        ResolveWeak(result);
        return true;
    }
    return FailIndex(name);
}

// Assigns to an existing slot only, and looks in fewer places than GetVariable: a table's own
// slots or an instance's fields, then the root table. A name found nowhere is an error and makes
// no global.
bool VmState::SetVariable(const Value& self, const Value& name, const Value& value)
{
    if (self._type == OT_TABLE)
    {
        if (Value* found = self.AsTable()->Slots().Find(name))
        {
            *found = value;
            return true;
        }
    }
    else if (self._type == OT_INSTANCE)
    {
        Class::Member member;
        if (self.AsInstance()->GetClass()->FindMember(name, member) && member.isField)
        {
            self.AsInstance()->Fields()[member.index] = value;
            return true;
        }
    }
    if (Value* found = m_root.AsTable()->Slots().Find(name))
    {
        *found = value;
        return true;
    }
    return FailIndex(name);
}

// Tries integers, mixed numbers, text and metamethods in that order, and the first that fits the
// two types decides. Anything left gets an error naming the operator and both types.
bool VmState::Arithmetic(Op op, const Value& left, const Value& right, Value& result)
{
    if (left._type == OT_INTEGER && right._type == OT_INTEGER)
    {
        // Unsigned copies make overflow wrap, where signed overflow would be undefined in C++. The
        // signed x and y remain for division, remainder and the right shift that keeps the sign.
        std::uint32_t a = static_cast<std::uint32_t>(left.AsInteger());
        std::uint32_t b = static_cast<std::uint32_t>(right.AsInteger());
        SQInteger x = left.AsInteger(), y = right.AsInteger();
        std::uint32_t r = 0;
        switch (op)
        {
        case Op::Add: r = a + b; break;
        case Op::Sub: r = a - b; break;
        case Op::Mul: r = a * b; break;
        case Op::Div:
            if (y == 0)
                return Fail(u"division by zero");
            // The smallest integer divided by -1 does not fit and is undefined in C++, so -1 is
            // handled by an unsigned negation, which wraps. Other divisors truncate toward zero:
            // -7 / 2 gives -3.
            r = (y == -1) ? 0u - a : static_cast<std::uint32_t>(x / y);
            break;
        case Op::Mod:
            if (y == 0)
                return Fail(u"division by zero");
            // A remainder by -1 is always 0, and computing it could overflow like the division.
            // Otherwise the sign follows the left side: -7 % 2 gives -1.
            r = (y == -1) ? 0u : static_cast<std::uint32_t>(x % y);
            break;
        case Op::BitAnd: r = a & b; break;
        case Op::BitOr: r = a | b; break;
        case Op::BitXor: r = a ^ b; break;
        // Shift counts use their low five bits, since shifting by 32 or more is undefined in C++:
        // 1 << 33 shifts by 1 and gives 2.
        case Op::Shl: r = a << (b & 31); break;
        // Shifting the signed value keeps the sign, the unsigned one in UShr does not: -8 >> 1 is
        // -4, while -8 >>> 1 is 2147483644.
        case Op::Shr: r = static_cast<std::uint32_t>(x >> (b & 31)); break;
        case Op::UShr: r = a >> (b & 31); break;
        default: return Fail(u"invalid operator");
        }
        result.SetInteger(static_cast<SQInteger>(r));
        return true;
    }
    bool isArithmetic = op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Mod;
    // Reached when at least one side is a float; the other is converted, so 7 / 2.0 gives 3.5.
    // Division by zero is no error here and follows the float rules. Bit operators do not take
    // floats and fall through to the error at the end.
    if (isArithmetic && IsNumber(left) && IsNumber(right))
    {
        float a = NumberAsFloat(left), b = NumberAsFloat(right);
        float r = 0;
        switch (op)
        {
        case Op::Add: r = a + b; break;
        case Op::Sub: r = a - b; break;
        case Op::Mul: r = a * b; break;
        case Op::Div: r = a / b; break;
        default: r = std::fmod(a, b); break;
        }
        result.SetFloat(r);
        return true;
    }
    // One string is enough to make + a concatenation: "n=" + 3 gives "n=3". This comes before the
    // metamethods, so a table added to a string is turned into text and its _add is not asked.
    // Either conversion can run _tostring and fail.
    if (op == Op::Add && (left._type == OT_STRING || right._type == OT_STRING))
    {
        std::u16string text;
        if (!ToText(left, text))
            return false;
        std::u16string second;
        if (!ToText(right, second))
            return false;
        text += second;
        result = String::Make(text);
        return true;
    }
    // Only the left operand is asked for a metamethod, so an instance on the right of a number
    // ends in the error below.
    if (isArithmetic && (left._type == OT_INSTANCE || left._type == OT_TABLE))
    {
        const Value* name = op == Op::Add   ? &m_nameAdd
                            : op == Op::Sub ? &m_nameSub
                            : op == Op::Mul ? &m_nameMul
                            : op == Op::Div ? &m_nameDiv
                                            : &m_nameMod;
        Value method;
        if (FindMetamethod(left, *name, method))
            return CallValue(method, left, &right, 1, result);
    }
    std::u16string text = u"cannot apply '";
    text += OperatorName(op);
    text += u"' to '";
    text += TypeName(left._type);
    text += u"' and '";
    text += TypeName(right._type);
    text += u"'";
    return Fail(text);
}

// Equality calls no metamethod: strings compare by text, other objects by identity. An integer
// equals a float of the same value, so 1 equals 1.0 here, although ValueMap::KeysEqual treats them
// as two different keys.
bool VmState::Equal(const SQObject& left, const SQObject& right)
{
    if (left._type == right._type)
    {
        switch (left._type)
        {
        case OT_NULL: return true;
        case OT_BOOL: return left._unVal.nBool == right._unVal.nBool;
        case OT_INTEGER: return left._unVal.nInteger == right._unVal.nInteger;
        case OT_FLOAT: return left._unVal.fFloat == right._unVal.fFloat;
        case OT_STRING:
            return static_cast<String*>(left._unVal.pObject)->Equals(static_cast<String*>(right._unVal.pObject));
        default: return left._unVal.pObject == right._unVal.pObject;
        }
    }
    if (IsNumber(left) && IsNumber(right))
        return NumberAsFloat(left) == NumberAsFloat(right);
    return false;
}

// Sets order to -1, 0 or 1 on success only. Unlike Equal it can fail, since values of unrelated
// types have no order.
bool VmState::Compare(const Value& left, const Value& right, int& order)
{
    if (left._type == OT_INTEGER && right._type == OT_INTEGER)
    {
        order = left.AsInteger() < right.AsInteger() ? -1 : left.AsInteger() > right.AsInteger() ? 1 : 0;
        return true;
    }
    if (IsNumber(left) && IsNumber(right))
    {
        float a = NumberAsFloat(left), b = NumberAsFloat(right);
        order = a < b ? -1 : a > b ? 1 : 0;
        return true;
    }
    if (left._type == OT_STRING && right._type == OT_STRING)
    {
        // Compares UTF-16 units and knows no language rules, so "Z" (90) sorts before "a" (97).
        int c = left.AsString()->Text().compare(right.AsString()->Text());
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    }
    if (left._type == OT_INSTANCE || left._type == OT_TABLE)
    {
        Value method;
        // Only the left side's _cmp is asked. Its integer is reduced to its sign, so a method may
        // return a plain difference such as -12.
        if (FindMetamethod(left, m_nameCmp, method))
        {
            Value result;
            if (!CallValue(method, left, &right, 1, result))
                return false;
            if (result._type != OT_INTEGER)
                return Fail(u"_cmp must return an integer");
            order = result.AsInteger() < 0 ? -1 : result.AsInteger() > 0 ? 1 : 0;
            return true;
        }
    }
    std::u16string text = u"comparison between '";
    text += TypeName(left._type);
    text += u"' and '";
    text += TypeName(right._type);
    text += u"'";
    return Fail(text);
}

// Can run script code through _tostring, so it can fail and callers have to check the result.
bool VmState::ToText(const Value& value, std::u16string& text)
{
    switch (value._type)
    {
    case OT_NULL: text = u"null"; return true;
    case OT_BOOL: text = value._unVal.nBool ? u"true" : u"false"; return true;
    case OT_INTEGER: text = IntegerText(value.AsInteger()); return true;
    case OT_FLOAT: text = FloatText(value.AsFloat()); return true;
    case OT_STRING: text = value.AsString()->Text(); return true;
    case OT_INSTANCE:
    case OT_TABLE:
    {
        Value method;
        if (FindMetamethod(value, m_nameToString, method))
        {
            Value result;
            if (!CallValue(method, value, nullptr, 0, result))
                return false;
            if (result._type != OT_STRING)
                return Fail(u"_tostring must return a string");
            text = result.AsString()->Text();
            return true;
        }
        break;
    }
    default: break;
    }
    // Values with no text of their own show type and address, in the form "(array : address)". An
    // instance or table without _tostring ends here too.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " : %p)", static_cast<void*>(value.AsObject()));
    text = u"(";
    text += TypeName(value._type);
    text += Ascii(buffer);
    return true;
}

bool VmState::ToStringValue(const Value& value, Value& result)
{
    // A string is handed back as the same object, without building a new one.
    if (value._type == OT_STRING)
    {
        result = value;
        return true;
    }
    std::u16string text;
    if (!ToText(value, text))
        return false;
    result = String::Make(text);
    return true;
}

bool VmState::Clone(const Value& value, Value& result)
{
    switch (value._type)
    {
    case OT_TABLE: result = Value::FromObject(value.AsTable()->Clone()); return true;
    // The copy is shallow: it has its own list of elements, but a table inside the array is shared
    // by both.
    case OT_ARRAY:
    {
        Array* copy = Array::Create(this);
        copy->Items() = value.AsArray()->Items();
        result = Value::FromObject(copy);
        return true;
    }
    case OT_INSTANCE: result = Value::FromObject(value.AsInstance()->Clone()); return true;
    // Other types are not duplicated; the result is the same value, and for an object the same
    // object.
    default: result = value; return true;
    }
}

// Only a right side that is no class is an error. A left side that is no instance gives false.
bool VmState::InstanceOf(const Value& object, const Value& type, bool& result)
{
    if (type._type != OT_CLASS)
        return Fail(u"cannot apply instanceof between a non-class");
    result = object._type == OT_INSTANCE && object.AsInstance()->GetClass()->DerivesFrom(type.AsClass());
    return true;
}

// The return value is true in every case, as the question itself cannot fail; the answer is in
// result. No _get runs, so keys that only a metamethod would supply count as absent.
bool VmState::Contains(const Value& object, const Value& key, bool& result)
{
    switch (object._type)
    {
    case OT_TABLE:
        result = false;
        for (const Value* table = &object; table->_type == OT_TABLE; table = &table->AsTable()->GetDelegate())
            if (table->AsTable()->Slots().Find(key))
            {
                result = true;
                break;
            }
        return true;
    case OT_INSTANCE:
    case OT_CLASS:
    {
        Class::Member member;
        Class* type = object._type == OT_INSTANCE ? object.AsInstance()->GetClass() : object.AsClass();
        result = type->FindMember(key, member);
        return true;
    }
    case OT_ARRAY:
        result = key._type == OT_INTEGER && key.AsInteger() >= 0 &&
                 static_cast<std::size_t>(key.AsInteger()) < object.AsArray()->Items().size();
        return true;
    // Other types, strings among them, ask only their default delegate.
    default:
    {
        Value ignored;
        result = GetDefault(object, key, ignored);
        return true;
    }
    }
}

// A null member means the class itself. A member that exists but has no attributes gives null,
// while an unknown member is an error.
bool VmState::GetAttributes(const Value& type, const Value& member, Value& result)
{
    if (type._type != OT_CLASS)
        return Fail(u"attributes belong to classes");
    Class* owner = type.AsClass();
    if (member._type == OT_NULL)
    {
        result = owner->m_attributes;
        return true;
    }
    Class::Member found;
    if (!owner->FindMember(member, found))
        return FailIndex(member);
    const Value* attributes = owner->m_memberAttributes._type == OT_TABLE
                                  ? owner->m_memberAttributes.AsTable()->Slots().Find(member)
                                  : nullptr;
    result = attributes ? *attributes : Value();
    return true;
}

bool VmState::SetAttributes(const Value& type, const Value& member, const Value& attributes)
{
    if (type._type != OT_CLASS)
        return Fail(u"attributes belong to classes");
    Class* owner = type.AsClass();
    if (member._type == OT_NULL)
    {
        owner->m_attributes = attributes;
        return true;
    }
    Class::Member found;
    if (!owner->FindMember(member, found))
        return FailIndex(member);
    // The table for member attributes is made at the first use, so its type tells whether the
    // class has any.
    if (owner->m_memberAttributes._type != OT_TABLE)
        owner->m_memberAttributes = Value::FromObject(Table::Create(this));
    owner->m_memberAttributes.AsTable()->Slots().Insert(member, attributes);
    return true;
}

// A positive check is an exact count, a negative one a minimum, and zero accepts any count. Self
// is counted: 3 means self and two arguments, -2 means self and at least one.
bool VmState::CheckParameters(NativeClosure* closure, std::int32_t callee, std::int32_t argc)
{
    SQInteger check = closure->m_parameterCheck;
    if ((check > 0 && argc != check) || (check < 0 && argc < -check))
        return Fail(u"wrong number of parameters");
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(argc), closure->m_typeMasks.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        // Each set bit allows the type with that number, and a mask of 0 allows all. Mask 0
        // belongs to self in slot callee + 1, so "parameter 1" in the message is the first real
        // argument. Arguments beyond the last mask go unchecked.
        std::uint32_t mask = closure->m_typeMasks[i];
        SQObjectType type = m_stack[callee + 1 + static_cast<std::int32_t>(i)]._type;
        if (mask != 0 && !(mask & (1u << type)))
        {
            std::u16string text = u"parameter " + IntegerText(static_cast<SQInteger>(i)) + u" has an invalid type '";
            text += TypeName(type);
            text += u"'";
            return Fail(text);
        }
    }
    return true;
}

// Expects the closure at callee, self above it and then the arguments. However the call ends, the
// top is callee + 1; after a success the result replaces the closure in that slot.
bool VmState::CallNative(std::int32_t callee, std::int32_t argc)
{
    NativeClosure* closure = m_stack[callee].AsNativeClosure();
    if (!CheckParameters(closure, callee, argc))
    {
        SetTop(callee + 1);
        return false;
    }
    // Room for the captured values and a reserve for the native's own pushes is checked once, so
    // the loop below can push without checks.
    if (m_top + static_cast<std::int32_t>(closure->m_outers.size()) + kNativeStackRoom > m_capacity)
    {
        SetTop(callee + 1);
        return Fail(u"stack overflow");
    }
    // A bound environment replaces whatever self the caller passed.
    if (closure->m_env._type != OT_NULL)
        m_stack[callee + 1] = closure->m_env;
    // Captured values go above the arguments, where the native reads them as if they were further
    // parameters.
    for (const Value& outer : closure->m_outers)
        m_stack[m_top++] = outer;
    std::int32_t savedBase = m_stackBase;
    // With the base at self, the native sees self as index 1 and its first argument as index 2.
    // The old base comes back right after the call, whether it failed or not.
    m_stackBase = callee + 1;
    SQInteger returned = closure->m_function(this);
    m_stackBase = savedBase;
    if (returned < 0)
    {
        SetTop(callee + 1);
        return false;
    }
    Value result;
    // A positive return means that the value on top is the result, zero means null. It is copied
    // out first because SetTop clears its slot.
    if (returned > 0 && m_top > callee + 1)
        result = m_stack[m_top - 1];
    SetTop(callee + 1);
    m_stack[callee] = std::move(result);
    return true;
}

// Prepares the calls that need more than a plain frame: a bound environment, variable parameters
// or a generator. On failure it leaves the stack for the caller to cut.
bool VmState::EnterSpecial(Closure* closure, std::int32_t callee, std::int32_t argc, bool construct)
{
    FunctionProto* proto = closure->Proto();
    if (closure->m_env._type != OT_NULL)
        m_stack[callee + 1] = closure->m_env;
    bool varParams = (proto->m_flags & FunctionProto::kVarParams) != 0;
    if (varParams ? argc < proto->m_parameterCount : argc != proto->m_parameterCount)
        return Fail(u"wrong number of parameters");
    if (varParams)
    {
        // Everything after the declared parameters moves into one array, which takes the next
        // slot. With callee 10, two declared parameters counting self and argc 5, first is 13:
        // slots 13 to 15 go into the array, which then sits at 13 with the top at 14. With no
        // extra arguments the array is empty.
        std::int32_t first = callee + 1 + proto->m_parameterCount;
        Value extra = Value::FromObject(Array::Create(this));
        std::vector<Value>& items = extra.AsArray()->Items();
        items.reserve(static_cast<std::size_t>(argc - proto->m_parameterCount));
        for (std::int32_t i = first; i < m_top; ++i)
            items.push_back(std::move(m_stack[i]));
        SetTop(first);
        m_stack[m_top++] = std::move(extra);
    }
    if (proto->m_flags & FunctionProto::kGenerator)
    {
        // The call only makes the generator; the body runs at the first resume.
        if (callee + 1 + proto->m_maxStack + kNativeStackRoom > m_capacity)
            return Fail(u"stack overflow");
        // The generator is made from the slots at callee while they still hold the arguments; only
        // then are they dropped and the generator put in the callee's place, as the result of the
        // call.
        Value made = Value::FromObject(Generator::Create(this, closure, callee));
        SetTop(callee);
        m_stack[m_top++] = std::move(made);
        return true;
    }
    return PushFrame(closure, callee, construct);
}

// Calls the value at callee with argc arguments, self included, lying above it. After a success
// the result is at callee and the top is callee + 1. Script constructors and closures run in a
// nested Execute, so each level here also uses native stack.
bool VmState::CallSlot(std::int32_t callee, std::int32_t argc)
{
    // Bounds the recursion through native code, which would exhaust the native stack long before
    // the value stack is full.
    if (m_nativeNesting >= kMaxNativeNesting)
    {
        SetTop(callee + 1);
        return Fail(u"stack overflow");
    }
    // Counts the level down again on each of the many returns below, and when an exception passes
    // through.
    struct Nesting
    {
        explicit Nesting(std::int32_t& count) : m_count(count) { ++m_count; }
        ~Nesting() { --m_count; }
        std::int32_t& m_count;
    } nesting(m_nativeNesting);

    Value& function = m_stack[callee];
    // A callee read from a slot that holds a weak reference.
    ResolveWeak(function);
    switch (function._type)
    {
    case OT_CLOSURE:
    {
        // The frame count from before the call tells apart a pushed frame, which must be executed,
        // and a generator, which is already the result.
        std::int32_t frames = m_frames.Size();
        if (!EnterClosure(function.AsClosure(), callee, argc, false))
        {
            SetTop(callee + 1);
            return false;
        }
        // A generator function's call made the generator and pushed no frame.
        return m_frames.Size() == frames || Execute(m_frames.Size() - 1);
    }
    case OT_NATIVECLOSURE: return CallNative(callee, argc);
    case OT_CLASS:
    {
        Class* type = function.AsClass();
        Value instance = Value::FromObject(Instance::Create(this, type));
        // The new instance replaces the self that the caller passed, so the constructor works on
        // it. The local value keeps it alive even if the constructor overwrites the slot.
        m_stack[callee + 1] = instance;
        const Value* constructor = type->FindShared(m_nameConstructor);
        if (!constructor)
        {
            // Without a constructor nothing can take arguments, so only self, which makes argc 1,
            // is accepted.
            if (argc != 1)
            {
                SetTop(callee + 1);
                return Fail(u"wrong number of parameters");
            }
            SetTop(callee + 1);
            m_stack[callee] = instance;
            return true;
        }
        if (constructor->_type == OT_CLOSURE)
        {
            // Calling a generator function would leave a generator as the result, and the body
            // would not run to set up the instance.
            if (constructor->AsClosure()->Proto()->m_flags & FunctionProto::kGenerator)
            {
                SetTop(callee + 1);
                return Fail(u"a constructor cannot be a generator");
            }
            if (!EnterClosure(constructor->AsClosure(), callee, argc, true))
            {
                SetTop(callee + 1);
                return false;
            }
            return Execute(m_frames.Size() - 1);
        }
        if (constructor->_type == OT_NATIVECLOSURE)
        {
            // CallNative takes its closure from the callee slot, so the constructor stands in for
            // the class during the call. Afterwards the instance overwrites whatever the
            // constructor returned.
            m_stack[callee] = *constructor;
            if (!CallNative(callee, argc))
                return false;
            m_stack[callee] = instance;
            return true;
        }
        SetTop(callee + 1);
        return Fail(u"the constructor is not a function");
    }
    case OT_INSTANCE:
    case OT_TABLE:
    {
        Value method;
        if (FindMetamethod(function, m_nameCall, method))
        {
            if (m_top + 1 > m_capacity)
                return Fail(u"stack overflow");
            // Moves the object and its arguments up one slot, from the top down so that nothing is
            // overwritten. The slots [object, self, a] become [method, object, self, a]: the
            // method gets the called object as self and the original self as its first argument,
            // hence argc + 1.
            for (std::int32_t i = m_top; i > callee; --i)
                m_stack[i] = std::move(m_stack[i - 1]);
            ++m_top;
            m_stack[callee] = method;
            // The forwarded call takes over this call's nesting level and does not count as a
            // second one. The level is restored afterwards for the guard, which counts it down on
            // return.
            --m_nativeNesting;
            bool ok = CallSlot(callee, argc + 1);
            ++m_nativeNesting;
            return ok;
        }
        break;
    }
    default: break;
    }
    std::u16string text = u"attempt to call '";
    text += TypeName(function._type);
    text += u"'";
    SetTop(callee + 1);
    return Fail(text);
}

// The way for native code to call a value: it leaves the stack as deep as it found it, on success
// and on failure. Pass argc without self, which is added here. On failure result stays untouched
// and the error is in m_lastError.
bool VmState::CallValue(const Value& callee, const Value& self, const Value* args, std::int32_t argc, Value& result)
{
    // Checks once for callee, self, arguments and the reserve, so the pushes below need no checks.
    if (m_top + argc + 2 + kNativeStackRoom > m_capacity)
        return Fail(u"stack overflow");
    std::int32_t slot = m_top;
    m_stack[m_top++] = callee;
    m_stack[m_top++] = self;
    for (std::int32_t i = 0; i < argc; ++i)
        m_stack[m_top++] = args[i];
    if (!CallSlot(slot, argc + 1))
    {
        SetTop(slot);
        return false;
    }
    result = std::move(m_stack[slot]);
    SetTop(slot);
    return true;
}

// Tells the error handler about an error at most once until m_errorNotified is reset. While
// m_handlers is not empty a handler may still catch the error, so nothing is reported yet.
void VmState::NotifyError()
{
    if (!m_raiseError || m_errorNotified || m_errorHandler._type == OT_NULL || !m_handlers.empty())
        return;
    m_errorNotified = true;
    // The handler runs with errors not raised, and its own failure does not replace the error.
    Value error = m_lastError;
    // A copy, because the handler may install another one while it runs.
    Value handler = m_errorHandler;
    m_raiseError = false;
    Value ignored;
    // The outcome is ignored on purpose: the error saved above is put back whatever happens in the
    // handler.
    CallValue(handler, m_root, &error, 1, ignored);
    m_raiseError = true;
    m_lastError = std::move(error);
}

// Passes the event as a one-character string, then the source name, the line and the function
// name, or "unknown" for a function without one. A failure in the hook is returned, so the caller
// can stop the script.
bool VmState::CallDebugHook(char16_t event, std::int32_t line, const FunctionProto& proto)
{
    // Holds the hook for the whole call, even if the script replaces it meanwhile.
    Value hook = m_debugHook;
    Value args[4] = {String::Make(std::u16string_view(&event, 1)), String::Make(proto.m_sourceName), Value::Integer(line),
                     String::Make(proto.m_name.empty() ? u"unknown" : proto.m_name)};
    m_inDebugHook = true;
    Value ignored;
    bool ok = CallValue(hook, m_root, args, 4, ignored);
    m_inDebugHook = false;
    return ok;
}

// Turns the compiler's exception into the VM's own form of error, false with a text in
// m_lastError; exceptions of other types pass through. The closure is only made, not run.
bool VmState::CompileText(std::u16string_view text, std::u16string_view sourceName, bool raiseError, Value& closure)
{
    try
    {
        Compiler compiler(text, sourceName, m_debugInfo);
        Value proto = compiler.Compile();
        closure = Value::FromObject(Closure::Create(this, proto.AsProto()));
        return true;
    }
    catch (const CompileFailure& failure)
    {
        // The handler takes a terminated string, which a view does not promise, hence the copy.
        std::u16string source(sourceName);
        if (raiseError && m_compilerErrorHandler)
            m_compilerErrorHandler(this, failure.description.c_str(), source.c_str(), failure.line, failure.column);
        // Set after the handler has run, so the compile error is the last error even if the
        // handler caused another.
        return Fail(failure.description);
    }
}

} // namespace Corvanth::Script
