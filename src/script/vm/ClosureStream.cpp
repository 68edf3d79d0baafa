/*
 * Saves a compiled function with its nested functions to a byte stream and loads it back through
 * caller-supplied callbacks. WriteClosure sends a magic, a version and the prototype tree through
 * Writer; ReadClosure checks the first two, rebuilds the tree with Reader and makes a closure only
 * after VerifyProto accepts it. Verification follows the reachable paths of each function and
 * gives every instruction on them one fixed stack depth, checking operands and jump targets
 * against it. Reader and Writer share a convention: the first failure sticks, and later calls do
 * nothing.
 */
#include "script/vm/ClosureStream.h"

#include "script/vm/String.h"

#include <cstring>
#include <limits>
#include <optional>

namespace Corvanth::Script
{

namespace
{

constexpr char kMagic[4] = {'V', 'S', 'Q', 'C'};
constexpr std::uint32_t kVersion = 2;
// The largest count Reader accepts for text units, instructions, constants, functions or locals.
constexpr std::uint32_t kMaxCount = 1u << 24;
constexpr std::int32_t kMaxStackSlots = 1 << 16;
// Bounds the recursion of both Reader::Proto and VerifyTree, so deeply nested input fails instead
// of using up the native stack.
constexpr int kMaxNesting = 200;

class Writer
{
public:
    Writer(SQWRITEFUNC write, SQUserPointer target) : m_write(write), m_target(target) {}

    bool Bytes(const void* data, std::size_t size)
    {
        // A short write counts as failure. Once m_ok is false the && stops before the callback, so
        // callers may issue a run of writes and test only the last result.
        return m_ok = m_ok && m_write(m_target, const_cast<void*>(data), static_cast<SQInteger>(size)) ==
                                  static_cast<SQInteger>(size);
    }
    bool U32(std::uint32_t value)
    {
        // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
        unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        return Bytes(bytes, 4);
    }
    bool I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    bool Text(const std::u16string& text)
    {
        // The length counts UTF-16 units, not bytes, so three units take 4 + 6 bytes.
        U32(static_cast<std::uint32_t>(text.size()));
        for (char16_t unit : text)
        {
            unsigned char bytes[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
            Bytes(bytes, 2);
        }
        return m_ok;
    }
    // Writes the fields in the exact order Reader::Proto takes them, with nothing in the stream to
    // mark where one ends. A change here needs the same change there and a new kVersion. Nested
    // functions are written in place by recursion.
    bool Proto(const FunctionProto& proto)
    {
        Text(proto.m_name);
        Text(proto.m_sourceName);
        I32(proto.m_parameterCount);
        Bytes(&proto.m_flags, 1);
        I32(proto.m_outerCount);
        I32(proto.m_maxStack);
        U32(static_cast<std::uint32_t>(proto.m_code.size()));
        for (std::size_t i = 0; i < proto.m_code.size(); ++i)
        {
            unsigned char op = static_cast<unsigned char>(proto.m_code[i].op);
            Bytes(&op, 1);
            I32(proto.m_code[i].a);
            I32(proto.m_code[i].b);
            // An instruction without a line entry gets 0, so the loaded function has one line per
            // instruction, as VerifyOne demands.
            I32(i < proto.m_lines.size() ? proto.m_lines[i] : 0);
        }
        U32(static_cast<std::uint32_t>(proto.m_constants.size()));
        // Constants carry no type, since they are all strings.
        for (const Value& constant : proto.m_constants)
            Text(constant.AsString()->Text());
        U32(static_cast<std::uint32_t>(proto.m_functions.size()));
        for (const Value& function : proto.m_functions)
            Proto(*function.AsProto());
        U32(static_cast<std::uint32_t>(proto.m_localInfos.size()));
        for (const FunctionProto::LocalInfo& info : proto.m_localInfos)
        {
            Text(info.name);
            I32(info.slot);
            I32(info.start);
            I32(info.end);
        }
        return m_ok;
    }

private:
    SQWRITEFUNC m_write;
    SQUserPointer m_target;
    bool m_ok = true;
};

class Reader
{
public:
    Reader(SQREADFUNC read, SQUserPointer source) : m_read(read), m_source(source) {}

    bool Bytes(void* data, std::size_t size)
    {
        return m_ok = m_ok && m_read(m_source, data, static_cast<SQInteger>(size)) == static_cast<SQInteger>(size);
    }
    std::uint32_t U32()
    {
        unsigned char bytes[4] = {};
        if (!Bytes(bytes, 4))
            return 0;
        // The top byte is widened to unsigned before the shift, because as an int a value of 0x80
        // or more would move into the sign bit.
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint32_t Count()
    {
        std::uint32_t count = U32();
        if (count > kMaxCount)
            m_ok = false;
        // Returns 0 on failure, so a loop bounded by the result does not start.
        return m_ok ? count : 0;
    }
    std::u16string Text()
    {
        std::u16string text;
        std::uint32_t length = Count();
        // The text grows as units arrive and nothing is reserved from the declared length. Testing
        // m_ok ends the loop at the first short read, so a large count on a short stream costs
        // little.
        for (std::uint32_t i = 0; i < length && m_ok; ++i)
        {
            unsigned char bytes[2] = {};
            if (Bytes(bytes, 2))
                text += static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        }
        return text;
    }
    // Returns null on any failure, including one in a nested function, since they share m_ok. A
    // result only has the right shape; operands, depths and flags are left to VerifyProto.
    Value Proto(int nesting)
    {
        if (nesting > kMaxNesting)
            m_ok = false;
        if (!m_ok)
            return {};
        Value result = Value::FromObject(new FunctionProto());
        FunctionProto& proto = *result.AsProto();
        proto.m_name = Text();
        proto.m_sourceName = Text();
        proto.m_parameterCount = I32();
        Bytes(&proto.m_flags, 1);
        proto.m_outerCount = I32();
        proto.m_maxStack = I32();
        std::uint32_t codeSize = Count();
        for (std::uint32_t i = 0; i < codeSize && m_ok; ++i)
        {
            unsigned char op = 0;
            Bytes(&op, 1);
            std::int32_t a = I32();
            std::int32_t b = I32();
            std::int32_t line = I32();
            // The opcode must be a known one, because EffectOf and the interpreter's view of the
            // code rest on the enum. The instruction is still appended, but the failed state
            // discards the whole function at the end.
            if (op >= static_cast<unsigned char>(Op::Count))
                m_ok = false;
            proto.m_code.push_back({static_cast<Op>(op), a, b});
            proto.m_lines.push_back(line);
        }
        std::uint32_t constants = Count();
        for (std::uint32_t i = 0; i < constants && m_ok; ++i)
            proto.m_constants.push_back(String::Make(Text()));
        std::uint32_t functions = Count();
        for (std::uint32_t i = 0; i < functions && m_ok; ++i)
            proto.m_functions.push_back(Proto(nesting + 1));
        std::uint32_t locals = Count();
        for (std::uint32_t i = 0; i < locals && m_ok; ++i)
        {
            std::u16string name = Text();
            std::int32_t slot = I32();
            std::int32_t start = I32();
            std::int32_t end = I32();
            proto.m_localInfos.push_back({std::move(name), slot, start, end});
        }
        return m_ok ? result : Value();
    }
    bool Ok() const { return m_ok; }

private:
    SQREADFUNC m_read;
    SQUserPointer m_source;
    bool m_ok = true;
};

// What an instruction needs below it and leaves: taken operands and net change of depth.
struct Effect
{
    std::int32_t needs;
    std::int32_t delta;
};

// Gives the stack effect of one instruction, or nothing when its operand makes the effect
// meaningless, which VerifyOne treats as a rejection. An opcode added to Op needs a case here, or
// code that uses it will not load.
std::optional<Effect> EffectOf(const FunctionProto& proto, const Instruction& ins)
{
    switch (ins.op)
    {
    case Op::PushNull:
    case Op::PushTrue:
    case Op::PushFalse:
    case Op::PushInt:
    case Op::PushFloat:
    case Op::PushConst:
    case Op::PushThis:
    case Op::PushRoot:
    case Op::PushBase:
    case Op::LoadLocal:
    case Op::LoadOuter:
    case Op::GetVar:
    case Op::NewTable:
    case Op::NewArray:
    case Op::IncLocal:
    case Op::PostIncLocal:
    case Op::IncOuter:
    case Op::PostIncOuter:
    case Op::IncVar:
    case Op::PostIncVar: return Effect{0, 1};
    case Op::Dup: return Effect{1, 1};
    case Op::Dup2: return Effect{2, 2};
    case Op::GetVarThis: return Effect{0, 2};
    case Op::VarArgCount: return Effect{0, 1};
    case Op::Yield: return Effect{1, -1};
    case Op::Resume: return Effect{1, 0};
    case Op::DebugHook: return Effect{0, 0};
    case Op::AddLocal: return Effect{2, -1};
    case Op::AddI:
    case Op::SubI:
    case Op::LtI:
    case Op::LeI:
    case Op::GtI:
    case Op::GeI: return Effect{1, 0};
    case Op::GetMethodK: return Effect{1, 1};
    case Op::StoreLocal:
    case Op::StoreOuter:
    case Op::SetVar:
    case Op::NewSlotVar:
    case Op::GetK:
    case Op::Neg:
    case Op::Not:
    case Op::BitNot:
    case Op::TypeOf:
    case Op::Clone: return Effect{1, 0};
    case Op::GetMethod: return Effect{2, 0};
    case Op::PushTry:
    case Op::PopTry:
    case Op::Jump:
    case Op::ForeachNext:
    case Op::ReturnNull: return Effect{0, 0};
    case Op::Get:
    case Op::Delete:
    case Op::SetK:
    case Op::ArrayPush:
    case Op::IncMember:
    case Op::PostIncMember:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor:
    case Op::Shl:
    case Op::Shr:
    case Op::UShr:
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::In:
    case Op::InstanceOf: return Effect{2, -1};
    case Op::JumpUnlessLtI:
    case Op::JumpUnlessLeI:
    case Op::JumpUnlessGtI:
    case Op::JumpUnlessGeI:
    case Op::JumpIfFalse:
    case Op::AndJump:
    case Op::OrJump:
    case Op::Return:
    case Op::Throw: return Effect{1, -1};
    case Op::Set:
    case Op::NewSlot:
    case Op::TableSlot:
    case Op::ClassSlot: return Effect{3, -2};
    case Op::ClassAttributes: return Effect{2, -1};
    case Op::ClassMemberAttributes: return Effect{4, -3};
    case Op::Pop:
        if (ins.a < 0)
            return std::nullopt;
        // With a = 3 the instruction needs three values and lowers the depth by three.
        return Effect{ins.a, -ins.a};
    case Op::Call:
        // The upper bound also keeps a + 1 from overflowing.
        if (ins.a < 1 || ins.a > kMaxStackSlots)
            return std::nullopt;
        // Takes a + 1 values and leaves one result: with a = 2, three values go and one comes, a
        // change of -2.
        return Effect{ins.a + 1, -ins.a};
    case Op::MakeClosure:
    {
        if (ins.a < 0 || static_cast<std::size_t>(ins.a) >= proto.m_functions.size())
            return std::nullopt;
        // The captured values lie on the stack, one for each outer of the nested function, and the
        // closure replaces them. Two outers need depth 2 and change it by -1; none gives +1.
        std::int32_t outers = proto.m_functions[ins.a].AsProto()->m_outerCount;
        return Effect{outers, 1 - outers};
    }
    // A nonzero a means a base lies on the stack and the new class takes its place.
    case Op::NewClass: return ins.a ? Effect{1, 0} : Effect{0, 1};
    case Op::Count: break;
    }
    return std::nullopt;
}

// Names the instructions whose a operand is an index into m_constants. One missing from this list
// would have its index go unchecked.
bool UsesConstant(Op op)
{
    switch (op)
    {
    case Op::PushConst:
    case Op::GetVar:
    case Op::GetVarThis:
    case Op::SetVar:
    case Op::NewSlotVar:
    case Op::GetK:
    case Op::GetMethodK:
    case Op::SetK:
    case Op::IncVar:
    case Op::PostIncVar: return true;
    default: return false;
    }
}

// Walks the code from the entry with a worklist, tracking only the stack depth and no types. With
// one parameter, PushInt, PushInt, Add, Return are entered at depths 1, 2, 3 and 2, so m_maxStack
// must be at least 3.
bool VerifyOne(const FunctionProto& proto)
{
    const std::size_t size = proto.m_code.size();
    constexpr std::uint8_t kKnownFlags = FunctionProto::kVarParams | FunctionProto::kGenerator;
    // The extra arguments' array takes the slot after the parameters.
    const std::int32_t entryDepth = proto.m_parameterCount + ((proto.m_flags & FunctionProto::kVarParams) ? 1 : 0);
    // Lines are indexed alongside the code, so the two must have equal length. Any flag bit
    // outside the two known ones is refused, which includes Closure::kBoundEnv.
    if (size == 0 || proto.m_parameterCount < 1 || proto.m_outerCount < 0 || (proto.m_flags & ~kKnownFlags) != 0 ||
        proto.m_maxStack < entryDepth || proto.m_maxStack > kMaxStackSlots || proto.m_lines.size() != size)
        return false;
    for (const Value& constant : proto.m_constants)
        if (constant._type != OT_STRING)
            return false;
    for (const FunctionProto::LocalInfo& info : proto.m_localInfos)
        if (info.slot < 0 || info.slot >= proto.m_maxStack || info.start < 0 || info.start > info.end ||
            static_cast<std::size_t>(info.end) > size)
            return false;
    // -1 marks an instruction not reached yet. Code that no path reaches keeps it and is not
    // examined.
    std::vector<std::int32_t> depthAt(size, -1);
    std::vector<std::size_t> work;
    auto reach = [&](std::size_t target, std::int32_t depth) {
        // A negative operand cast to size_t becomes huge and fails the first test, so callers need
        // no sign check on targets.
        if (target >= size || depth < 0 || depth > proto.m_maxStack)
            return false;
        if (depthAt[target] == -1)
        {
            depthAt[target] = depth;
            work.push_back(target);
            return true;
        }
        // Paths that meet must agree on the depth; arriving with 3 where another path came with 4
        // is refused. As each instruction is queued only on its first visit, the walk ends even
        // when the code loops.
        return depthAt[target] == depth;
    };
    if (!reach(0, entryDepth))
        return false;
    while (!work.empty())
    {
        std::size_t at = work.back();
        work.pop_back();
        const Instruction& ins = proto.m_code[at];
        std::int32_t depth = depthAt[at];
        std::optional<Effect> effect = EffectOf(proto, ins);
        if (!effect || depth < effect->needs || depth + effect->delta > proto.m_maxStack)
            return false;
        if (UsesConstant(ins.op) && (ins.a < 0 || static_cast<std::size_t>(ins.a) >= proto.m_constants.size()))
            return false;
        if (ins.op == Op::Yield && !(proto.m_flags & FunctionProto::kGenerator))
            return false;
        switch (ins.op)
        {
        case Op::VarArgCount:
        case Op::LoadLocal:
        case Op::IncLocal:
        case Op::PostIncLocal:
            // Locals and operands share one stack, so a local is valid only below the current
            // depth, not merely below m_maxStack.
            if (ins.a < 0 || ins.a >= depth)
                return false;
            break;
        case Op::StoreLocal:
            if (ins.a < 0 || ins.a >= depth)
                return false;
            break;
        case Op::AddLocal:
            // The two operands on top are excluded: at depth 5 the local may be 0 to 2.
            if (ins.a < 0 || ins.a >= depth - 2)
                return false;
            break;
        case Op::LoadOuter:
        case Op::StoreOuter:
        case Op::IncOuter:
        case Op::PostIncOuter:
            if (ins.a < 0 || ins.a >= proto.m_outerCount)
                return false;
            break;
        case Op::ForeachNext:
            // The loop uses four slots starting at a, all of which must exist: at depth 6, a may
            // be at most 2. The jump to b leaves the depth as it was.
            if (ins.a < 0 || ins.a + 4 > depth || !reach(static_cast<std::size_t>(ins.b), depth))
                return false;
            break;
        default: break;
        }
        std::int32_t after = depth + effect->delta;
        // Only a plain jump may lead backwards: it is the one the step limit counts.
        std::int32_t forward = ins.op == Op::ForeachNext || (ins.op >= Op::JumpUnlessLtI && ins.op <= Op::JumpUnlessGeI) ? ins.b
                               : ins.op == Op::JumpIfFalse || ins.op == Op::AndJump || ins.op == Op::OrJump ||
                                       ins.op == Op::PushTry
                                   ? ins.a
                                   : std::numeric_limits<std::int32_t>::max();
        // Instructions without a forward target carry the maximum and always pass. A branch to
        // itself is refused too: at 10, the nearest target allowed is 11. The range test above
        // depends on the four JumpUnless opcodes staying adjacent in Op.
        if (forward <= static_cast<std::int32_t>(at))
            return false;
        switch (ins.op)
        {
        case Op::Jump:
            if (!reach(static_cast<std::size_t>(ins.a), after))
                return false;
            // The continue skips the fall-through check below, as control does not reach the next
            // instruction from here.
            continue;
        case Op::JumpIfFalse:
            if (!reach(static_cast<std::size_t>(ins.a), after))
                return false;
            break;
        case Op::JumpUnlessLtI:
        case Op::JumpUnlessLeI:
        case Op::JumpUnlessGtI:
        case Op::JumpUnlessGeI:
            if (!reach(static_cast<std::size_t>(ins.b), after))
                return false;
            break;
        case Op::AndJump:
        case Op::OrJump:
            // The jump keeps the tested value as the result while falling through drops it: from
            // depth 4 the target is entered at 4 and the next instruction at 3.
            if (!reach(static_cast<std::size_t>(ins.a), depth))
                return false;
            break;
        case Op::PushTry:
            // The handler is entered with one value more than the stack held at PushTry, whatever
            // depth the guarded code had reached.
            if (!reach(static_cast<std::size_t>(ins.a), depth + 1))
                return false;
            break;
        case Op::Return:
        case Op::ReturnNull:
        case Op::Throw: continue;
        default: break;
        }
        // For the last instruction at + 1 equals size, so code that could run off its end is
        // refused.
        if (!reach(at + 1, after))
            return false;
    }
    return true;
}

// Checks a function before those nested in it, and stops at the first that fails.
bool VerifyTree(const FunctionProto& proto, int nesting)
{
    if (nesting > kMaxNesting || !VerifyOne(proto))
        return false;
    for (const Value& function : proto.m_functions)
        if (function._type != OT_FUNCPROTO || !VerifyTree(*function.AsProto(), nesting + 1))
            return false;
    return true;
}

} // namespace

bool VerifyProto(const FunctionProto& proto)
{
    return VerifyTree(proto, 0);
}

// Stores only the prototype. The values of free variables, a bound environment and the base class
// are not written, and a function that has free variables is written but ReadClosure will refuse
// it.
bool WriteClosure(Closure& closure, SQWRITEFUNC write, SQUserPointer target)
{
    Writer writer(write, target);
    writer.Bytes(kMagic, sizeof kMagic);
    writer.U32(kVersion);
    return writer.Proto(*closure.Proto());
}

// Leaves closure untouched on failure. The stream may have been consumed partly by then, and
// nothing rewinds it.
bool ReadClosure(VmState* vm, SQREADFUNC read, SQUserPointer source, Value& closure)
{
    Reader reader(read, source);
    char magic[4] = {};
    if (!reader.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
        reader.U32() != kVersion)
        return false;
    Value proto = reader.Proto(0);
    // The outermost function may have no free variables, because the stream holds no values to
    // fill them with; nested ones get theirs from MakeClosure when the code runs.
    if (!reader.Ok() || proto._type != OT_FUNCPROTO || proto.AsProto()->m_outerCount != 0 ||
        !VerifyProto(*proto.AsProto()))
        return false;
    closure = Value::FromObject(Closure::Create(vm, proto.AsProto()));
    return true;
}

} // namespace Corvanth::Script
