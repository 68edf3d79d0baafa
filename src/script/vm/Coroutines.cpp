// The VM's side of generators and threads: frames are moved off the stack when they suspend
// and back on top when they go on.

#include "script/vm/Generator.h"
#include "script/vm/Thread.h"
#include "script/vm/VmState.h"

namespace Corvanth::Script
{

namespace
{

// Counts one native level for a nested run of the interpreter, as a native call does.
struct NativeLevel
{
    // The destructor gives the level back on every way out of the block, so the count is right
    // again before the callers below go on.
    explicit NativeLevel(std::int32_t& count) : m_count(count) { ++m_count; }
    ~NativeLevel() { --m_count; }
    std::int32_t& m_count;
};

} // namespace

// Takes the frame first and all above it off the VM, with their slots and try handlers. Positions
// are stored relative to the cut, so the frames can return at another height: a first frame with
// base 11 is cut at its callee slot 10 and saved with base 1.
void VmState::SaveFrames(std::int32_t first, SuspendedFrames& into)
{
    std::int32_t start = m_frames[first].base - 1;
    into.stack.clear();
    for (std::int32_t i = start; i < m_top; ++i)
        into.stack.push_back(std::move(m_stack[i]));
    SetTop(start);
    into.frames.assign(m_frames.Begin() + first, m_frames.End());
    for (CallFrame& frame : into.frames)
        frame.base -= start;
    m_frames.CutTo(first);
    into.handlers.clear();
    // Handlers lie in frame order, so those of the moved frames are the tail of the list.
    std::size_t kept = m_handlers.size();
    while (kept > 0 && m_handlers[kept - 1].frame >= first)
        --kept;
    for (std::size_t i = kept; i < m_handlers.size(); ++i)
    {
        // Only the frame index shifts. The handler's top counts from its frame's base and its
        // target points into the code, so both hold at any height.
        TryHandler handler = m_handlers[i];
        handler.frame -= first;
        into.handlers.push_back(handler);
    }
    m_handlers.resize(kept);
}

// The reverse of SaveFrames, on top of whatever runs now. The room checks come before the first
// move, so a failure leaves the saved frames whole and the VM's stacks as they were.
bool VmState::RestoreFrames(SuspendedFrames& from)
{
    std::int32_t start = m_top;
    std::int32_t size = static_cast<std::int32_t>(from.stack.size());
    if (static_cast<std::size_t>(m_frames.Size()) + from.frames.size() > static_cast<std::size_t>(kMaxFrames))
        return Fail(u"stack overflow");
    // Each frame needs room for its full m_maxStack, not just for the slots in use when it was
    // saved.
    for (const CallFrame& frame : from.frames)
        if (start + frame.base + frame.closure->Proto()->m_maxStack + kNativeStackRoom > m_capacity)
            return Fail(u"stack overflow");
    if (start + size + kNativeStackRoom > m_capacity)
        return Fail(u"stack overflow");
    for (Value& value : from.stack)
        m_stack[m_top++] = std::move(value);
    std::int32_t first = m_frames.Size();
    for (CallFrame frame : from.frames)
    {
        frame.base += start;
        m_frames.Push(frame);
    }
    for (TryHandler handler : from.handlers)
    {
        handler.frame += first;
        m_handlers.push_back(handler);
    }
    from.stack.clear();
    from.frames.clear();
    from.handlers.clear();
    return true;
}

bool VmState::Resume(const Value& value, Value& result)
{
    if (value._type != OT_GENERATOR)
        return Fail(u"cannot resume a '" + std::u16string(TypeName(value._type)) + u"'");
    if (m_nativeNesting >= kMaxNativeNesting)
        return Fail(u"stack overflow");
    // Holds the generator while its code runs, even if that code drops the other references to it.
    Value keep = value;
    Generator* generator = static_cast<Generator*>(value.AsObject());
    if (generator->m_state == Generator::State::Dead)
        return Fail(u"cannot resume a dead generator");
    if (generator->m_state == Generator::State::Running)
        return Fail(u"cannot resume a running generator");
    std::int32_t slot = m_top;
    std::int32_t entry = m_frames.Size();
    if (!RestoreFrames(generator->m_saved))
        return false;
    generator->m_state = Generator::State::Running;
    bool ok;
    {
        NativeLevel level(m_nativeNesting);
        ok = Execute(entry);
    }
    // Execute returns true for a yield as well as for a return; m_yielding tells them apart. After
    // a yield the frames are still on the VM and are saved here.
    if (ok && m_yielding)
    {
        m_yielding = false;
        SaveFrames(entry, generator->m_saved);
        generator->m_state = Generator::State::Suspended;
        result = std::move(m_yielded);
        return true;
    }
    generator->m_state = Generator::State::Dead;
    generator->m_saved.Clear();
    // The entry frame's callee slot is slot, and a return leaves its value there.
    if (ok)
        result = std::move(m_stack[slot]);
    SetTop(slot);
    return ok;
}

namespace
{

// Ends a run of the thread's frames: suspended, returned or failed.
bool FinishThreadRun(VmState* vm, Thread* thread, bool ok, std::int32_t slot, Value& result)
{
    vm->m_suspendPending = false;
    // Execute has already saved the frames and left a null in slot, so the result comes from
    // m_suspendValue instead.
    if (ok && thread->m_state == Thread::State::Suspended)
    {
        result = std::move(vm->m_suspendValue);
        vm->SetTop(slot);
        return true;
    }
    thread->m_state = Thread::State::Idle;
    thread->m_saved.Clear();
    if (ok)
        result = std::move(vm->m_stack[slot]);
    vm->SetTop(slot);
    return ok;
}

} // namespace

bool VmState::CallThread(Thread* thread, const Value* args, std::int32_t argc, Value& result)
{
    if (thread->m_state != Thread::State::Idle)
        return Fail(u"the thread is not idle");
    if (m_top + argc + 2 + kNativeStackRoom > m_capacity)
        return Fail(u"stack overflow");
    Value keep = Value::FromObject(thread);
    std::int32_t slot = m_top;
    m_stack[m_top++] = thread->m_function;
    // The root table is the function's this, counted by the argc + 1 below.
    m_stack[m_top++] = m_root;
    for (std::int32_t i = 0; i < argc; ++i)
        m_stack[m_top++] = args[i];
    Thread* previous = m_currentThread;
    m_currentThread = thread;
    thread->m_state = Thread::State::Running;
    thread->m_entryFrame = m_frames.Size();
    // The frames run one native level deeper, inside CallSlot. WakeUpThread records the same level
    // after taking its NativeLevel, and RequestSuspend compares against it.
    thread->m_entryNesting = m_nativeNesting + 1;
    bool ok = CallSlot(slot, argc + 1);
    m_currentThread = previous;
    return FinishThreadRun(this, thread, ok, slot, result);
}

bool VmState::WakeUpThread(Thread* thread, const Value& value, Value& result)
{
    if (thread->m_state != Thread::State::Suspended)
        return Fail(u"the thread is not suspended");
    if (m_nativeNesting >= kMaxNativeNesting)
        return Fail(u"stack overflow");
    Value keep = Value::FromObject(thread);
    std::int32_t slot = m_top;
    std::int32_t entry = m_frames.Size();
    // On failure the thread stays suspended with its frames, so it can be woken again.
    if (!RestoreFrames(thread->m_saved))
        return false;
    // The suspend call that stopped the thread returns the value.
    m_stack[m_top - 1] = value;
    Thread* previous = m_currentThread;
    m_currentThread = thread;
    thread->m_state = Thread::State::Running;
    thread->m_entryFrame = entry;
    bool ok;
    {
        NativeLevel level(m_nativeNesting);
        thread->m_entryNesting = m_nativeNesting;
        ok = Execute(entry);
    }
    m_currentThread = previous;
    return FinishThreadRun(this, thread, ok, slot, result);
}

// Returns false on success too: the native call then unwinds like a failed one, and Execute finds
// m_suspendPending set before it treats the result as an error.
bool VmState::RequestSuspend(const Value& value)
{
    if (!m_currentThread || m_frames.Size() <= m_currentThread->m_entryFrame)
        return Fail(u"cannot suspend outside a thread");
    // The suspend call itself is one native level above the thread's frames.
    if (m_nativeNesting != m_currentThread->m_entryNesting + 1)
        return Fail(u"cannot suspend through native calls");
    m_suspendPending = true;
    m_suspendValue = value;
    return false;
}

} // namespace Corvanth::Script
