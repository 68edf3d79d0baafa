#pragma once
// One script virtual machine: its value stack, call frames, root table, reference table and
// object list, and the operations the interpreter and the sq_ functions share. Single-threaded:
// the thread that opened it uses it.

#include "script/vm/Closure.h"
#include "script/vm/Collectable.h"
#include "script/vm/FunctionProto.h"
#include "script/vm/Instance.h"
#include "script/vm/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvanth
{
class GCObject;
}

namespace Corvanth::Script
{

class Collectable;
class Table;

using SQCOMPILERERROR = void (*)(VmState* vm, const SQChar* description, const SQChar* source, SQInteger line,
                                 SQInteger column);
using SQPRINTFUNCTION = void (*)(VmState* vm, const SQChar* text, SQInteger length);

struct CallFrame
{
    Closure* closure;
    const Instruction* ip;
    const Instruction* code;
    const Value* constants;
    // Stack index of the frame's this slot; the callee sits just below it.
    std::int32_t base;
    // A constructor call returns its this instead of its result.
    bool construct;
};

// The VM's call frames, in one block made at the start for the deepest nesting allowed, so
// that a call's push is a store and a step of the top.
class FrameStack
{
public:
    explicit FrameStack(std::int32_t capacity)
        : m_first(new CallFrame[static_cast<std::size_t>(capacity)]), m_top(m_first.get()), m_end(m_top + capacity)
    {
    }

    std::int32_t Size() const { return static_cast<std::int32_t>(m_top - m_first.get()); }
    bool Full() const { return m_top == m_end; }
    CallFrame& Back() { return m_top[-1]; }
    CallFrame& operator[](std::int32_t index) { return m_first[index]; }
    const CallFrame* Begin() const { return m_first.get(); }
    const CallFrame* End() const { return m_top; }
    // The caller checks that the block is not full.
    void Push(const CallFrame& frame) { *m_top++ = frame; }
    void Pop() { --m_top; }
    // Drops the frames from size up.
    void CutTo(std::int32_t size) { m_top = m_first.get() + size; }

private:
    std::unique_ptr<CallFrame[]> m_first;
    CallFrame* m_top;
    CallFrame* m_end;
};

struct TryHandler
{
    std::int32_t frame;
    std::int32_t top;
    const Instruction* target;
};

// Script frames taken off the VM while their generator or thread is suspended: the stack from
// the first frame's callee slot, the frames with bases relative to it, and their try handlers
// with frames relative to the first.
struct SuspendedFrames
{
    std::vector<Value> stack;
    std::vector<CallFrame> frames;
    std::vector<TryHandler> handlers;

    void Mark(CollectionMarker& marker) const
    {
        for (const Value& value : stack)
            marker.Mark(value);
    }
    void Clear()
    {
        std::vector<Value> values = std::move(stack);
        stack.clear();
        frames.clear();
        handlers.clear();
    }
};

class Thread;

class VmState
{
public:
    static constexpr std::int32_t kMaxFrames = 10000;
    static constexpr std::int32_t kMaxNativeNesting = 200;
    // Room kept free above the deepest frame for the native functions it calls.
    static constexpr std::int32_t kNativeStackRoom = 64;

    explicit VmState(SQInteger initialStackSize);
    ~VmState();
    VmState(const VmState&) = delete;
    VmState& operator=(const VmState&) = delete;

    // Stack access for the sq_ functions: 1-based from the current frame's bottom, negative
    // from the top; null when out of range.
    Value* StackAt(SQInteger index);
    SQInteger Top() const { return m_top - m_stackBase; }
    bool Push(const SQObject& value);
    void Pop(std::int32_t count);
    void SetTop(std::int32_t absoluteTop)
    {
        while (m_top > absoluteTop)
            m_stack[--m_top].SetNull();
        m_top = absoluteTop;
    }

    // Object operations with the language's rules; false after setting the last error.
    bool Get(const Value& object, const Value& key, Value& result);
    bool Set(const Value& object, const Value& key, const Value& value);
    bool NewSlot(const Value& object, const Value& key, const Value& value, bool isStatic);
    bool Delete(const Value& object, const Value& key, Value& old);
    bool RawGet(const Value& object, const Value& key, Value& result);
    // The lookup of an identifier: this (without metamethods), then the root table.
    bool GetVariable(const Value& self, const Value& name, Value& result);
    bool SetVariable(const Value& self, const Value& name, const Value& value);
    bool Arithmetic(Op op, const Value& left, const Value& right, Value& result);
    bool Compare(const Value& left, const Value& right, int& order);
    bool ToText(const Value& value, std::u16string& text);
    bool ToStringValue(const Value& value, Value& result);
    bool Clone(const Value& value, Value& result);
    bool InstanceOf(const Value& object, const Value& type, bool& result);
    bool Contains(const Value& object, const Value& key, bool& result);
    // The attributes of a class (member null) or of one of its members.
    bool GetAttributes(const Value& type, const Value& member, Value& result);
    bool SetAttributes(const Value& type, const Value& member, const Value& attributes);
    static bool Equal(const SQObject& left, const SQObject& right);

    // Calls the value at stack index callee with the argc values above it (this first). On
    // success the result replaces the callee and everything above it; on failure the stack is
    // cut back to callee + 1.
    bool CallSlot(std::int32_t callee, std::int32_t argc);
    // Pushes callee, this and args and calls; the result goes to result.
    bool CallValue(const Value& callee, const Value& self, const Value* args, std::int32_t argc, Value& result);
    // A metamethod of an instance (its class) or a table (its delegates); null when none.
    bool FindMetamethod(const Value& object, const Value& name, Value& method);

    bool Fail(std::u16string_view message);
    bool FailValue(const Value& error);
    bool FailIndex(const Value& key);

    // Runs the frames above entry until the frame at entry returns.
    bool Execute(std::int32_t entry);

    // Generators and threads. Resume runs a generator to its next yield (the result is the
    // yielded value) or to its end (the returned value).
    bool Resume(const Value& generator, Value& result);
    bool CallThread(Thread* thread, const Value* args, std::int32_t argc, Value& result);
    bool WakeUpThread(Thread* thread, const Value& value, Value& result);
    // Asks the running thread to suspend once the native returns SQ_ERROR; false after setting
    // the error when the call does not come straight from the thread's script frames.
    bool RequestSuspend(const Value& value);
    // Moves the frames from first up, their stack and try handlers, off the VM.
    void SaveFrames(std::int32_t first, SuspendedFrames& into);
    // Puts saved frames back on top; false when they do not fit.
    bool RestoreFrames(SuspendedFrames& from);

    // Compiles text into a closure; reports failures through the compiler error handler.
    bool CompileText(std::u16string_view text, std::u16string_view sourceName, bool raiseError, Value& closure);

    Value* m_stack = nullptr;
    std::int32_t m_top = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_stackBase = 0;
    FrameStack m_frames{kMaxFrames};
    std::vector<TryHandler> m_handlers;
    std::int32_t m_nativeNesting = 0;

    Value m_root;
    Value m_lastError;
    Value m_stringDelegate;
    Value m_arrayDelegate;
    Value m_tableDelegate;
    Value m_numberDelegate;
    Value m_closureDelegate;
    Value m_classDelegate;
    Value m_instanceDelegate;
    Value m_weakRefDelegate;
    Value m_generatorDelegate;
    Value m_threadDelegate;

    // Names the interpreter looks up often.
    Value m_nameConstructor;
    Value m_nameGet;
    Value m_nameSet;
    Value m_nameAdd;
    Value m_nameSub;
    Value m_nameMul;
    Value m_nameDiv;
    Value m_nameMod;
    Value m_nameCmp;
    Value m_nameCall;
    Value m_nameToString;

    // Called with the error when a runtime error finds no try to catch it, while errors are
    // raised (sq_call's raiseError; pcall and pacall switch it off).
    Value m_errorHandler;
    bool m_raiseError = false;
    // The handler saw the error now unwinding: the outer native levels do not report it again.
    bool m_errorNotified = false;
    // Calls the error handler for the last error, when it applies.
    void NotifyError();

    // With debug info on, compiled code calls the debug hook (event, source, line, function
    // name) at calls, new lines and returns; the hook's own code does not.
    bool m_debugInfo = false;
    Value m_debugHook;
    bool m_inDebugHook = false;
    bool CallDebugHook(char16_t event, std::int32_t line, const FunctionProto& proto);

    // A yield leaves its value here for Resume.
    bool m_yielding = false;
    Value m_yielded;
    // The thread whose frames run now, and a suspension its suspend call asked for.
    Thread* m_currentThread = nullptr;
    bool m_suspendPending = false;
    Value m_suspendValue;

    SQUserPointer m_foreignPointer = nullptr;
    SQCOMPILERERROR m_compilerErrorHandler = nullptr;
    SQPRINTFUNCTION m_printFunction = nullptr;
    std::uint32_t m_randomState = 1;
    // Backward jumps and script calls left before execution fails, when limited.
    bool m_stepLimited = false;
    std::int64_t m_stepBudget = 0;

    // Objects whose last reference went, freed one after the other.
    std::vector<Collectable*> m_pendingFrees;
    bool m_freeing = false;
    // Every live collectable object, for the cycle collection.
    Collectable* m_objects = nullptr;
    std::size_t m_objectCount = 0;
    // Engine objects the VM keeps alive through the engine's collection.
    std::map<std::u16string, GCObject*> m_namedObjects;
    // References taken with sq_addref, by object.
    std::unordered_map<Object*, std::uint32_t> m_references;
    // The mark of the running collection; marks last until its finish.
    CollectionMarker m_marker;
    // Counts BeginVmCollection calls, so that a state from another collection is recognised.
    std::uint64_t m_collectionSerial = 0;
    bool m_closing = false;

private:
    // The object's own slot: table slot, member, element or character; no delegates.
    bool FindOwn(const Value& object, const Value& key, Value& result);
    bool GetDefault(const Value& object, const Value& key, Value& result);
    bool CallNative(std::int32_t callee, std::int32_t argc);
    bool CheckParameters(NativeClosure* closure, std::int32_t callee, std::int32_t argc);
    [[gnu::always_inline]] bool EnterClosure(Closure* closure, std::int32_t callee, std::int32_t argc, bool construct)
    {
        FunctionProto* proto = closure->Proto();
        if (argc != proto->m_parameterCount || closure->m_special) [[unlikely]]
            return EnterSpecial(closure, callee, argc, construct);
        return PushFrame(closure, callee, construct);
    }
    [[gnu::always_inline]] bool PushFrame(Closure* closure, std::int32_t callee, bool construct)
    {
        FunctionProto* proto = closure->Proto();
        if (m_frames.Full() || callee + 1 + proto->m_maxStack + kNativeStackRoom > m_capacity)
            return Fail(u"stack overflow");
        m_frames.Push({closure, proto->m_code.data(), proto->m_code.data(), proto->m_constants.data(), callee + 1, construct});
        return true;
    }
    // Entry into a function with variable arguments, a generator function (no frame is pushed
    // then: the generator is the call's result) or a closure with a bound environment.
    bool EnterSpecial(Closure* closure, std::int32_t callee, std::int32_t argc, bool construct);
};

// The text form of a number as the language prints it.
std::u16string IntegerText(SQInteger value);
std::u16string FloatText(SQFloat value);

} // namespace Corvanth::Script
