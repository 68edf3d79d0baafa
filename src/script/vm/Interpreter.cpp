// The bytecode interpreter of VmState: one loop per native entry; script-to-script calls and
// returns switch frames inside the loop without native recursion.

#include "script/vm/Array.h"
#include "script/vm/Class.h"
#include "script/vm/Generator.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"
#include "script/vm/Thread.h"
#include "script/vm/VmState.h"

namespace Corvanth::Script
{

namespace
{

// Overwrites the slot without releasing what it held, so it is used just for free slots above the
// top, which hold null. Floats come in as their bits.
void SetRaw(Value* slot, SQObjectType type, std::int32_t payload)
{
    slot->_type = type;
    slot->_unVal.nRaw = static_cast<std::uint32_t>(payload);
}

} // namespace

// Runs the topmost frame, and the frames it calls, until the frame with index entry returns or
// yields. False means that an error found no handler at or above entry; m_lastError then holds it.
// While the loop runs, ip and sp live in locals, and the frame's ip and m_top are stale until
// SAVE. Slots from sp up must be null: PushNull merely moves sp, so each pop has to clear its slot
// or move the value out.
bool VmState::Execute(std::int32_t entry)
{
    CallFrame* frame;
    const Instruction* ip;
    Value* base;
    Value* sp;

// Needed after every switch of frames, as all four locals belong to the topmost frame.
#define LOAD_FRAME()                                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        frame = &m_frames.Back();                                                                                      \
        ip = frame->ip;                                                                                                \
        base = m_stack + frame->base;                                                                                  \
        sp = m_stack + m_top;                                                                                          \
    } while (false)
// Must come before anything that can call out, push frames or fail: helpers work from m_top, and a
// suspended or calling frame goes on from its stored ip.
#define SAVE()                                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        frame->ip = ip;                                                                                                \
        m_top = static_cast<std::int32_t>(sp - m_stack);                                                               \
    } while (false)
// Only sp is read back. A helper that returned true has put the same frame on top again, so frame,
// base and ip still hold.
#define RELOAD() (sp = m_stack + m_top)
#define FAIL(message)                                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        SAVE();                                                                                                        \
        Fail(message);                                                                                                 \
        goto error;                                                                                                    \
    } while (false)
// On failure sp is not read back, because the error path works from m_top as the helper left it.
#define CHECK(call)                                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        SAVE();                                                                                                        \
        if (!(call))                                                                                                   \
            goto error;                                                                                                \
        RELOAD();                                                                                                      \
    } while (false)

    LOAD_FRAME();
    for (;;)
    {
        // ip already points past the instruction, so a frame saved during a call or a yield goes
        // on with the next one.
        const Instruction& ins = *ip++;
        switch (ins.op)
        {
        case Op::PushNull: ++sp; break;
        case Op::PushTrue: SetRaw(sp++, OT_BOOL, 1); break;
        case Op::PushFalse: SetRaw(sp++, OT_BOOL, 0); break;
        case Op::PushInt: SetRaw(sp++, OT_INTEGER, ins.a); break;
        case Op::PushFloat: SetRaw(sp++, OT_FLOAT, ins.a); break;
        case Op::PushConst: (sp++)->InitFrom(frame->constants[ins.a]); break;
        case Op::PushThis: (sp++)->InitFrom(base[0]); break;
        case Op::PushRoot: *sp++ = m_root; break;
        case Op::PushBase: *sp++ = frame->closure->m_base; break;
        case Op::LoadLocal: (sp++)->InitFrom(base[ins.a]); break;
        case Op::StoreLocal: base[ins.a] = sp[-1]; break;
        case Op::LoadOuter: (sp++)->InitFrom(frame->closure->Outers()[ins.a]); break;
        case Op::StoreOuter: frame->closure->Outers()[ins.a] = sp[-1]; break;
        case Op::GetVar:
        {
            // Tables and instances are tried directly with the instruction's hint. A miss, or a
            // this of another type, goes to GetVariable, which also knows the root table.
            const Value& self = base[0];
            const String* name = frame->constants[ins.a].AsString();
            if (self._type == OT_TABLE)
            {
                if (const Value* found = self.AsTable()->Slots().FindName(name, ins.hint))
                {
                    *sp++ = *found;
                    ResolveWeak(sp[-1]);
                    break;
                }
            }
            else if (self._type == OT_INSTANCE)
            {
                // A member named without this, the usual way inside methods.
                Class::Member member;
                // The hint is passed down to FindMember, which finds the member in the class; only
                // a field's value lies in the instance, at the index the class gives.
                Instance* instance = self.AsInstance();
                if (instance->GetClass()->FindMember(name, member, ins.hint))
                {
                    *sp++ = member.isField ? instance->Fields()[member.index] : instance->GetClass()->MemberValue(member);
                    ResolveWeak(sp[-1]);
                    break;
                }
            }
            Value result;
            CHECK(GetVariable(self, frame->constants[ins.a], result));
            *sp++ = std::move(result);
            break;
        }
        case Op::GetVarThis:
        {
            // Leaves the callee with this above it, the order Call expects below the arguments.
            // Just a table this is searched directly; an instance goes through GetVariable.
            const Value& self = base[0];
            const Value* found =
                self._type == OT_TABLE ? self.AsTable()->Slots().FindName(frame->constants[ins.a].AsString(), ins.hint) : nullptr;
            // The variable is a callee: CallSlot reads a weak reference through.
            if (found)
            {
                (sp++)->InitFrom(*found);
            }
            else
            {
                Value result;
                CHECK(GetVariable(self, frame->constants[ins.a], result));
                *sp++ = std::move(result);
            }
            (sp++)->InitFrom(base[0]);
            break;
        }
        case Op::AddI:
        case Op::SubI:
        {
            // The sum replaces the left operand in its slot, so the stack height stays the same
            // and nothing has to be released.
            Value& left = sp[-1];
            if (left._type == OT_INTEGER)
            {
                // Unsigned arithmetic wraps on overflow, where signed arithmetic would be
                // undefined: the lowest 32-bit integer added to itself gives 0.
                std::uint32_t a = static_cast<std::uint32_t>(left._unVal.nInteger);
                std::uint32_t b = static_cast<std::uint32_t>(ins.a);
                left.StoreInteger(static_cast<SQInteger>(ins.op == Op::AddI ? a + b : a - b));
                break;
            }
            Value result;
            CHECK(Arithmetic(ins.op == Op::AddI ? Op::Add : Op::Sub, sp[-1], Value::Integer(ins.a), result));
            sp[-1] = std::move(result);
            break;
        }
        case Op::LtI:
        case Op::LeI:
        case Op::GtI:
        case Op::GeI:
        {
            // A three-way order serves all four comparisons. With 3 on the stack and ins.a 5 the
            // order is -1, so LtI and LeI hold while GtI and GeI do not.
            int order;
            if (sp[-1]._type == OT_INTEGER)
            {
                SQInteger a = sp[-1]._unVal.nInteger;
                order = a < ins.a ? -1 : a > ins.a ? 1 : 0;
            }
            else
            {
                CHECK(Compare(sp[-1], Value::Integer(ins.a), order));
            }
            bool result = ins.op == Op::LtI ? order < 0 : ins.op == Op::LeI ? order <= 0 : ins.op == Op::GtI ? order > 0 : order >= 0;
            sp[-1].SetBool(result);
            break;
        }
        case Op::JumpUnlessLtI:
        case Op::JumpUnlessLeI:
        case Op::JumpUnlessGtI:
        case Op::JumpUnlessGeI:
        {
            // With JumpUnlessLtI and ins.a 10, a left operand of 9 gives order -1 and execution
            // falls through; 10 gives order 0 and jumps to ins.b. The operand is popped either
            // way.
            int order;
            if (sp[-1]._type == OT_INTEGER)
            {
                SQInteger a = sp[-1]._unVal.nInteger;
                order = a < ins.a ? -1 : a > ins.a ? 1 : 0;
            }
            else
            {
                CHECK(Compare(sp[-1], Value::Integer(ins.a), order));
            }
            bool holds = ins.op == Op::JumpUnlessLtI   ? order < 0
                         : ins.op == Op::JumpUnlessLeI ? order <= 0
                         : ins.op == Op::JumpUnlessGtI ? order > 0
                                                       : order >= 0;
            (--sp)->SetNull();
            if (!holds)
                ip = frame->code + ins.b;
            break;
        }
        case Op::SetVar:
        {
            const Value& self = base[0];
            // Only fields of an instance are written directly. Other members, and a this of any
            // other type, go to SetVariable. The value stays on the stack as the result of the
            // assignment.
            if (self._type == OT_INSTANCE)
            {
                Class::Member member;
                Instance* instance = self.AsInstance();
                if (instance->GetClass()->FindMember(frame->constants[ins.a].AsString(), member, ins.hint) && member.isField)
                {
                    instance->Fields()[member.index] = sp[-1];
                    break;
                }
            }
            CHECK(SetVariable(base[0], frame->constants[ins.a], sp[-1]));
            break;
        }
        case Op::NewSlotVar: CHECK(NewSlot(base[0], frame->constants[ins.a], sp[-1], false)); break;
        case Op::Get:
        {
            Value result;
            CHECK(Get(sp[-2], sp[-1], result));
            (--sp)->SetNull();
            sp[-1] = std::move(result);
            break;
        }
        case Op::GetK:
        case Op::GetMethodK:
        {
            // Looks in the instance's class or in the table with the hint first. Whatever is not
            // found there, and objects of other types, go through Get, which also raises the error
            // when there is no such key.
            Value& object = sp[-1];
            const Value& key = frame->constants[ins.a];
            Value result;
            bool found = false;
            if (object._type == OT_INSTANCE)
            {
                Class::Member member;
                Instance* instance = object.AsInstance();
                if (instance->GetClass()->FindMember(key.AsString(), member, ins.hint))
                {
                    result = member.isField ? instance->Fields()[member.index]
                                            : instance->GetClass()->MemberValue(member);
                    found = true;
                }
            }
            else if (object._type == OT_TABLE)
            {
                if (const Value* slot = object.AsTable()->Slots().FindName(key.AsString(), ins.hint))
                {
                    result = *slot;
                    found = true;
                }
            }
            if (!found)
                CHECK(Get(sp[-1], key, result));
            else if (ins.op == Op::GetK)
                ResolveWeak(result); // a method is a callee: CallSlot reads a weak reference through
            // The object moves up one slot to become this, and the function takes its old place.
            // For a.f(1) the stack goes from a to f a, then the argument 1 is pushed and Call gets
            // a count of 2.
            if (ins.op == Op::GetMethodK)
            {
                sp[0] = std::move(sp[-1]);
                sp[-1] = std::move(result);
                ++sp;
            }
            else
            {
                sp[-1] = std::move(result);
            }
            break;
        }
        case Op::GetMethod:
        {
            // The same order as GetMethodK leaves, function then object, but the key's slot is
            // reused, so the height does not change.
            Value result;
            CHECK(Get(sp[-2], sp[-1], result));
            sp[-1] = std::move(sp[-2]);
            sp[-2] = std::move(result);
            break;
        }
        case Op::Set:
            CHECK(Set(sp[-3], sp[-2], sp[-1]));
            // The assigned value replaces the object as the result of the expression; key and old
            // value slot are then cleared.
            sp[-3] = std::move(sp[-1]);
            (--sp)->SetNull();
            (--sp)->SetNull();
            break;
        case Op::SetK:
        {
            Value& object = sp[-2];
            bool done = false;
            if (object._type == OT_INSTANCE)
            {
                Class::Member member;
                Instance* instance = object.AsInstance();
                // A member that is not a field is left to Set, which decides what a write to it
                // means.
                if (instance->GetClass()->FindMember(frame->constants[ins.a].AsString(), member, ins.hint) && member.isField)
                {
                    instance->Fields()[member.index] = sp[-1];
                    done = true;
                }
            }
            if (!done)
                CHECK(Set(sp[-2], frame->constants[ins.a], sp[-1]));
            sp[-2] = std::move(sp[-1]);
            (--sp)->SetNull();
            break;
        }
        case Op::NewSlot:
            CHECK(NewSlot(sp[-3], sp[-2], sp[-1], false));
            sp[-3] = std::move(sp[-1]);
            (--sp)->SetNull();
            (--sp)->SetNull();
            break;
        case Op::Delete:
        {
            Value old;
            // Delete hands back the removed value, which becomes the result in the object's slot.
            CHECK(Delete(sp[-2], sp[-1], old));
            (--sp)->SetNull();
            sp[-1] = std::move(old);
            break;
        }
        case Op::Add:
        case Op::Sub:
        {
            // Integers are added or subtracted in place. Any other pair falls through with both
            // operands untouched to the general Arithmetic call.
            Value& left = sp[-2];
            const Value& right = sp[-1];
            if (left._type == OT_INTEGER && right._type == OT_INTEGER)
            {
                std::uint32_t a = static_cast<std::uint32_t>(left._unVal.nInteger);
                std::uint32_t b = static_cast<std::uint32_t>(right._unVal.nInteger);
                left.StoreInteger(static_cast<SQInteger>(ins.op == Op::Add ? a + b : a - b));
                (--sp)->_type = OT_NULL;
                break;
            }
            [[fallthrough]];
        }
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::BitAnd:
        case Op::BitOr:
        case Op::BitXor:
        case Op::Shl:
        case Op::Shr:
        case Op::UShr:
        {
            Value result;
            CHECK(Arithmetic(ins.op, sp[-2], sp[-1], result));
            (--sp)->SetNull();
            sp[-1] = std::move(result);
            break;
        }
        case Op::AddLocal:
        {
            // The left operand was loaded before the right one was evaluated, so the local may
            // have changed since. The sum is built from the loaded copy and then stored in the
            // local.
            Value& local = base[ins.a];
            Value& left = sp[-2];
            const Value& right = sp[-1];
            if (left._type == OT_INTEGER && right._type == OT_INTEGER)
            {
                std::uint32_t a = static_cast<std::uint32_t>(left._unVal.nInteger);
                std::uint32_t b = static_cast<std::uint32_t>(right._unVal.nInteger);
                left.StoreInteger(static_cast<SQInteger>(a + b));
                local = left;
                (--sp)->_type = OT_NULL;
                break;
            }
            // A text that only the local and its copy here hold grows in place (the operand,
            // null, a bool, a number or a text, has a text form without side effects).
            if (left._type == OT_STRING && local._type == OT_STRING && local._unVal.pObject == left._unVal.pObject &&
                right._type <= OT_STRING && left.AsString()->GetRefCount() == 2 && !left.AsString()->HasWeakRef())
            {
                // If the local holds "ab" and the operand is "c", both references see "abc" after
                // the append, so neither needs a store. A third holder, or a weak reference, would
                // see its text change, hence the tests for exactly two references and no weak one.
                // In s += s the operand is itself a third reference, so that case builds a new
                // text.
                if (right._type == OT_STRING)
                {
                    left.AsString()->Append(right.AsString()->Text());
                }
                else
                {
                    std::u16string more;
                    ToText(right, more);
                    left.AsString()->Append(more);
                }
                (--sp)->SetNull();
                break;
            }
            Value result;
            CHECK(Arithmetic(Op::Add, left, right, result));
            // The sum is needed twice, in the local and on the stack, so it is copied here and
            // moved below.
            base[ins.a] = result;
            (--sp)->SetNull();
            sp[-1] = std::move(result);
            break;
        }
        case Op::Eq:
        case Op::Ne:
        {
            // Equal cannot fail, unlike Compare below, so there is no CHECK around it.
            bool equal = Equal(sp[-2], sp[-1]);
            (--sp)->SetNull();
            sp[-1].SetBool(ins.op == Op::Eq ? equal : !equal);
            break;
        }
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
        {
            // Two integers are ordered here; every other pair goes to Compare, which can fail for
            // values that have no order.
            int order;
            if (sp[-2]._type == OT_INTEGER && sp[-1]._type == OT_INTEGER)
            {
                SQInteger a = sp[-2]._unVal.nInteger, b = sp[-1]._unVal.nInteger;
                order = a < b ? -1 : a > b ? 1 : 0;
            }
            else
            {
                CHECK(Compare(sp[-2], sp[-1], order));
            }
            bool result = ins.op == Op::Lt ? order < 0 : ins.op == Op::Le ? order <= 0 : ins.op == Op::Gt ? order > 0 : order >= 0;
            (--sp)->SetNull();
            sp[-1].SetBool(result);
            break;
        }
        case Op::In:
        {
            bool result;
            // The operands are swapped: the container is on top, the key below it.
            CHECK(Contains(sp[-1], sp[-2], result));
            (--sp)->SetNull();
            sp[-1].SetBool(result);
            break;
        }
        case Op::InstanceOf:
        {
            bool result;
            CHECK(InstanceOf(sp[-2], sp[-1], result));
            (--sp)->SetNull();
            sp[-1].SetBool(result);
            break;
        }
        case Op::Neg:
        {
            // An integer is negated as unsigned, so the lowest one wraps instead of overflowing. A
            // float gets its new bits without a change of type.
            Value& operand = sp[-1];
            if (operand._type == OT_INTEGER)
                operand.StoreInteger(static_cast<SQInteger>(0u - static_cast<std::uint32_t>(operand._unVal.nInteger)));
            else if (operand._type == OT_FLOAT)
                operand._unVal.nRaw = Value::FloatPayload(-operand._unVal.fFloat);
            else
                FAIL(u"cannot negate '" + std::u16string(TypeName(operand._type)) + u"'");
            break;
        }
        case Op::Not: sp[-1].SetBool(IsFalse(sp[-1])); break;
        case Op::BitNot:
            if (sp[-1]._type != OT_INTEGER)
                FAIL(u"cannot apply '~' to '" + std::u16string(TypeName(sp[-1]._type)) + u"'");
            sp[-1].StoreInteger(~sp[-1]._unVal.nInteger);
            break;
        case Op::TypeOf: sp[-1] = String::Make(TypeName(sp[-1]._type)); break;
        case Op::Clone:
        {
            Value result;
            CHECK(Clone(sp[-1], result));
            sp[-1] = std::move(result);
            break;
        }
        // The instruction's own index is ip - code - 1, as ip has moved on. A jump at index 20 to
        // target 5 costs a step, one to 25 does not. A budget of 1 allows one step and fails at
        // the second.
        case Op::Jump:
            // Every loop passes a backward jump: the step budget bounds untrusted code.
            if (m_stepLimited && ins.a <= ip - frame->code - 1 && --m_stepBudget < 0)
                FAIL(u"the step limit is reached");
            ip = frame->code + ins.a;
            break;
        case Op::JumpIfFalse:
        {
            // The condition is read before it is popped, and it is popped whether or not the jump
            // is taken.
            bool falsy = IsFalse(sp[-1]);
            (--sp)->SetNull();
            if (falsy)
                ip = frame->code + ins.a;
            break;
        }
        case Op::AndJump:
            // When the left operand decides the result it stays as the value of the whole
            // expression. Otherwise it is popped, and the right operand's value takes its place.
            if (IsFalse(sp[-1]))
                ip = frame->code + ins.a;
            else
                (--sp)->SetNull();
            break;
        case Op::OrJump:
            if (!IsFalse(sp[-1]))
                ip = frame->code + ins.a;
            else
                (--sp)->SetNull();
            break;
        case Op::Pop:
            for (std::int32_t i = 0; i < ins.a; ++i)
                (--sp)->SetNull();
            break;
        case Op::Dup:
            *sp = sp[-1];
            ++sp;
            break;
        case Op::Dup2:
            sp[0] = sp[-2];
            sp[1] = sp[-1];
            sp += 2;
            break;
        case Op::Call:
        {
            std::int32_t argc = ins.a;
            // argc counts this, so f(1, 2) has argc 3 and the callee lies at sp - 4, below this, 1
            // and 2.
            Value* callee = sp - argc - 1;
            std::int32_t calleeIndex = static_cast<std::int32_t>(callee - m_stack);
            // A closure is entered by switching frames inside the loop, so script recursion uses
            // no native stack. Everything else runs inside CallSlot, which leaves the result in
            // the callee's slot.
            if (callee->_type == OT_CLOSURE)
            {
                // Recursion has no backward jump, so calls take from the step budget too.
                if (m_stepLimited && --m_stepBudget < 0)
                    FAIL(u"the step limit is reached");
                // Stores the caller's ip, which already points past the call; Return picks it up
                // again with LOAD_FRAME.
                SAVE();
                if (!EnterClosure(callee->AsClosure(), calleeIndex, argc, false))
                    goto error;
                LOAD_FRAME();
                break;
            }
            CHECK(CallSlot(calleeIndex, argc));
            break;
        }
        case Op::Return:
        case Op::ReturnNull:
        {
            Value result;
            // Taken off the stack before the frame's slots are cleared. A constructor's frame
            // gives back this, whatever its body returned.
            if (ins.op == Op::Return)
                result = std::move(sp[-1]);
            if (frame->construct)
                result = base[0];
            // A return from inside a try block skips its PopTry, so the frame's handlers are
            // dropped here. One left behind would later catch errors for a frame that is gone.
            std::int32_t index = m_frames.Size() - 1;
            while (!m_handlers.empty() && m_handlers.back().frame >= index)
                m_handlers.pop_back();
            // The frame's slots go, this included; the result takes the callee's slot.
            m_top = frame->base;
            while (sp > base)
                (--sp)->SetNull();
            // With base 11 the result goes to slot 10 and m_top is 11, so the caller finds it on
            // top of its own values. The callee's slot is overwritten last because the frame's
            // closure was in use until now.
            base[-1] = std::move(result);
            m_frames.Pop();
            // The entry frame was started by native code, which gets control back; any other frame
            // returns to its caller inside this loop.
            if (index == entry)
                return true;
            LOAD_FRAME();
            break;
        }
        case Op::NewTable: *sp++ = Value::FromObject(Table::Create(this)); break;
        case Op::NewArray: *sp++ = Value::FromObject(Array::Create(this)); break;
        case Op::ArrayPush:
            if (sp[-2]._type != OT_ARRAY)
                FAIL(u"invalid array literal");
            // The move leaves null in the slot, so lowering sp is enough.
            sp[-2].AsArray()->Items().push_back(std::move(sp[-1]));
            --sp;
            break;
        case Op::TableSlot:
            if (sp[-3]._type != OT_TABLE)
                FAIL(u"invalid table literal");
            if (sp[-2]._type == OT_NULL)
                FAIL(u"null cannot be used as index");
            // Goes straight into the table's slots, without the NewSlot call that a written
            // assignment uses.
            sp[-3].AsTable()->Slots().Insert(sp[-2], sp[-1]);
            (--sp)->SetNull();
            (--sp)->SetNull();
            break;
        case Op::MakeClosure:
        {
            FunctionProto* proto = frame->closure->Proto()->m_functions[ins.a].AsProto();
            Value made = Value::FromObject(Closure::Create(this, proto));
            std::vector<Value>& outers = made.AsClosure()->Outers();
            std::int32_t count = proto->m_outerCount;
            // The free variables were pushed in order: with a count of 2, outers[0] comes from
            // sp[-2] and outers[1] from sp[-1]. The closure holds these values itself, so a later
            // StoreOuter changes them for this closure alone.
            for (std::int32_t i = 0; i < count; ++i)
                outers[i] = std::move(sp[i - count]);
            sp -= count;
            *sp++ = std::move(made);
            break;
        }
        case Op::NewClass:
        {
            Class* baseClass = nullptr;
            if (ins.a)
            {
                if (sp[-1]._type != OT_CLASS)
                    FAIL(u"cannot inherit from a " + std::u16string(TypeName(sp[-1]._type)));
                baseClass = sp[-1].AsClass();
            }
            // The base class is still on the stack while the new class is made, which keeps it
            // alive; the new class then takes over its slot.
            Value made = Value::FromObject(Class::Create(this, baseClass));
            if (ins.a)
                sp[-1] = std::move(made);
            else
                *sp++ = std::move(made);
            break;
        }
        case Op::ClassSlot:
            // The class stays on the stack for the next member.
            CHECK(NewSlot(sp[-3], sp[-2], sp[-1], ins.a != 0));
            (--sp)->SetNull();
            (--sp)->SetNull();
            break;
        case Op::ClassAttributes:
            // An empty key stands for the class itself rather than one of its members.
            CHECK(SetAttributes(sp[-2], Value(), sp[-1]));
            (--sp)->SetNull();
            break;
        case Op::ClassMemberAttributes:
            // The stack holds class, attributes, key and value, at sp[-4] to sp[-1]. The member is
            // created first, since attributes can only be attached to one that exists.
            CHECK(NewSlot(sp[-4], sp[-2], sp[-1], ins.a != 0));
            CHECK(SetAttributes(sp[-4], sp[-2], sp[-3]));
            for (int i = 0; i < 3; ++i)
                (--sp)->SetNull();
            break;
        case Op::PushTry:
            // The stack height is kept relative to base, so the handler still fits after its frame
            // has been saved and restored elsewhere.
            m_handlers.push_back({m_frames.Size() - 1,
                                  static_cast<std::int32_t>(sp - base), frame->code + ins.a});
            break;
        case Op::PopTry:
            // The innermost handler must belong to the running frame; popping another one would
            // take away a caller's handler.
            if (m_handlers.empty() || m_handlers.back().frame != m_frames.Size() - 1)
                FAIL(u"invalid try block");
            m_handlers.pop_back();
            break;
        case Op::Throw:
            SAVE();
            // The thrown value is the error itself, of any type, so Fail and its message are
            // bypassed.
            m_lastError = sp[-1];
            goto error;
        case Op::ForeachNext:
        {
            // The four slots from ins.a on are container, iterator, key and value. The iterator
            // counts as 0 until a first pass has stored an integer in it.
            Value& container = base[ins.a];
            Value& iterator = base[ins.a + 1];
            SQInteger position = iterator._type == OT_INTEGER ? iterator.AsInteger() : 0;
            bool done = false;
            switch (container._type)
            {
            case OT_TABLE:
            {
                // Next fills key and value and returns the position to go on from, or a negative
                // number at the end.
                int next = container.AsTable()->Slots().Next(position, base[ins.a + 2], base[ins.a + 3]);
                done = next < 0;
                ResolveWeak(base[ins.a + 3]);
                position = next;
                break;
            }
            case OT_ARRAY:
            {
                std::vector<Value>& items = container.AsArray()->Items();
                // The size is read again on each pass, so an array that grows or shrinks inside
                // the loop is still read within its bounds.
                done = static_cast<std::size_t>(position) >= items.size();
                if (!done)
                {
                    base[ins.a + 2].SetInteger(position);
                    base[ins.a + 3] = items[position];
                    ResolveWeak(base[ins.a + 3]);
                    ++position;
                }
                break;
            }
            case OT_STRING:
            {
                const std::u16string& text = container.AsString()->Text();
                done = static_cast<std::size_t>(position) >= text.size();
                if (!done)
                {
                    base[ins.a + 2].SetInteger(position);
                    // The value is the character's code unit as an integer: for "AB" the passes
                    // give 0 and 65, then 1 and 66.
                    base[ins.a + 3].SetInteger(text[position]);
                    ++position;
                }
                break;
            }
            case OT_GENERATOR:
            {
                // Each pass resumes the generator; its end (the returned value) ends the loop.
                Generator* generator = static_cast<Generator*>(container.AsObject());
                done = generator->m_state == Generator::State::Dead;
                if (done)
                    break;
                Value yielded;
                CHECK(Resume(container, yielded));
                // Only after resuming is it known whether the generator yielded or returned. The
                // returned value is not handed to the loop body.
                done = generator->m_state == Generator::State::Dead;
                if (!done)
                {
                    base[ins.a + 2].SetInteger(position);
                    base[ins.a + 3] = std::move(yielded);
                    ++position;
                }
                break;
            }
            default: FAIL(u"cannot iterate " + std::u16string(TypeName(container._type)));
            }
            // The iterator is advanced only when the body is going to run.
            if (done)
                ip = frame->code + ins.b;
            else
                iterator.SetInteger(position);
            break;
        }
        case Op::IncLocal:
        case Op::PostIncLocal:
        case Op::IncOuter:
        case Op::PostIncOuter:
        {
            bool isLocal = ins.op == Op::IncLocal || ins.op == Op::PostIncLocal;
            Value& target = isLocal ? base[ins.a] : frame->closure->Outers()[ins.a];
            bool post = ins.op == Op::PostIncLocal || ins.op == Op::PostIncOuter;
            if (target._type == OT_INTEGER)
            {
                // The delta can be negative: 5 with ins.b -1 adds 0xFFFFFFFF and wraps to 4. The
                // postfix forms push 5, the others 4.
                SQInteger old = target._unVal.nInteger;
                target.StoreInteger(static_cast<SQInteger>(static_cast<std::uint32_t>(old) + static_cast<std::uint32_t>(ins.b)));
                SetRaw(sp++, OT_INTEGER, post ? old : target._unVal.nInteger);
                break;
            }
            Value old = target;
            Value updated;
            CHECK(Arithmetic(Op::Add, old, Value::Integer(ins.b), updated));
            // Looked up again, so that the store does not rest on a reference taken before the
            // Arithmetic call.
            Value& again = isLocal ? base[ins.a] : frame->closure->Outers()[ins.a];
            again = updated;
            *sp++ = post ? old : updated;
            break;
        }
        case Op::IncVar:
        case Op::PostIncVar:
        {
            Value old;
            Value updated;
            // Reads, adds and writes as three steps, each of which can fail; a failure before the
            // last leaves the variable as it was.
            CHECK(GetVariable(base[0], frame->constants[ins.a], old));
            CHECK(Arithmetic(Op::Add, old, Value::Integer(ins.b), updated));
            CHECK(SetVariable(base[0], frame->constants[ins.a], updated));
            *sp++ = ins.op == Op::PostIncVar ? old : updated;
            break;
        }
        case Op::IncMember:
        case Op::PostIncMember:
        {
            Value old;
            Value updated;
            // Object and key stay on the stack for both Get and Set, so their expressions are
            // evaluated once, and they are popped only after the write.
            CHECK(Get(sp[-2], sp[-1], old));
            CHECK(Arithmetic(Op::Add, old, Value::Integer(ins.b), updated));
            CHECK(Set(sp[-2], sp[-1], updated));
            (--sp)->SetNull();
            sp[-1] = ins.op == Op::PostIncMember ? old : updated;
            break;
        }
        case Op::VarArgCount:
        {
            const Value& extra = base[ins.a];
            // Without an array in the slot the count is 0.
            SQInteger count = extra._type == OT_ARRAY ? static_cast<SQInteger>(extra.AsArray()->Items().size()) : 0;
            SetRaw(sp++, OT_INTEGER, count);
            break;
        }
        case Op::Yield:
            // Only the generator's own frame yields, and Resume runs it as its entry.
            if (m_frames.Size() - 1 != entry ||
                !(frame->closure->Proto()->m_flags & FunctionProto::kGenerator))
                FAIL(u"yield outside a generator");
            // Popped before SAVE, so the saved stack does not contain the yielded value. The
            // frames stay on the VM, and Resume moves them off when it sees m_yielding.
            m_yielded = std::move(*--sp);
            SAVE();
            m_yielding = true;
            return true;
        case Op::Resume:
        {
            Value result;
            // Runs the generator in a nested Execute, one native level deeper, and puts what it
            // yields or returns in its own slot.
            CHECK(Resume(sp[-1], result));
            sp[-1] = std::move(result);
            break;
        }
        case Op::DebugHook:
            // The m_inDebugHook test keeps a hook that was itself compiled with debug info from
            // calling itself without end.
            if (m_debugHook._type != OT_NULL && !m_inDebugHook)
                CHECK(CallDebugHook(static_cast<char16_t>(ins.a), ins.b, *frame->closure->Proto()));
            break;
        // Streams and the compiler give only known operations: no range test before the jump.
        case Op::Count:
        default: __builtin_unreachable();
        }
        // Finished instructions go round the loop here; the block below is reached by goto alone,
        // with ip and m_top already stored.
        continue;

    error:
    {
        if (m_suspendPending) [[unlikely]]
        {
            // A suspend call straight from the running thread's frames: they leave the VM and
            // the call that ran them returns.
            m_suspendPending = false;
            // Only the run that started the thread's first frame can move all of its frames off.
            // In any other run a native call lies in between, and that cannot be saved.
            if (m_currentThread && entry == m_currentThread->m_entryFrame)
            {
                SaveFrames(entry, m_currentThread->m_saved);
                m_currentThread->m_state = Thread::State::Suspended;
                // SaveFrames has cut the stack to the callee slot. The null fills it, so the
                // caller finds the same height as after a return.
                m_stack[m_top++].SetNull();
                return true;
            }
            Fail(u"cannot suspend through native calls");
        }
        // Comes before any frame is cut, while the frames that led to the error are still in
        // place.
        NotifyError();
        // A handler below entry belongs to an outer run of Execute. This run then returns false,
        // and the error travels through the native call to reach it.
        if (!m_handlers.empty() && m_handlers.back().frame >= entry)
        {
            // The error is caught, so the next one must be reported anew.
            m_errorNotified = false;
            TryHandler handler = m_handlers.back();
            m_handlers.pop_back();
            m_frames.CutTo(handler.frame + 1);
            // With the frame's base at 11 and a handler top of 3, the stack is cut to 14 and the
            // error goes into slot 14, where the catch code expects it on top.
            std::int32_t top = m_frames.Back().base + handler.top;
            // If the stack is already lower, raising m_top is enough, as free slots are null.
            if (m_top > top)
                SetTop(top);
            m_top = top;
            m_stack[m_top++] = m_lastError;
            LOAD_FRAME();
            // Replaces the ip that LOAD_FRAME read, which still points to where the try block was
            // left.
            ip = handler.target;
            continue;
        }
        // Read before the frames are cut. One slot stays above the caller's values, as after a
        // return, so callers clean up the same way for both outcomes.
        std::int32_t calleeSlot = m_frames[entry].base - 1;
        m_frames.CutTo(entry);
        SetTop(calleeSlot + 1);
        return false;
    }
    }
#undef LOAD_FRAME
#undef SAVE
#undef RELOAD
#undef FAIL
#undef CHECK
}

} // namespace Corvanth::Script
