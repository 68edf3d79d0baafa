#pragma once
// A compiled function: bytecode, constants, nested functions and source positions. Immutable
// once built; closures share it.

#include "script/vm/Value.h"

#include <string>
#include <vector>

namespace Corvanth::Script
{

enum class Op : std::uint8_t
{
    PushNull,
    PushTrue,
    PushFalse,
    PushInt,     // a: value
    PushFloat,   // a: bits
    PushConst,   // a: constant
    PushThis,
    PushRoot,
    PushBase,
    LoadLocal,   // a: slot
    StoreLocal,  // a: slot; the value stays on the stack
    LoadOuter,   // a: free variable
    StoreOuter,  // a: free variable
    GetVar,      // a: name constant; this, then the root table
    SetVar,      // a: name constant
    NewSlotVar,  // a: name constant; a new slot of this
    Get,         // object key -> value
    GetK,        // a: key constant; object -> value
    GetMethod,   // object key -> function object
    GetMethodK,  // a: key constant; object -> function object
    Set,         // object key value -> value
    SetK,        // a: key constant; object value -> value
    NewSlot,     // object key value -> value
    Delete,      // object key -> old value
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    BitAnd,
    BitOr,
    BitXor,
    Shl,
    Shr,
    UShr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
    InstanceOf,
    Neg,
    Not,
    BitNot,
    TypeOf,
    Clone,
    Jump,         // a: target
    JumpIfFalse,  // a: target; pops
    AndJump,      // a: target; a falsy value stays and jumps, else it is popped
    OrJump,       // a: target; a truthy value stays and jumps, else it is popped
    Pop,          // a: count
    Dup,
    Dup2,
    Call,         // a: argument count with this; callee this args -> result
    Return,
    ReturnNull,
    NewTable,
    NewArray,     // a: capacity
    ArrayPush,    // array value -> array
    TableSlot,    // table key value -> table
    MakeClosure,  // a: nested function; its free variables -> closure
    NewClass,     // a: has a base; base? -> class
    ClassSlot,    // a: static; class key value -> class
    PushTry,      // a: catch target
    PopTry,
    Throw,
    ForeachNext,  // a: slot of the container (iterator, key, value follow); b: exit target
    IncLocal,     // a: slot; b: delta; pushes the new value
    PostIncLocal, // pushes the old value
    IncOuter,
    PostIncOuter,
    IncVar,       // a: name constant
    PostIncVar,
    IncMember,    // b: delta; object key -> value
    PostIncMember,
    // Fused forms of frequent pairs.
    GetVarThis,   // a: name constant; pushes the variable, then this
    AddI,         // a: integer right operand
    SubI,
    LtI,
    LeI,
    GtI,
    GeI,
    JumpUnlessLtI, // a: integer right operand; b: target when the comparison is false
    JumpUnlessLeI,
    JumpUnlessGtI,
    JumpUnlessGeI,
    VarArgCount,  // a: slot of the extra arguments; pushes their count
    Yield,        // value ->; suspends the generator, a resume goes on after it
    Resume,       // generator -> value
    ClassAttributes,       // class attributes -> class
    ClassMemberAttributes, // a: static; class attributes key value -> class
    DebugHook,    // a: event ('c' call, 'l' line, 'r' return); b: line; only in code compiled with debug info
    AddLocal,     // a: slot; the local's value (loaded before the operand) operand -> sum, also stored in the local
    Count,
};

struct Instruction
{
    Op op;
    std::int32_t a;
    std::int32_t b;
    // Instructions that look a name up keep where they found it last (an entry position in the
    // table or member map) and try that entry first. The entry is checked to hold the very
    // same name, so a hint gone stale only costs the full lookup. Not part of the code proper:
    // closure streams leave it out.
    mutable std::int32_t hint = -1;
};

class FunctionProto : public Object
{
public:
    FunctionProto() : Object(OT_FUNCPROTO) {}

    std::u16string m_name;
    std::u16string m_sourceName;
    static constexpr std::uint8_t kVarParams = 1;
    static constexpr std::uint8_t kGenerator = 2;

    // Parameters including this.
    std::int32_t m_parameterCount = 1;
    // kVarParams: the extra arguments come as an array in the slot after the parameters.
    // kGenerator: a call makes a generator instead of running the body.
    std::uint8_t m_flags = 0;
    std::int32_t m_outerCount = 0;
    // Stack slots the function needs above its this slot.
    std::int32_t m_maxStack = 1;
    std::vector<Instruction> m_code;
    std::vector<std::int32_t> m_lines;
    std::vector<Value> m_constants;
    std::vector<Value> m_functions;

    // A named local and the instructions [start, end) during which its slot holds it.
    struct LocalInfo
    {
        std::u16string name;
        std::int32_t slot;
        std::int32_t start;
        std::int32_t end;
    };
    std::vector<LocalInfo> m_localInfos;
};

} // namespace Corvanth::Script
