/*
 * Gives scripts their built-in functions: globals in the root table, and methods in delegate
 * tables that the VM keeps for the kinds of value. RegisterBaseLibrary fills both from static
 * lists of name, handler, argument count and type mask. A handler finds this as argument 1, so
 * what the script passes starts at 2; it ends by handing a value to Return, by returning 0 for no
 * result, or by returning SQ_ERROR. Handlers that run script code, such as sort and the call
 * family, work on copies, because that code may change the containers they read from.
 */
#include "script/vm/BaseLibrary.h"

#include "script/vm/Array.h"
#include "script/vm/Class.h"
#include "script/vm/Generator.h"
#include "script/vm/LibrarySupport.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"
#include "script/vm/Thread.h"
#include "script/vm/VmCollector.h"
#include "script/vm/WeakRef.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Corvanth::Script
{

namespace
{

SQInteger Print(VmState* vm)
{
    // The conversion runs even when no print function is set, so a value that cannot be turned
    // into text is an error either way. The pointer given to the print function is into this local
    // string and ends with the call.
    std::u16string text;
    if (!vm->ToText(Argument(vm, 2), text))
        return SQ_ERROR;
    if (vm->m_printFunction)
        vm->m_printFunction(vm, text.c_str(), static_cast<SQInteger>(text.size()));
    return 0;
}

SQInteger Assert(VmState* vm)
{
    if (IsFalse(Argument(vm, 2)))
        return ThrowText(vm, u"assertion failed");
    return 0;
}

SQInteger MakeArray(VmState* vm)
{
    SQInteger size = Argument(vm, 2).AsInteger();
    // Tested before the cast to std::size_t, where a negative size would turn into a huge one. The
    // upper bound, 16777216 items, is itself allowed.
    if (size < 0 || size > (1 << 24))
        return ThrowText(vm, u"the array size is out of range");
    Value result = Value::FromObject(Array::Create(vm, static_cast<std::size_t>(size)));
    // Without a filler the items stay null. With one, the items get copies of the same value, so a
    // table or array used as filler is shared by them all: changing it through one item shows in
    // the others.
    if (ArgumentCount(vm) >= 3)
        for (Value& item : result.AsArray()->Items())
            item = Argument(vm, 3);
    return Return(vm, result);
}

SQInteger TypeOfValue(VmState* vm)
{
    // Only the type tag is read, so the name is that of the built-in kind, whatever class an
    // instance has.
    return Return(vm, String::Make(TypeName(Argument(vm, 2)._type)));
}

SQInteger GetRootTable(VmState* vm)
{
    return Return(vm, vm->m_root);
}

SQInteger SetRootTable(VmState* vm)
{
    // The old root is copied before the slot is overwritten, which keeps it alive until it is
    // returned. The base functions were registered in the root of that time and are not carried
    // over here, so a script that swaps the root must bring along what it needs.
    Value old = vm->m_root;
    vm->m_root = Argument(vm, 2);
    return Return(vm, old);
}

SQInteger SetDebugHook(VmState* vm)
{
    vm->m_debugHook = Argument(vm, 2);
    return 0;
}

SQInteger EnableDebugInfo(VmState* vm)
{
    vm->m_debugInfo = !IsFalse(Argument(vm, 2));
    return 0;
}

void SetSlot(const Value& table, std::u16string_view key, const Value& value)
{
    // Slots are keyed by values, so the text key has to become a script string first.
    table.AsTable()->Slots().Insert(String::Make(key), value);
}

// Level 0 is getstackinfos itself, 1 its caller and so on; null past the outermost call.
SQInteger GetStackInfos(VmState* vm)
{
    SQInteger level = Argument(vm, 2).AsInteger();
    SQInteger frames = vm->m_frames.Size();
    // Frames are counted from the innermost: with 3 frames, level 1 reads index 2, level 3 reads
    // index 0 and level 4 gives null. Level 0 has no entry in the frames and is answered from
    // fixed texts below.
    if (level < 0 || level > frames)
        return Return(vm, Value());
    Value info = Value::FromObject(Table::Create(vm));
    if (level == 0)
    {
        SetSlot(info, u"func", String::Make(u"getstackinfos"));
        SetSlot(info, u"src", String::Make(u"NATIVE"));
        SetSlot(info, u"line", Value::Integer(-1));
        return Return(vm, info);
    }
    const CallFrame& frame = vm->m_frames[frames - level];
    const FunctionProto& proto = *frame.closure->Proto();
    // The frame's ip already stands past the instruction being run, hence the step back by one.
    // With ip at code + 8 the running instruction is 7; a frame still at its first instruction
    // would give -1 and is held at 0.
    std::int32_t pc = static_cast<std::int32_t>(frame.ip - frame.code) - 1;
    if (pc < 0)
        pc = 0;
    SetSlot(info, u"func", String::Make(proto.m_name.empty() ? u"unknown" : proto.m_name));
    SetSlot(info, u"src", String::Make(proto.m_sourceName));
    SetSlot(info, u"line", Value::Integer(static_cast<std::size_t>(pc) < proto.m_lines.size() ? proto.m_lines[pc] : 0));
    Value locals = Value::FromObject(Table::Create(vm));
    // A local is listed only while it is in scope, from start up to but not including end: one
    // with start 4 and end 9 shows at pc 4 and 8, not at 9. Its value sits on the VM stack at the
    // frame's base plus its slot.
    for (const FunctionProto::LocalInfo& local : proto.m_localInfos)
        if (local.start <= pc && pc < local.end)
            SetSlot(locals, local.name, vm->m_stack[frame.base + local.slot]);
    SetSlot(info, u"locals", locals);
    return Return(vm, info);
}

SQInteger CollectGarbage(VmState* vm)
{
    return Return(vm, Value::Integer(CollectVmCycles(vm)));
}

SQInteger SetErrorHandler(VmState* vm)
{
    vm->m_errorHandler = Argument(vm, 2);
    return 0;
}

SQInteger CompileString(VmState* vm)
{
    const std::u16string& text = Argument(vm, 2).AsString()->Text();
    std::u16string name = ArgumentCount(vm) >= 3 ? Argument(vm, 3).AsString()->Text() : u"unnamedbuffer";
    Value closure;
    // The text is only compiled: the script gets a closure and decides itself when to call it. A
    // compile failure leaves the call as an error.
    if (!vm->CompileText(text, name, false, closure))
        return SQ_ERROR;
    return Return(vm, closure);
}

// ---- Numbers ----

SQInteger NumberToInteger(VmState* vm)
{
    // Also serves booleans, as the n|b mask admits them: true gives 1 and false 0. An integer is
    // returned as it is.
    const Value& self = Argument(vm, 1);
    if (self._type == OT_FLOAT)
        return Return(vm, Value::Integer(FloatToInteger(self.AsFloat())));
    if (self._type == OT_BOOL)
        return Return(vm, Value::Integer(self._unVal.nBool ? 1 : 0));
    return Return(vm, self);
}

SQInteger NumberToFloat(VmState* vm)
{
    const Value& self = Argument(vm, 1);
    if (self._type == OT_BOOL)
        return Return(vm, Value::Float(self._unVal.nBool ? 1.0f : 0.0f));
    return Return(vm, Value::Float(FloatArgument(vm, 1)));
}

SQInteger AnyToString(VmState* vm)
{
    Value result;
    if (!vm->ToStringValue(Argument(vm, 1), result))
        return SQ_ERROR;
    return Return(vm, result);
}

SQInteger NumberToChar(VmState* vm)
{
    SQInteger code = Argument(vm, 1)._type == OT_FLOAT ? FloatToInteger(Argument(vm, 1).AsFloat())
                                                        : Argument(vm, 1).AsInteger();
    // Only the low 16 bits survive, and the result is one UTF-16 unit: 65 gives "A", and so does
    // 65601. A code above 65535 is not split into a surrogate pair.
    char16_t unit = static_cast<char16_t>(code);
    return Return(vm, String::Make(std::u16string_view(&unit, 1)));
}

// ---- Strings ----

const std::u16string& SelfText(VmState* vm)
{
    // AsString needs a string here. The functions that use this are registered with a mask
    // starting with s, which a new one must have too.
    return Argument(vm, 1).AsString()->Text();
}

SQInteger StringLength(VmState* vm)
{
    return Return(vm, Value::Integer(static_cast<SQInteger>(SelfText(vm).size())));
}

bool ParseNumber(const std::u16string& text, bool asFloat, Value& result)
{
    std::string narrow;
    for (char16_t unit : text)
    {
        // The C parsers below work on narrow text. Refusing any unit above 127 keeps the narrowing
        // cast from turning another character into a digit by dropping its high bits.
        if (unit > 127)
            return false;
        narrow += static_cast<char>(unit);
    }
    // Needed because an empty text would pass the test at the end: the parser stops at once, right
    // on the terminator, and the result would be 0 instead of an error.
    if (narrow.empty())
        return false;
    char* end = nullptr;
    if (asFloat)
    {
        float value = std::strtof(narrow.c_str(), &end);
        result = Value::Float(value);
    }
    else
    {
        // Parsed wide, then cut to the low 32 bits, so a number too large for them wraps instead
        // of failing: 4294967301 gives 5.
        long long value = std::strtoll(narrow.c_str(), &end, 10);
        result = Value::Integer(static_cast<SQInteger>(static_cast<std::uint32_t>(value)));
    }
    // The whole text must be consumed. "12abc" stops at the a and fails, while "  12" is accepted,
    // since the C parsers skip leading spaces. The result is already written on failure, so
    // callers must look at the return value first.
    return end && *end == '\0';
}

SQInteger StringToInteger(VmState* vm)
{
    Value result;
    if (!ParseNumber(SelfText(vm), false, result))
        return ThrowText(vm, u"cannot convert the string");
    return Return(vm, result);
}

SQInteger StringToFloat(VmState* vm)
{
    Value result;
    if (!ParseNumber(SelfText(vm), true, result))
        return ThrowText(vm, u"cannot convert the string");
    return Return(vm, result);
}

// Resolves slice bounds: negative counts from the end; false when out of range.
bool SliceBounds(VmState* vm, std::size_t size, SQInteger& start, SQInteger& end)
{
    SQInteger length = static_cast<SQInteger>(size);
    start = ArgumentCount(vm) >= 2 ? Argument(vm, 2).AsInteger() : 0;
    // An end given as null counts as left out, which the i|o in the slice masks allows, and means
    // the full length.
    end = ArgumentCount(vm) >= 3 && Argument(vm, 3)._type == OT_INTEGER ? Argument(vm, 3).AsInteger() : length;
    // Both bounds are moved into range once, then checked. For "hello", slice(-3, -1) becomes 2
    // and 4 and gives "ll"; slice(-6) becomes -1 and is refused. Equal bounds are valid and give
    // an empty slice.
    if (start < 0)
        start += length;
    if (end < 0)
        end += length;
    return start >= 0 && end >= start && end <= length;
}

SQInteger StringSlice(VmState* vm)
{
    SQInteger start, end;
    const std::u16string& text = SelfText(vm);
    if (!SliceBounds(vm, text.size(), start, end))
        return ThrowText(vm, u"slice out of range");
    return Return(vm, String::Make(std::u16string_view(text).substr(start, end - start)));
}

SQInteger StringFind(VmState* vm)
{
    const std::u16string& text = SelfText(vm);
    SQInteger start = ArgumentCount(vm) >= 3 ? Argument(vm, 3).AsInteger() : 0;
    // A start outside the text is answered with null, the same as text that is not found, and not
    // with an error. Checking first also keeps a negative start from becoming a huge unsigned
    // position.
    if (start < 0 || static_cast<std::size_t>(start) > text.size())
        return Return(vm, Value());
    std::size_t found = text.find(Argument(vm, 2).AsString()->Text(), static_cast<std::size_t>(start));
    if (found == std::u16string::npos)
        return Return(vm, Value());
    return Return(vm, Value::Integer(static_cast<SQInteger>(found)));
}

SQInteger StringCase(VmState* vm, bool upper)
{
    std::u16string text = SelfText(vm);
    for (char16_t& unit : text)
    {
        // Upper and lower case ASCII letters lie 32 apart: a is 97 and A is 65. Letters outside a
        // to z and A to Z stay as they are, so accented ones are not converted.
        if (upper && unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - 32);
        else if (!upper && unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + 32);
    }
    return Return(vm, String::Make(text));
}

SQInteger StringToLower(VmState* vm)
{
    return StringCase(vm, false);
}

SQInteger StringToUpper(VmState* vm)
{
    return StringCase(vm, true);
}

// ---- Tables ----

Table* SelfTable(VmState* vm)
{
    return Argument(vm, 1).AsTable();
}

SQInteger TableLength(VmState* vm)
{
    return Return(vm, Value::Integer(static_cast<SQInteger>(SelfTable(vm)->Slots().Size())));
}

SQInteger TableRawGet(VmState* vm)
{
    const Value* found = SelfTable(vm)->Slots().Find(Argument(vm, 2));
    // A missing key is an error here, unlike in rawdelete, which answers null. The comma runs
    // FailIndex for its effect and then returns SQ_ERROR.
    if (!found)
        return vm->FailIndex(Argument(vm, 2)), SQ_ERROR;
    // Resolved on a copy, because ResolveWeak changes the value it is given: the table must keep
    // its weak reference while the script receives what it refers to.
    Value result = *found;
    ResolveWeak(result);
    return Return(vm, result);
}

SQInteger TableRawSet(VmState* vm)
{
    if (Argument(vm, 2)._type == OT_NULL)
        return ThrowText(vm, u"null cannot be used as index");
    SelfTable(vm)->Slots().Insert(Argument(vm, 2), Argument(vm, 3));
    return Return(vm, Argument(vm, 1));
}

SQInteger TableRawIn(VmState* vm)
{
    return Return(vm, Value::Bool(SelfTable(vm)->Slots().Find(Argument(vm, 2)) != nullptr));
}

SQInteger TableRawDelete(VmState* vm)
{
    // The value is copied out before Remove, since found points into the slots and does not
    // outlive the entry. With no such key the result stays null.
    Value old;
    if (const Value* found = SelfTable(vm)->Slots().Find(Argument(vm, 2)))
        old = *found;
    SelfTable(vm)->Slots().Remove(Argument(vm, 2));
    return Return(vm, old);
}

SQInteger TableClear(VmState* vm)
{
    SelfTable(vm)->Slots().Clear();
    return Return(vm, Argument(vm, 1));
}

SQInteger TableSetDelegate(VmState* vm)
{
    const Value& delegate = Argument(vm, 2);
    // Walks up from the new delegate, looking for this table. If a already delegates to b, then
    // b.setdelegate(a) visits a, then b, and is refused; so is a table set as its own delegate.
    // Refusing each loop as it would be closed is also what lets this walk end. A null delegate
    // skips the loop and takes the current one off.
    for (const Value* chain = &delegate; chain->_type == OT_TABLE; chain = &chain->AsTable()->GetDelegate())
        if (chain->AsTable() == SelfTable(vm))
            return ThrowText(vm, u"the delegate chain would be circular");
    SelfTable(vm)->SetDelegate(delegate);
    return Return(vm, Argument(vm, 1));
}

SQInteger TableGetDelegate(VmState* vm)
{
    return Return(vm, SelfTable(vm)->GetDelegate());
}

// ---- Arrays ----

std::vector<Value>& SelfItems(VmState* vm)
{
    // As with SelfText, the mask has to guarantee the type: the array functions using this are
    // registered with one starting with a. The reference is to the array's own storage, so changes
    // reach the script's array directly.
    return Argument(vm, 1).AsArray()->Items();
}

SQInteger ArrayLength(VmState* vm)
{
    return Return(vm, Value::Integer(static_cast<SQInteger>(SelfItems(vm).size())));
}

// Returns the array itself, as the other changing functions without a result of their own do, so
// that scripts can chain calls. Registered as both append and push.
SQInteger ArrayAppend(VmState* vm)
{
    SelfItems(vm).push_back(Argument(vm, 2));
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayExtend(VmState* vm)
{
    // Copied because an array may be extended with itself: inserting a vector's own range into it
    // is not allowed, as growing would invalidate the iterators being read.
    std::vector<Value> added = Argument(vm, 2).AsArray()->Items();
    std::vector<Value>& items = SelfItems(vm);
    items.insert(items.end(), added.begin(), added.end());
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayClear(VmState* vm)
{
    // The values move out first and are released when old goes out of scope, after the array is
    // already empty. If releasing one leads back to this array, it is found empty and not half
    // cleared. The clear that follows makes sure of that, as a moved-from vector has no promised
    // content.
    std::vector<Value> old = std::move(SelfItems(vm));
    SelfItems(vm).clear();
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayPop(VmState* vm)
{
    std::vector<Value>& items = SelfItems(vm);
    if (items.empty())
        return ThrowText(vm, u"pop on an empty array");
    Value last = std::move(items.back());
    items.pop_back();
    return Return(vm, last);
}

SQInteger ArrayTop(VmState* vm)
{
    std::vector<Value>& items = SelfItems(vm);
    if (items.empty())
        return ThrowText(vm, u"top on an empty array");
    return Return(vm, items.back());
}

SQInteger ArrayInsert(VmState* vm)
{
    std::vector<Value>& items = SelfItems(vm);
    SQInteger index = Argument(vm, 2).AsInteger();
    // An index equal to the size is allowed and adds at the end, so 0 works on an empty array.
    // ArrayRemove refuses it, as there is no item there to take out.
    if (index < 0 || static_cast<std::size_t>(index) > items.size())
        return ThrowText(vm, u"index out of range");
    items.insert(items.begin() + index, Argument(vm, 3));
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayRemove(VmState* vm)
{
    std::vector<Value>& items = SelfItems(vm);
    SQInteger index = Argument(vm, 2).AsInteger();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return ThrowText(vm, u"index out of range");
    // Taken out before erase, which shifts the later items down over this place.
    Value removed = std::move(items[index]);
    items.erase(items.begin() + index);
    return Return(vm, removed);
}

SQInteger ArrayResize(VmState* vm)
{
    SQInteger size = Argument(vm, 2).AsInteger();
    if (size < 0 || size > (1 << 24))
        return ThrowText(vm, u"the array size is out of range");
    // The filler, null when none is given, goes only into items added at the end: [1, 2] resized
    // to 4 with 0 becomes [1, 2, 0, 0]. Shrinking drops items from the end and makes no use of it.
    Value fill = ArgumentCount(vm) >= 3 ? Argument(vm, 3) : Value();
    SelfItems(vm).resize(static_cast<std::size_t>(size), fill);
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayReverse(VmState* vm)
{
    std::vector<Value>& items = SelfItems(vm);
    // j stands one past the item to swap, so an empty array starts at 0 and never goes below it.
    // With 4 items the pairs are 0 and 3, then 1 and 2; at i = 2, j = 2 the loop ends. A middle
    // item stays in place.
    for (std::size_t i = 0, j = items.size(); i + 1 < j; ++i, --j)
        std::swap(items[i], items[j - 1]);
    return Return(vm, Argument(vm, 1));
}

SQInteger ArraySlice(VmState* vm)
{
    SQInteger start, end;
    std::vector<Value>& items = SelfItems(vm);
    if (!SliceBounds(vm, items.size(), start, end))
        return ThrowText(vm, u"slice out of range");
    Value result = Value::FromObject(Array::Create(vm));
    result.AsArray()->Items().assign(items.begin() + start, items.begin() + end);
    return Return(vm, result);
}

// A merge sort: an inconsistent comparison function can only give an odd order, never a fault.
bool SortRange(VmState* vm, std::vector<Value>& items, std::vector<Value>& scratch, std::size_t from, std::size_t to,
               const Value* compare)
{
    // Sorts items from from up to but not including to. Scratch must be as long as items, as each
    // merge writes to the same positions there before moving the result back. False means that an
    // error stopped the sort, with items partly ordered.
    if (to - from < 2)
        return true;
    std::size_t middle = from + (to - from) / 2;
    if (!SortRange(vm, items, scratch, from, middle, compare) || !SortRange(vm, items, scratch, middle, to, compare))
        return false;
    std::size_t left = from, right = middle, out = from;
    while (left < middle && right < to)
    {
        int order;
        if (compare)
        {
            // The item from the right half is passed first, so a negative answer means that it
            // belongs before the left one. The copies keep both values alive during the call,
            // whose this is the root table.
            Value args[2] = {items[right], items[left]};
            Value result;
            if (!vm->CallValue(*compare, vm->m_root, args, 2, result))
                return false;
            // Only an integer will do: a function returning a boolean, as in a < b, stops the sort
            // with this error.
            if (result._type != OT_INTEGER)
                return vm->Fail(u"the sort function must return an integer");
            order = result.AsInteger();
        }
        else if (!vm->Compare(items[right], items[left], order))
        {
            return false;
        }
        // The right item goes first only when strictly smaller; on a tie the left one does, which
        // keeps equal items in their old order. Merging [2] and [1] asks for the order of 1
        // against 2, gets a negative number and writes 1, then 2.
        scratch[out++] = order < 0 ? items[right++] : items[left++];
    }
    while (left < middle)
        scratch[out++] = items[left++];
    while (right < to)
        scratch[out++] = items[right++];
    for (std::size_t i = from; i < to; ++i)
        items[i] = std::move(scratch[i]);
    return true;
}

// Integers alone, the usual case without a comparison function, sort as plain numbers: equal
// integers cannot be told apart, so the order is the merge sort's.
bool SortIntegers(std::vector<Value>& items)
{
    std::vector<SQInteger> numbers;
    numbers.reserve(items.size());
    for (const Value& item : items)
    {
        // Gives up before anything is written, so the caller can go on to the merge sort with
        // items untouched. One float among the integers is enough for that.
        if (item._type != OT_INTEGER)
            return false;
        numbers.push_back(item.AsInteger());
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].StoreInteger(numbers[i]);
    return true;
}

SQInteger ArraySort(VmState* vm)
{
    // Sorted on a copy, so that a comparison function changing the array cannot break the sort.
    std::vector<Value> items = SelfItems(vm);
    const Value* compare = ArgumentCount(vm) >= 2 ? &Argument(vm, 2) : nullptr;
    if (!compare && SortIntegers(items))
    {
        SelfItems(vm) = std::move(items);
        return Return(vm, Argument(vm, 1));
    }
    std::vector<Value> scratch(items.size());
    // The merge sort passes this on by pointer through calls into script code. A local copy keeps
    // the function alive and its address fixed, whatever happens to the argument's slot meanwhile.
    Value compareCopy = compare ? *compare : Value();
    if (!SortRange(vm, items, scratch, 0, items.size(), compare ? &compareCopy : nullptr))
        return SQ_ERROR;
    // The sorted copy replaces the whole content, so changes a comparison function made to the
    // array are lost. When the sort fails this line is not reached, and the array does not receive
    // the partly ordered copy.
    SelfItems(vm) = std::move(items);
    return Return(vm, Argument(vm, 1));
}

SQInteger ArrayToString(VmState* vm)
{
    return AnyToString(vm);
}

// ---- Functions ----

// Calls the closure with this and the arguments; a protected call raises no error handler.
SQInteger CallClosureWith(VmState* vm, const Value& self, std::vector<Value> args, bool isProtected)
{
    // The former setting is put back after the call whether it worked or not, and not simply set
    // to true: a protected call made inside another one must leave errors quiet for the outer one.
    // A failure still comes back as SQ_ERROR.
    bool raise = vm->m_raiseError;
    if (isProtected)
        vm->m_raiseError = false;
    Value closure = Argument(vm, 1);
    Value result;
    bool ok = vm->CallValue(closure, self, args.data(), static_cast<std::int32_t>(args.size()), result);
    vm->m_raiseError = raise;
    if (!ok)
        return SQ_ERROR;
    return Return(vm, result);
}

SQInteger CallWithArguments(VmState* vm, bool isProtected)
{
    SQInteger count = ArgumentCount(vm);
    std::vector<Value> args;
    // Argument 1 is the closure and 2 the this it is called with, so its own arguments begin at 3:
    // f.call(obj, 5) passes only 5.
    for (SQInteger i = 3; i <= count; ++i)
        args.push_back(Argument(vm, i));
    return CallClosureWith(vm, Argument(vm, 2), std::move(args), isProtected);
}

// The array holds this, then the arguments.
SQInteger CallWithArray(VmState* vm, bool isProtected)
{
    const std::vector<Value>& items = Argument(vm, 2).AsArray()->Items();
    if (items.empty())
        return ThrowText(vm, u"the array must hold at least this");
    // This and the arguments are copied out, so the called function may change or clear the array
    // without affecting its own call. [obj, 1, 2] calls with obj as this and the arguments 1 and
    // 2; [obj] alone passes none.
    Value self = items.front();
    return CallClosureWith(vm, self, std::vector<Value>(items.begin() + 1, items.end()), isProtected);
}

SQInteger ClosureCall(VmState* vm)
{
    return CallWithArguments(vm, false);
}

SQInteger ClosurePCall(VmState* vm)
{
    return CallWithArguments(vm, true);
}

SQInteger ClosureACall(VmState* vm)
{
    return CallWithArray(vm, false);
}

SQInteger ClosurePACall(VmState* vm)
{
    return CallWithArray(vm, true);
}

SQInteger ClosureBindEnv(VmState* vm)
{
    const Value& self = Argument(vm, 1);
    // Binding works on a copy: the closure the script already holds keeps its own this, and the
    // result must be used for the binding to have an effect.
    Value copy = self._type == OT_CLOSURE ? Value::FromObject(self.AsClosure()->Copy())
                                          : Value::FromObject(self.AsNativeClosure()->Copy());
    if (copy._type == OT_CLOSURE)
    {
        // A script closure needs both the object and the kBoundEnv flag; a native closure has just
        // the object set.
        copy.AsClosure()->m_env = Argument(vm, 2);
        copy.AsClosure()->m_special |= Closure::kBoundEnv;
    }
    else
        copy.AsNativeClosure()->m_env = Argument(vm, 2);
    return Return(vm, copy);
}

// ---- Weak references ----

SQInteger AnyWeakRef(VmState* vm)
{
    return Return(vm, WeakRef::Of(Argument(vm, 1)));
}

SQInteger WeakRefTarget(VmState* vm)
{
    return Return(vm, WeakTarget(Argument(vm, 1)));
}

// ---- Generators and threads ----

SQInteger GeneratorStatus(VmState* vm)
{
    switch (static_cast<Generator*>(Argument(vm, 1).AsObject())->m_state)
    {
    case Generator::State::Suspended: return Return(vm, String::Make(u"suspended"));
    case Generator::State::Running: return Return(vm, String::Make(u"running"));
    case Generator::State::Dead: break;
    }
    return Return(vm, String::Make(u"dead"));
}

SQInteger NewThread(VmState* vm)
{
    return Return(vm, Value::FromObject(Thread::Create(vm, Argument(vm, 2))));
}

SQInteger Suspend(VmState* vm)
{
    // The value handed out, null when none is given, travels with the request, as no result is
    // returned here. SQ_ERROR is also what a failing function returns, so the request has to be
    // made before it.
    vm->RequestSuspend(ArgumentCount(vm) >= 2 ? Argument(vm, 2) : Value());
    return SQ_ERROR;
}

Thread* SelfThread(VmState* vm)
{
    return static_cast<Thread*>(Argument(vm, 1).AsObject());
}

SQInteger ThreadCall(VmState* vm)
{
    std::vector<Value> args;
    // Argument 1 is the thread itself, so the arguments for its function begin at 2.
    for (SQInteger i = 2; i <= ArgumentCount(vm); ++i)
        args.push_back(Argument(vm, i));
    Value result;
    if (!vm->CallThread(SelfThread(vm), args.data(), static_cast<std::int32_t>(args.size()), result))
        return SQ_ERROR;
    return Return(vm, result);
}

SQInteger ThreadWakeUp(VmState* vm)
{
    Value result;
    if (!vm->WakeUpThread(SelfThread(vm), ArgumentCount(vm) >= 2 ? Argument(vm, 2) : Value(), result))
        return SQ_ERROR;
    return Return(vm, result);
}

SQInteger ThreadStatus(VmState* vm)
{
    switch (SelfThread(vm)->m_state)
    {
    case Thread::State::Running: return Return(vm, String::Make(u"running"));
    case Thread::State::Suspended: return Return(vm, String::Make(u"suspended"));
    case Thread::State::Idle: break;
    }
    return Return(vm, String::Make(u"idle"));
}

// ---- Classes and instances ----

SQInteger InstanceGetClass(VmState* vm)
{
    return Return(vm, Value::FromObject(reinterpret_cast<Object*>(Argument(vm, 1).AsInstance()->GetClass())));
}

SQInteger ClassGetAttributes(VmState* vm)
{
    Value result;
    if (!vm->GetAttributes(Argument(vm, 1), Argument(vm, 2), result))
        return SQ_ERROR;
    return Return(vm, result);
}

SQInteger ClassSetAttributes(VmState* vm)
{
    Value old;
    // The old attributes are read first, for the result, and a member that cannot be read ends the
    // call before anything is written.
    if (!vm->GetAttributes(Argument(vm, 1), Argument(vm, 2), old) ||
        !vm->SetAttributes(Argument(vm, 1), Argument(vm, 2), Argument(vm, 3)))
        return SQ_ERROR;
    return Return(vm, old);
}

// A member of the class itself, no delegate asked.
SQInteger MemberRawIn(VmState* vm)
{
    const Value& self = Argument(vm, 1);
    // Shared by the class and instance delegates: an instance is asked through its class, so rawin
    // on it tells of declared members and not of values. The member found is not used, only
    // whether there was one.
    Class* type = self._type == OT_INSTANCE ? self.AsInstance()->GetClass() : self.AsClass();
    Class::Member member;
    return Return(vm, Value::Bool(type->FindMember(Argument(vm, 2), member)));
}

SQInteger ClassInstance(VmState* vm)
{
    return Return(vm, Value::FromObject(Instance::Create(vm, Argument(vm, 1).AsClass())));
}

Value NewDelegate(VmState* vm, const NativeFunction* functions, std::size_t count)
{
    // The Value holds the new table while the functions are added, and the caller stores it in the
    // VM.
    Value table = Value::FromObject(Table::Create(vm));
    RegisterFunctions(vm, table, functions, count);
    return table;
}

} // namespace

void RegisterBaseLibrary(VmState* vm)
{
    // The count includes this, and a negative one is a minimum: array has -2, so the size is
    // required and MakeArray must test for the filler itself. Handlers with an optional argument
    // depend on that pair staying in step. print and error share one handler, so both write
    // through the print function and error raises nothing.
    static const NativeFunction base[] = {
        {u"print", Print, 2, nullptr},
        {u"error", Print, 2, nullptr},
        {u"assert", Assert, 2, nullptr},
        {u"array", MakeArray, -2, u".i."},
        {u"type", TypeOfValue, 2, nullptr},
        {u"getroottable", GetRootTable, 1, nullptr},
        {u"setroottable", SetRootTable, 2, u". t"},
        {u"compilestring", CompileString, -2, u".ss"},
        {u"seterrorhandler", SetErrorHandler, 2, u". c|o"},
        {u"newthread", NewThread, 2, u". c"},
        {u"collectgarbage", CollectGarbage, 1, nullptr},
        {u"getstackinfos", GetStackInfos, 2, u".i"},
        {u"setdebughook", SetDebugHook, 2, u". c|o"},
        {u"enabledebuginfo", EnableDebugInfo, 2, nullptr},
        {u"suspend", Suspend, -1, nullptr},
    };
    // The root must already hold a table at this point.
    RegisterFunctions(vm, vm->m_root, base, std::size(base));

    static const NativeFunction number[] = {
        {u"tointeger", NumberToInteger, 1, u"n|b"},
        {u"tofloat", NumberToFloat, 1, u"n|b"},
        {u"tostring", AnyToString, 1, nullptr},
        {u"tochar", NumberToChar, 1, u"n|b"},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_numberDelegate = NewDelegate(vm, number, std::size(number));

    // The name tointeger stands in the number list too, but with another handler: this one parses
    // text and can fail.
    static const NativeFunction string[] = {
        {u"len", StringLength, 1, u"s"},
        {u"tointeger", StringToInteger, 1, u"s"},
        {u"tofloat", StringToFloat, 1, u"s"},
        {u"tostring", AnyToString, 1, u"s"},
        {u"weakref", AnyWeakRef, 1, nullptr},
        {u"slice", StringSlice, -1, u"s i i|o"},
        {u"find", StringFind, -2, u"s s i"},
        {u"tolower", StringToLower, 1, u"s"},
        {u"toupper", StringToUpper, 1, u"s"},
    };
    vm->m_stringDelegate = NewDelegate(vm, string, std::size(string));

    // The t|o of setdelegate lets null through, which is how a script removes a delegate.
    static const NativeFunction table[] = {
        {u"len", TableLength, 1, u"t"},
        {u"rawget", TableRawGet, 2, u"t"},
        {u"rawset", TableRawSet, 3, u"t"},
        {u"rawin", TableRawIn, 2, u"t"},
        {u"rawdelete", TableRawDelete, 2, u"t"},
        {u"setdelegate", TableSetDelegate, 2, u"t t|o"},
        {u"getdelegate", TableGetDelegate, 1, u"t"},
        {u"clear", TableClear, 1, u"t"},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_tableDelegate = NewDelegate(vm, table, std::size(table));

    // The comparison function of sort may be left out, but when given it must be a function: the c
    // in the mask does not admit null.
    static const NativeFunction array[] = {
        {u"len", ArrayLength, 1, u"a"},
        {u"append", ArrayAppend, 2, u"a"},
        {u"push", ArrayAppend, 2, u"a"},
        {u"extend", ArrayExtend, 2, u"aa"},
        {u"clear", ArrayClear, 1, u"a"},
        {u"pop", ArrayPop, 1, u"a"},
        {u"top", ArrayTop, 1, u"a"},
        {u"insert", ArrayInsert, 3, u"a i"},
        {u"remove", ArrayRemove, 2, u"a i"},
        {u"resize", ArrayResize, -2, u"a i"},
        {u"sort", ArraySort, -1, u"a c"},
        {u"reverse", ArrayReverse, 1, u"a"},
        {u"slice", ArraySlice, -1, u"a i i|o"},
        {u"tostring", ArrayToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_arrayDelegate = NewDelegate(vm, array, std::size(array));

    static const NativeFunction closure[] = {
        {u"call", ClosureCall, -2, u"c"},
        {u"pcall", ClosurePCall, -2, u"c"},
        {u"acall", ClosureACall, 2, u"ca"},
        {u"pacall", ClosurePACall, 2, u"ca"},
        {u"bindenv", ClosureBindEnv, 2, u"c t|a|x|y|c"},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_closureDelegate = NewDelegate(vm, closure, std::size(closure));

    // rawin uses the same handler as in the instance list below; only the masks differ, y for a
    // class here and x for an instance there. MemberRawIn accepts just these two.
    static const NativeFunction type[] = {
        {u"instance", ClassInstance, 1, u"y"},
        {u"getattributes", ClassGetAttributes, 2, u"y"},
        {u"rawin", MemberRawIn, 2, u"y"},
        {u"setattributes", ClassSetAttributes, 3, u"y"},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_classDelegate = NewDelegate(vm, type, std::size(type));

    static const NativeFunction instance[] = {
        {u"getclass", InstanceGetClass, 1, u"x"},
        {u"rawin", MemberRawIn, 2, u"x"},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_instanceDelegate = NewDelegate(vm, instance, std::size(instance));

    static const NativeFunction weakRef[] = {
        {u"ref", WeakRefTarget, 1, nullptr},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_weakRefDelegate = NewDelegate(vm, weakRef, std::size(weakRef));

    // Only the state can be asked through this table; it has no function that resumes a generator.
    static const NativeFunction generator[] = {
        {u"getstatus", GeneratorStatus, 1, nullptr},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_generatorDelegate = NewDelegate(vm, generator, std::size(generator));

    // call passes on all its arguments, while wakeup uses at most one, the value given to the
    // suspended thread, and null without it.
    static const NativeFunction thread[] = {
        {u"call", ThreadCall, -1, nullptr},
        {u"wakeup", ThreadWakeUp, -1, nullptr},
        {u"getstatus", ThreadStatus, 1, nullptr},
        {u"tostring", AnyToString, 1, nullptr},
        {u"weakref", AnyWeakRef, 1, nullptr},
    };
    vm->m_threadDelegate = NewDelegate(vm, thread, std::size(thread));
}

} // namespace Corvanth::Script
