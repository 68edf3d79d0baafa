/*
 * Compiles script text to stack bytecode in one pass: the grammar routines read tokens from the
 * lexer and emit instructions straight into the current function's prototype. Expression routines
 * return an Expr that may still be a pending reference, so the caller can choose to load, store,
 * call or delete it; Discharge turns it into a value on the stack. Locals are stack slots, so the
 * depth tracked by Emit and Adjust decides where they live and must match what the instructions
 * do. Forward jumps are emitted first and patched when their target is reached. A nested function
 * is compiled in its own FunctionState, then added to its parent's prototype.
 */
#include "script/vm/Compiler.h"

#include "script/vm/String.h"

#include <algorithm>
#include <bit>

namespace Corvanth::Script
{

namespace
{

// Deep nesting would exhaust the native stack of the one-pass compiler.
constexpr int kMaxNesting = 200;

// Counts one level of nesting for as long as it lives. The counter belongs to the compiler, not to
// a function, so nested functions add to the same total.
struct NestingGuard
{
    NestingGuard(int& nesting, const Lexer& lexer) : m_nesting(nesting)
    {
        // Level 200 still passes; the 201st open level fails.
        if (++m_nesting > kMaxNesting)
            lexer.Fail(u"the script nests too deeply");
    }
    ~NestingGuard() { --m_nesting; }
    int& m_nesting;
};

// One row of the operator table. A higher precedence binds tighter, and op is what Binary emits
// once both operands are compiled.
struct BinaryOperator
{
    Token token;
    int precedence;
    Op op;
};

// Single-character operators use their character code as the token. Equality (6) sits below the
// comparisons (7), so a < b == c groups as (a < b) == c. The lowest level is 1, which is why
// Ternary starts with Binary(1) to accept the whole table.
constexpr BinaryOperator kBinaryOperators[] = {
    {Token::Or, 1, Op::OrJump},
    {Token::And, 2, Op::AndJump},
    {static_cast<Token>('|'), 3, Op::BitOr},
    {static_cast<Token>('^'), 4, Op::BitXor},
    {static_cast<Token>('&'), 5, Op::BitAnd},
    {Token::Equal, 6, Op::Eq},
    {Token::NotEqual, 6, Op::Ne},
    {static_cast<Token>('<'), 7, Op::Lt},
    {Token::LessEqual, 7, Op::Le},
    {static_cast<Token>('>'), 7, Op::Gt},
    {Token::GreaterEqual, 7, Op::Ge},
    {Token::In, 7, Op::In},
    {Token::Instanceof, 7, Op::InstanceOf},
    {Token::ShiftLeft, 8, Op::Shl},
    {Token::ShiftRight, 8, Op::Shr},
    {Token::UShiftRight, 8, Op::UShr},
    {static_cast<Token>('+'), 9, Op::Add},
    {static_cast<Token>('-'), 9, Op::Sub},
    {static_cast<Token>('*'), 10, Op::Mul},
    {static_cast<Token>('/'), 10, Op::Div},
    {static_cast<Token>('%'), 10, Op::Mod},
};

// Gives the form of an operator that carries its right operand as an integer inside the
// instruction. Op::Count stands for "there is none", as it does elsewhere in this compiler.
Op FusedWithInteger(Op op)
{
    switch (op)
    {
    case Op::Add: return Op::AddI;
    case Op::Sub: return Op::SubI;
    case Op::Lt: return Op::LtI;
    case Op::Le: return Op::LeI;
    case Op::Gt: return Op::GtI;
    case Op::Ge: return Op::GeI;
    default: return Op::Count;
    }
}

// Null means that the token is no binary operator, which is how Binary notices the end of an
// operand chain.
const BinaryOperator* FindBinary(Token token)
{
    for (const BinaryOperator& op : kBinaryOperators)
        if (op.token == token)
            return &op;
    return nullptr;
}

} // namespace

Compiler::Compiler(std::u16string_view text, std::u16string_view sourceName, bool debugInfo)
    : m_lexer(text), m_sourceName(sourceName), m_debugInfo(debugInfo)
{
}

Compiler::~Compiler() = default;

// Compiles the whole text as a function called "main", whose slot 0 is "this". The first Next
// loads the token that the grammar routines expect to find already read.
Value Compiler::Compile()
{
    m_functions.push_back(std::make_unique<FunctionState>());
    m_function = m_functions.back().get();
    m_function->proto = Value::FromObject(new FunctionProto());
    m_function->Proto()->m_name = u"main";
    m_function->Proto()->m_sourceName = m_sourceName;
    m_function->locals.push_back({u"this", 0, RecordLocal(*m_function, u"this", 0)});
    Next();
    if (m_debugInfo)
        Emit(Op::DebugHook, u'c', 0, m_lexer.m_line);
    while (!Is(Token::End))
        Statement();
    FinishFunction();
    // The prototype is taken out before the function states that hold it are destroyed.
    Value result = m_function->proto;
    m_functions.clear();
    return result;
}

// Checks the current token and steps past it. Callers that need the token's text or value must
// read it before moving on, since the lexer holds only the current one.
void Compiler::Expect(char c)
{
    if (!Is(c))
    {
        std::u16string description = u"expected '";
        description += static_cast<char16_t>(c);
        description += u"'";
        m_lexer.Fail(description);
    }
    Next();
}

std::u16string Compiler::ExpectIdentifier()
{
    if (!Is(Token::Identifier))
        m_lexer.Fail(u"expected identifier");
    // Copied before Next, which replaces the lexer's text with that of the following token.
    std::u16string name = m_lexer.m_text;
    Next();
    return name;
}

// A semicolon is consumed, but a closing brace or the end of the text is left for the enclosing
// construct. A line break also ends a statement, so two assignments on one line need a semicolon
// between them.
void Compiler::EndStatement()
{
    if (Is(';'))
    {
        Next();
        return;
    }
    if (Is('}') || Is(Token::End) || m_lexer.m_newLineBefore)
        return;
    m_lexer.Fail(u"end of statement expected (; or lf)");
}

// Appends an instruction and returns its index for a later Patch. The third argument is the change
// in stack depth, not an operand; the fourth is operand b. The line table grows with the code, so
// both keep the same length.
std::size_t Compiler::Emit(Op op, std::int32_t a, std::int32_t delta, std::int32_t b)
{
    FunctionProto* proto = m_function->Proto();
    if (op == Op::JumpIfFalse && !proto->m_code.empty())
    {
        // A comparison with an integer literal and its branch become one instruction; a jump
        // to the comparison still finds both there.
        Instruction& last = proto->m_code.back();
        Op fused = last.op == Op::LtI   ? Op::JumpUnlessLtI
                   : last.op == Op::LeI ? Op::JumpUnlessLeI
                   : last.op == Op::GtI ? Op::JumpUnlessGtI
                   : last.op == Op::GeI ? Op::JumpUnlessGeI
                                        : Op::Count;
        // If a jump was patched to this very position, it expects to find the branch here, so
        // nothing may be merged. In "if (a && b < 3)" the AndJump lands after the comparison with
        // a left on the stack, and the JumpIfFalse must stay to test it.
        if (fused != Op::Count && m_function->lastTarget != proto->m_code.size())
        {
            // The literal stays in operand a and the jump target moves to b. "if (n < 3)" thus
            // ends as one JumpUnlessLtI with a = 3 and b patched later.
            last.op = fused;
            last.b = a;
            Adjust(delta);
            return proto->m_code.size() - 1;
        }
    }
    proto->m_code.push_back({op, a, b});
    proto->m_lines.push_back(m_lexer.m_line);
    Adjust(delta);
    return proto->m_code.size() - 1;
}

// Changes the tracked depth without emitting code and keeps the highest depth seen as the
// prototype's stack need. Called directly where the depth changes by control flow and not by an
// instruction.
void Compiler::Adjust(std::int32_t delta)
{
    m_function->depth += delta;
    if (m_function->depth > m_function->Proto()->m_maxStack)
        m_function->Proto()->m_maxStack = m_function->depth;
}

// Points an earlier jump at the next instruction to be emitted. Also remembers that position as a
// target, so that Emit does not merge a branch into the instruction before it.
void Compiler::Patch(std::size_t at)
{
    FunctionProto* proto = m_function->Proto();
    Instruction& instruction = proto->m_code[at];
    std::int32_t target = static_cast<std::int32_t>(proto->m_code.size());
    m_function->lastTarget = proto->m_code.size();
    // These instructions already use operand a, for the container slot or the integer literal, so
    // their target goes into b.
    if (instruction.op == Op::ForeachNext || (instruction.op >= Op::JumpUnlessLtI && instruction.op <= Op::JumpUnlessGeI))
        instruction.b = target;
    else
        instruction.a = target;
}

std::size_t Compiler::Here() const
{
    return m_function->Proto()->m_code.size();
}

// Returns the index of a text in the current function's constants, adding it on first use. Indices
// are per function while the string objects are shared: a name used in two functions has an entry
// in each, both holding the same object.
std::int32_t Compiler::Constant(std::u16string_view text)
{
    std::u16string key(text);
    auto found = m_function->constants.find(key);
    if (found != m_function->constants.end())
        return found->second;
    std::vector<Value>& constants = m_function->Proto()->m_constants;
    // One string object per text in the whole script, so that names compare as pointers.
    auto interned = m_strings.find(key);
    if (interned == m_strings.end())
        interned = m_strings.emplace(key, String::Make(text)).first;
    constants.push_back(interned->second);
    std::int32_t index = static_cast<std::int32_t>(constants.size() - 1);
    m_function->constants.emplace(std::move(key), index);
    return index;
}

// Emits nothing for a count of zero, so closing a scope without locals costs no instruction.
void Compiler::EmitPop(std::int32_t count)
{
    if (count > 0)
        Emit(Op::Pop, count, -count);
}

void Compiler::EmitReturn(Op op)
{
    if (m_debugInfo)
        Emit(Op::DebugHook, u'r', 0, m_lexer.m_line);
    // Return takes its value off the tracked stack, so code after the return is compiled at the
    // depth that held before the value was pushed. ReturnNull needs no value.
    Emit(op, 0, op == Op::Return ? -1 : 0);
}

// Adds the closing return even if the last statement was one already, so that running or jumping
// to the end of the body still meets an instruction.
void Compiler::FinishFunction()
{
    EmitReturn(Op::ReturnNull);
    FunctionProto* proto = m_function->Proto();
    // A jump to a return returns at once (a ternary's first branch, a return in a loop).
    for (Instruction& ins : proto->m_code)
        if (ins.op == Op::Jump && static_cast<std::size_t>(ins.a) < proto->m_code.size() &&
            (proto->m_code[ins.a].op == Op::Return || proto->m_code[ins.a].op == Op::ReturnNull))
            ins = proto->m_code[ins.a];
    // Locals whose scope was not closed, such as parameters and those at the top level of the
    // script, still have the end -1 from RecordLocal. They last until the end of the code.
    for (FunctionProto::LocalInfo& info : proto->m_localInfos)
        if (info.end < 0)
            info.end = static_cast<std::int32_t>(proto->m_code.size());
}

// Notes a name, its slot and the code position from which it is valid, and returns the entry's
// index, or -1 if nothing was recorded. The end stays -1 until CloseScope or FinishFunction fills
// it in.
std::int32_t Compiler::RecordLocal(FunctionState& state, const std::u16string& name, std::int32_t slot)
{
    // The compiler's own slots (names beginning with '@') stay out of the debug info.
    if (name.empty() || name[0] == u'@')
        return -1;
    std::vector<FunctionProto::LocalInfo>& infos = state.Proto()->m_localInfos;
    infos.push_back({name, slot, static_cast<std::int32_t>(state.Proto()->m_code.size()), -1});
    return static_cast<std::int32_t>(infos.size() - 1);
}

// ---- Statements ----

void Compiler::Statement()
{
    NestingGuard guard(m_nesting, m_lexer);
    // One line hook covers consecutive statements on the same line. A block gets none of its own,
    // because the statements inside it emit theirs.
    if (m_debugInfo && m_lexer.m_line != m_function->hookedLine && !Is('{'))
    {
        m_function->hookedLine = m_lexer.m_line;
        Emit(Op::DebugHook, u'l', 0, m_lexer.m_line);
    }
    switch (m_lexer.m_token)
    {
    case static_cast<Token>(';'): Next(); return;
    case static_cast<Token>('{'): Block(); return;
    case Token::If: IfStatement(); return;
    case Token::While: WhileStatement(); return;
    case Token::Do: DoWhileStatement(); return;
    case Token::For: ForStatement(); return;
    case Token::Foreach: ForeachStatement(); return;
    case Token::Switch: SwitchStatement(); return;
    case Token::Break: BreakOrContinue(true); return;
    case Token::Continue: BreakOrContinue(false); return;
    case Token::Return: ReturnStatement(); return;
    case Token::Local: LocalStatement(); return;
    case Token::Function: FunctionStatement(); return;
    case Token::Class: ClassStatement(); return;
    case Token::Try: TryStatement(); return;
    case Token::Throw:
        Next();
        Expression();
        Emit(Op::Throw, 0, -1);
        EndStatement();
        return;
    case Token::Yield:
        // A function that yields is a generator function.
        Next();
        m_function->Proto()->m_flags |= FunctionProto::kGenerator;
        if (Is(';') || Is('}') || Is(Token::End) || m_lexer.m_newLineBefore)
            Emit(Op::PushNull, 0, 1);
        else
            Expression();
        // Takes the yielded value off the stack, which is why a bare yield pushes null first. As
        // yield is a statement here, no result is left behind.
        Emit(Op::Yield, 0, -1);
        EndStatement();
        return;
    // These two cases have no return: they depend on Fail not coming back, as otherwise control
    // would run on into the next case.
    case Token::Enum: m_lexer.Fail(u"enumerations are not supported");
    case Token::Const: m_lexer.Fail(u"constants are not supported");
    default:
        Expression();
        // An expression leaves one value even if nobody wants it. Popping it brings the depth back
        // to where the statement began, which the slots of later locals depend on.
        EmitPop(1);
        EndStatement();
        return;
    }
}

void Compiler::Block()
{
    Expect('{');
    std::size_t mark = OpenScope();
    while (!Is('}'))
    {
        // Checked here so that an unclosed block is reported as a missing brace and not as a
        // missing expression.
        if (Is(Token::End))
            m_lexer.Fail(u"expected '}'");
        Statement();
    }
    Next();
    CloseScope(mark);
}

// Drops the locals declared since the mark, both from the run-time stack and from name lookup.
// They must be the topmost values, since Pop only knows a count.
void Compiler::CloseScope(std::size_t mark)
{
    std::int32_t count = static_cast<std::int32_t>(m_function->locals.size() - mark);
    EmitPop(count);
    for (std::size_t i = mark; i < m_function->locals.size(); ++i)
        if (m_function->locals[i].info >= 0)
            m_function->Proto()->m_localInfos[m_function->locals[i].info].end = static_cast<std::int32_t>(Here());
    m_function->locals.resize(mark);
}

// Emits no code: it only gives a name to the value pushed last. With a depth of 4 after the push,
// the local gets slot 3.
void Compiler::DeclareLocal(std::u16string name)
{
    // The value is already on top of the stack: it becomes the local's slot.
    std::int32_t slot = m_function->depth - 1;
    std::int32_t info = RecordLocal(*m_function, name, slot);
    m_function->locals.push_back({std::move(name), slot, info});
}

void Compiler::LocalStatement()
{
    Next();
    if (Is(Token::Function))
    {
        Next();
        std::u16string name = ExpectIdentifier();
        // Declared first so that the function can call itself through its own slot... which a
        // value capture cannot do: the slot holds null until the closure is stored.
        Emit(Op::PushNull, 0, 1);
        DeclareLocal(name);
        std::int32_t slot = m_function->locals.back().slot;
        FunctionBody(name, true);
        // StoreLocal leaves the closure on the stack as its result, hence the pop. No end of
        // statement is required after a function body.
        Emit(Op::StoreLocal, slot);
        EmitPop(1);
        return;
    }
    for (;;)
    {
        std::u16string name = ExpectIdentifier();
        if (Is('='))
        {
            Next();
            Expression();
        }
        else
        {
            Emit(Op::PushNull, 0, 1);
        }
        // Declared after its initial value is compiled, so in "local x = x" the right side still
        // means the outer x. In a list, a later initial value can use the earlier names.
        DeclareLocal(std::move(name));
        if (!Is(','))
            break;
        Next();
    }
    EndStatement();
}

// With an else, the jump over it is emitted before skip is patched, so a false condition lands
// behind that jump, at the start of the else branch.
void Compiler::IfStatement()
{
    Next();
    Expect('(');
    Expression();
    Expect(')');
    std::size_t skip = Emit(Op::JumpIfFalse, 0, -1);
    Statement();
    if (Is(Token::Else))
    {
        Next();
        std::size_t end = Emit(Op::Jump);
        Patch(skip);
        Statement();
        Patch(end);
    }
    else
    {
        Patch(skip);
    }
}

// Records the stack and try depth that a break or continue has to restore before it jumps. A
// switch is entered here too, with isLoop false, so that break finds it but continue passes over
// it.
void Compiler::BeginLoop(bool isLoop)
{
    m_function->loops.push_back({isLoop, m_function->depth, m_function->tryDepth, {}, {}});
}

// Fills in the jumps collected by BreakOrContinue. The targets are passed in because the continue
// target often lies further back, where Patch could not point.
void Compiler::EndLoop(std::size_t continueTarget, std::size_t breakTarget)
{
    Loop loop = std::move(m_function->loops.back());
    m_function->loops.pop_back();
    FunctionProto* proto = m_function->Proto();
    // Emit compares lastTarget only with the current end of the code, so keeping the later of the
    // two targets is enough.
    if (!loop.breaks.empty() || !loop.continues.empty())
        m_function->lastTarget = std::max(breakTarget, continueTarget);
    for (std::size_t at : loop.breaks)
        proto->m_code[at].a = static_cast<std::int32_t>(breakTarget);
    for (std::size_t at : loop.continues)
        proto->m_code[at].a = static_cast<std::int32_t>(continueTarget);
}

// The loop is opened after the condition, whose value the branch has already taken off the stack,
// so the recorded depth is the one before the statement. A continue goes back to the condition.
void Compiler::WhileStatement()
{
    Next();
    std::size_t top = Here();
    Expect('(');
    Expression();
    Expect(')');
    std::size_t exit = Emit(Op::JumpIfFalse, 0, -1);
    BeginLoop(true);
    Statement();
    Emit(Op::Jump, static_cast<std::int32_t>(top));
    Patch(exit);
    EndLoop(top, Here());
}

void Compiler::DoWhileStatement()
{
    Next();
    std::size_t top = Here();
    BeginLoop(true);
    Statement();
    if (!Is(Token::While))
        m_lexer.Fail(u"expected 'while'");
    Next();
    // A continue in a do loop must still test the condition, so it goes here and not to the top.
    std::size_t condition = Here();
    Expect('(');
    Expression();
    Expect(')');
    std::size_t exit = Emit(Op::JumpIfFalse, 0, -1);
    Emit(Op::Jump, static_cast<std::int32_t>(top));
    Patch(exit);
    EndLoop(condition, Here());
    EndStatement();
}

// The code is laid out in the order it is read: start, condition, jump to body, step, jump to
// condition, body, jump to step. A round therefore runs condition, body, step, and a continue goes
// to the step.
void Compiler::ForStatement()
{
    Next();
    Expect('(');
    std::size_t mark = OpenScope();
    if (Is(Token::Local))
    {
        // LocalStatement takes the separating semicolon itself, so none is expected here. The
        // variable belongs to the scope opened above and is shared by all rounds.
        LocalStatement();
    }
    else
    {
        if (!Is(';'))
        {
            Expression();
            EmitPop(1);
        }
        Expect(';');
    }
    std::size_t top = Here();
    // SIZE_MAX marks a missing condition; the loop then ends only by a break or by leaving the
    // function.
    std::size_t exit = SIZE_MAX;
    if (!Is(';'))
    {
        Expression();
        exit = Emit(Op::JumpIfFalse, 0, -1);
    }
    Expect(';');
    // The step is compiled into its own place after the body: emit a jump over it now.
    std::size_t toBody = Emit(Op::Jump);
    std::size_t step = Here();
    if (!Is(')'))
    {
        Expression();
        EmitPop(1);
    }
    Expect(')');
    Emit(Op::Jump, static_cast<std::int32_t>(top));
    Patch(toBody);
    BeginLoop(true);
    Statement();
    Emit(Op::Jump, static_cast<std::int32_t>(step));
    if (exit != SIZE_MAX)
        Patch(exit);
    EndLoop(step, Here());
    CloseScope(mark);
}

// Keeps four slots in a row on the stack: container, iterator, key and value. ForeachNext is given
// only the container's slot, so the order and adjacency of these declarations must not change.
void Compiler::ForeachStatement()
{
    Next();
    Expect('(');
    std::u16string keyName;
    // The first name is the value unless a comma follows, in which case it turns out to be the
    // key.
    std::u16string valueName = ExpectIdentifier();
    if (Is(','))
    {
        Next();
        keyName = std::move(valueName);
        valueName = ExpectIdentifier();
    }
    if (!Is(Token::In))
        m_lexer.Fail(u"expected 'in'");
    Next();
    std::size_t mark = OpenScope();
    // Compiled before the key and value are declared, so the container expression still sees outer
    // variables of the same names.
    Expression();
    DeclareLocal(u"@container");
    std::int32_t containerSlot = m_function->depth - 1;
    Emit(Op::PushNull, 0, 1);
    DeclareLocal(u"@iterator");
    Emit(Op::PushNull, 0, 1);
    DeclareLocal(keyName.empty() ? u"@key" : keyName);
    Emit(Op::PushNull, 0, 1);
    DeclareLocal(valueName);
    Expect(')');
    std::size_t top = Emit(Op::ForeachNext, containerSlot);
    BeginLoop(true);
    Statement();
    Emit(Op::Jump, static_cast<std::int32_t>(top));
    // ForeachNext is both the loop's top and its exit: the patch sets operand b to the place
    // behind the loop, for when the elements run out.
    Patch(top);
    EndLoop(top, Here());
    CloseScope(mark);
}

// Keeps the subject in a hidden local and compares it with the cases in turn. A failed test jumps
// to the next test, and a finished body jumps into the next body, which gives the usual
// fall-through.
void Compiler::SwitchStatement()
{
    Next();
    Expect('(');
    std::size_t mark = OpenScope();
    Expression();
    DeclareLocal(u"@switch");
    std::int32_t subject = m_function->depth - 1;
    Expect(')');
    Expect('{');
    // Opened after the subject is pushed, so that a break leaves the subject on the stack for the
    // CloseScope at the end to pop.
    BeginLoop(false);
    std::size_t nextTest = SIZE_MAX;
    std::size_t fallThrough = SIZE_MAX;
    bool sawDefault = false;
    while (!Is('}'))
    {
        if (Is(Token::Case))
        {
            if (sawDefault)
                m_lexer.Fail(u"'case' after 'default'");
            Next();
            if (nextTest != SIZE_MAX)
                Patch(nextTest);
            Emit(Op::LoadLocal, subject, 1);
            Expression();
            Emit(Op::Eq, 0, -1);
            Expect(':');
            nextTest = Emit(Op::JumpIfFalse, 0, -1);
        }
        else if (Is(Token::Default))
        {
            Next();
            Expect(':');
            if (nextTest != SIZE_MAX)
                Patch(nextTest);
            nextTest = SIZE_MAX;
            sawDefault = true;
        }
        else
        {
            m_lexer.Fail(u"expected 'case' or 'default'");
        }
        // Patched after the new case's test has been emitted, so falling through skips it. In
        // "case 1: case 2: f();" the empty first body jumps past the comparison with 2 straight to
        // the call.
        if (fallThrough != SIZE_MAX)
            Patch(fallThrough);
        std::size_t scope = OpenScope();
        while (!Is(Token::Case) && !Is(Token::Default) && !Is('}'))
        {
            if (Is(Token::End))
                m_lexer.Fail(u"expected '}'");
            Statement();
        }
        CloseScope(scope);
        fallThrough = Emit(Op::Jump);
    }
    Next();
    // Without a default, the last failed test ends up here, behind all the bodies.
    if (nextTest != SIZE_MAX)
        Patch(nextTest);
    if (fallThrough != SIZE_MAX)
        Patch(fallThrough);
    EndLoop(Here(), Here());
    CloseScope(mark);
}

void Compiler::BreakOrContinue(bool isBreak)
{
    Loop* target = nullptr;
    // Searched from the innermost outwards. A continue inside a switch skips the switch and finds
    // the loop around it.
    for (auto it = m_function->loops.rbegin(); it != m_function->loops.rend(); ++it)
        if (isBreak || it->isLoop)
        {
            target = &*it;
            break;
        }
    // Relies on Fail not returning, since the target is used right after.
    if (!target)
        m_lexer.Fail(isBreak ? u"'break' has to be in a loop block" : u"'continue' has to be in a loop block");
    Next();
    // Emits one PopTry for each try block entered since the loop began, so that no handler of the
    // loop's body stays registered after the jump.
    for (std::int32_t i = target->tryDepth; i < m_function->tryDepth; ++i)
        Emit(Op::PopTry);
    std::int32_t extra = m_function->depth - target->depth;
    // Emitted with no change of the tracked depth, unlike EmitPop: only the jumping path drops
    // these values, while the code compiled next still has its locals. A continue from a switch
    // without further locals pops one value, the subject.
    if (extra > 0)
        Emit(Op::Pop, extra);
    std::size_t jump = Emit(Op::Jump);
    (isBreak ? target->breaks : target->continues).push_back(jump);
    EndStatement();
}

void Compiler::ReturnStatement()
{
    Next();
    if (Is(';') || Is('}') || Is(Token::End) || m_lexer.m_newLineBefore)
    {
        EmitReturn(Op::ReturnNull);
    }
    else
    {
        Expression();
        EmitReturn(Op::Return);
    }
    EndStatement();
}

// Reads the dotted name of a function or class declaration and returns where to store it, with
// name set to its last part. For "A::B" it emits GetVar A and PushConst B, leaving object and key
// below the value still to come. A single name emits nothing.
Compiler::Expr Compiler::DeclarationTarget(std::u16string& name)
{
    name = ExpectIdentifier();
    Expr target{Kind::Var, Constant(name)};
    while (Is('.') || Is(Token::DoubleColon))
    {
        Next();
        Discharge(target);
        name = ExpectIdentifier();
        target = {Kind::MemberK, Constant(name)};
    }
    if (target.kind == Kind::MemberK)
        Emit(Op::PushConst, target.index, 1);
    return target;
}

// Expects the closure or class on top of the stack, above what DeclarationTarget left. Both
// instructions leave the value as a result, which a declaration has no use for.
void Compiler::StoreDeclaration(const Expr& target)
{
    if (target.kind == Kind::MemberK)
        Emit(Op::NewSlot, 0, -2);
    else
        Emit(Op::NewSlotVar, target.index);
    EmitPop(1);
}

void Compiler::FunctionStatement()
{
    Next();
    std::u16string name;
    Expr target = DeclarationTarget(name);
    FunctionBody(name, true);
    StoreDeclaration(target);
}

void Compiler::ClassStatement()
{
    Next();
    std::u16string name;
    Expr target = DeclarationTarget(name);
    ClassBody();
    StoreDeclaration(target);
}

// Leaves the class on the stack while its members are added one by one, so it serves both class
// statements and class expressions.
void Compiler::ClassBody()
{
    bool hasBase = false;
    if (Is(Token::Extends))
    {
        Next();
        Expr base = Postfix();
        Discharge(base);
        hasBase = true;
    }
    // A base class is already on the stack and gets replaced by the new class, so the depth stays
    // the same; without one it grows by one.
    Emit(Op::NewClass, hasBase ? 1 : 0, hasBase ? 0 : 1);
    if (Is(Token::AttributeOpen))
    {
        Attributes();
        Emit(Op::ClassAttributes, 0, -1);
    }
    Expect('{');
    while (!Is('}'))
    {
        if (Is(Token::End))
            m_lexer.Fail(u"expected '}'");
        if (Is(';') || Is(','))
        {
            Next();
            continue;
        }
        // Remembered because the table is pushed before the key and value but only used after
        // them.
        bool hasAttributes = Is(Token::AttributeOpen);
        if (hasAttributes)
            Attributes();
        bool isStatic = false;
        if (Is(Token::Static))
        {
            isStatic = true;
            Next();
        }
        if (Is(Token::Function))
        {
            Next();
            std::u16string name = ExpectIdentifier();
            Emit(Op::PushConst, Constant(name), 1);
            FunctionBody(name, true);
        }
        else if (Is(Token::Constructor))
        {
            Next();
            Emit(Op::PushConst, Constant(u"constructor"), 1);
            FunctionBody(u"constructor", true);
        }
        else
        {
            std::u16string name = ExpectIdentifier();
            Emit(Op::PushConst, Constant(name), 1);
            Expect('=');
            Expression();
        }
        // With attributes, the table, key and value are taken off the class, three values;
        // otherwise only key and value.
        if (hasAttributes)
            Emit(Op::ClassMemberAttributes, isStatic ? 1 : 0, -3);
        else
            Emit(Op::ClassSlot, isStatic ? 1 : 0, -2);
    }
    Next();
}

void Compiler::Attributes()
{
    // </ name = value, ... />: a table of the values.
    Next();
    Emit(Op::NewTable, 0, 1);
    while (!Is(Token::AttributeClose))
    {
        std::u16string name = ExpectIdentifier();
        Emit(Op::PushConst, Constant(name), 1);
        if (Is('='))
        {
            Next();
            Expression();
        }
        else
        {
            // An attribute named without a value is stored as null.
            Emit(Op::PushNull, 0, 1);
        }
        Emit(Op::TableSlot, 0, -2);
        if (Is(','))
            Next();
        else if (!Is(Token::AttributeClose))
            m_lexer.Fail(u"expected '/>'");
    }
    Next();
}

// The handler's address is patched into PushTry. When the body ends normally, PopTry removes the
// handler and a jump passes over the catch part.
void Compiler::TryStatement()
{
    Next();
    std::size_t handler = Emit(Op::PushTry);
    ++m_function->tryDepth;
    Statement();
    // Only the body counts as inside the try: a break in the catch part must not emit a PopTry for
    // a handler that is already gone.
    --m_function->tryDepth;
    Emit(Op::PopTry);
    std::size_t end = Emit(Op::Jump);
    if (!Is(Token::Catch))
        m_lexer.Fail(u"expected 'catch'");
    Next();
    Patch(handler);
    Expect('(');
    std::u16string name = ExpectIdentifier();
    Expect(')');
    std::size_t mark = OpenScope();
    // No instruction pushes the caught value: the compiler counts on it being on the stack when
    // the handler starts, and DeclareLocal then gives that slot its name.
    Adjust(1);
    DeclareLocal(std::move(name));
    Statement();
    CloseScope(mark);
    Patch(end);
}

// ---- Expressions ----

void Compiler::Expression()
{
    Expr expr = Assignment();
    Discharge(expr);
}

// A computed value has no place to be stored back to; the other kinds still know where they came
// from.
void Compiler::CheckAssignable(const Expr& expr)
{
    if (expr.kind == Kind::Value)
        m_lexer.Fail(u"can't assign expression");
}

// Reads the left side without loading it, since only the next token tells whether it is read or
// assigned. The right side goes through Expression again, so "a = b = 1" groups from the right.
Compiler::Expr Compiler::Assignment()
{
    NestingGuard guard(m_nesting, m_lexer);
    Expr target = Ternary();
    Token token = m_lexer.m_token;
    Op compound = Op::Count;
    switch (token)
    {
    case static_cast<Token>('='): break;
    case Token::NewSlot: break;
    case Token::PlusEqual: compound = Op::Add; break;
    case Token::MinusEqual: compound = Op::Sub; break;
    case Token::TimesEqual: compound = Op::Mul; break;
    case Token::DivideEqual: compound = Op::Div; break;
    case Token::ModuloEqual: compound = Op::Mod; break;
    default: return target;
    }
    CheckAssignable(target);
    Next();
    if (token == Token::NewSlot)
    {
        switch (target.kind)
        {
        case Kind::Var:
            Expression();
            Emit(Op::NewSlotVar, target.index);
            break;
        case Kind::MemberK:
            // NewSlot wants object, key and value in this order, so the name is pushed before the
            // value is compiled. SetK in Store carries the name itself and needs no such push.
            Emit(Op::PushConst, target.index, 1);
            Expression();
            Emit(Op::NewSlot, 0, -2);
            break;
        case Kind::Member:
            Expression();
            Emit(Op::NewSlot, 0, -2);
            break;
        default: m_lexer.Fail(u"can't 'create' a local slot");
        }
        return {};
    }
    if (compound == Op::Count)
    {
        Expression();
        Store(target);
        return {};
    }
    switch (target.kind)
    {
    case Kind::MemberK:
        // The object is needed twice, to read and to write. For "o.x += y" the stack goes from o
        // to o o, then o x, o x y, o sum, and SetK leaves the sum.
        Emit(Op::Dup, 0, 1);
        Emit(Op::GetK, target.index);
        break;
    case Kind::Member:
        // Same as above, but object and key are both on the stack and both have to survive the
        // read.
        Emit(Op::Dup2, 0, 2);
        Emit(Op::Get, 0, -1);
        break;
    // Loading does not alter target, so the same Expr can be stored to afterwards.
    default: Discharge(target); break;
    }
    Expression();
    if (compound == Op::Add && target.kind == Kind::Local)
    {
        // The sum and its store in one, where a text built with += can grow in place.
        Emit(Op::AddLocal, target.index, -1);
        return {};
    }
    Emit(compound, 0, -1);
    Store(target);
    return {};
}

// Writes the top value to the target and leaves it on the stack as the result of the assignment.
// Member targets also give up the object, and the key if it is on the stack.
void Compiler::Store(const Expr& expr)
{
    switch (expr.kind)
    {
    case Kind::Local: Emit(Op::StoreLocal, expr.index); break;
    case Kind::Outer: Emit(Op::StoreOuter, expr.index); break;
    case Kind::Var: Emit(Op::SetVar, expr.index); break;
    case Kind::MemberK: Emit(Op::SetK, expr.index, -1); break;
    case Kind::Member: Emit(Op::Set, 0, -2); break;
    case Kind::Value: m_lexer.Fail(u"can't assign expression");
    }
}

Compiler::Expr Compiler::Ternary()
{
    Expr condition = Binary(1);
    if (!Is('?'))
        return condition;
    Discharge(condition);
    Next();
    std::size_t otherwise = Emit(Op::JumpIfFalse, 0, -1);
    Expression();
    std::size_t end = Emit(Op::Jump);
    // Only one branch runs, but both are compiled in sequence. Taking the first branch's value off
    // the count makes the second one start at the same depth.
    Adjust(-1);
    Expect(':');
    Patch(otherwise);
    Expression();
    Patch(end);
    return {};
}

// Climbs by precedence. In "a + b * c" the right side of + is read by Binary(10), which still
// accepts *. In "a - b - c" that Binary(10) stops at the second minus (9), so the chain groups
// from the left.
Compiler::Expr Compiler::Binary(int precedence)
{
    Expr left = Unary();
    for (;;)
    {
        const BinaryOperator* op = FindBinary(m_lexer.m_token);
        if (!op || op->precedence < precedence)
            return left;
        // Lives for one round of the loop, so a long flat chain does not use up the nesting limit.
        NestingGuard guard(m_nesting, m_lexer);
        Discharge(left);
        Next();
        if (op->op == Op::AndJump || op->op == Op::OrJump)
        {
            // On the jump the left value stays as the result; otherwise it is dropped and the
            // right one takes its place. Both ways reach the target with one value, so the depth
            // is counted for the path that falls through.
            std::size_t jump = Emit(op->op, 0, -1);
            Expr right = Binary(op->precedence + 1);
            Discharge(right);
            Patch(jump);
        }
        else
        {
            std::size_t start = Here();
            Expr right = Binary(op->precedence + 1);
            Discharge(right);
            FunctionProto* proto = m_function->Proto();
            Op fused = FusedWithInteger(op->op);
            // Exactly one new instruction, a PushInt, means the right side was a plain literal,
            // possibly negated. "n + 5" becomes a load of n and AddI 5, while "n + 5 * k" has more
            // instructions and keeps the general form.
            if (fused != Op::Count && Here() == start + 1 && proto->m_code.back().op == Op::PushInt)
            {
                // The right operand is just an integer literal: one instruction does both.
                proto->m_code.back().op = fused;
                // The literal is no longer pushed, so its place on the stack is given back.
                Adjust(-1);
            }
            else
            {
                Emit(op->op, 0, -1);
            }
        }
        left = {};
    }
}

// Prefix operators call Unary again for their operand, so they can be stacked, as in "!-x". The
// guard counts these levels too.
Compiler::Expr Compiler::Unary()
{
    NestingGuard guard(m_nesting, m_lexer);
    Op op = Op::Count;
    switch (m_lexer.m_token)
    {
    case static_cast<Token>('-'):
        Next();
        if (Is(Token::Integer) || Is(Token::Float))
        {
            // Folded so that the smallest integer can be written.
            Expr literal = Postfix();
            FunctionProto* proto = m_function->Proto();
            Instruction& last = proto->m_code.back();
            if (literal.kind == Kind::Value && (last.op == Op::PushInt || last.op == Op::PushFloat) &&
                proto->m_code.size() == Here())
            {
                // Negated as unsigned, because negating the smallest signed integer would
                // overflow: -2147483648 simply maps to itself.
                if (last.op == Op::PushInt)
                    last.a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(last.a));
                else
                    last.a = std::bit_cast<std::int32_t>(-std::bit_cast<float>(last.a));
                return {};
            }
            Discharge(literal);
            Emit(Op::Neg);
            return {};
        }
        op = Op::Neg;
        break;
    case static_cast<Token>('!'): Next(); op = Op::Not; break;
    case static_cast<Token>('~'): Next(); op = Op::BitNot; break;
    case Token::Typeof: Next(); op = Op::TypeOf; break;
    case Token::Clone: Next(); op = Op::Clone; break;
    case Token::Resume: Next(); op = Op::Resume; break;
    case Token::Delete:
    {
        Next();
        Expr target = Unary();
        // Delete works on an object and a key on the stack, so a key held in the Expr is pushed
        // first. Locals, free variables and plain names cannot be deleted.
        if (target.kind == Kind::MemberK)
            Emit(Op::PushConst, target.index, 1);
        else if (target.kind != Kind::Member)
            m_lexer.Fail(u"can't delete an expression");
        Emit(Op::Delete, 0, -1);
        return {};
    }
    case Token::PlusPlus:
    case Token::MinusMinus:
    {
        std::int32_t delta = Is(Token::PlusPlus) ? 1 : -1;
        Next();
        Expr target = Unary();
        CheckAssignable(target);
        Increment(target, delta, false);
        return {};
    }
    default: return Postfix();
    }
    Expr operand = Unary();
    Discharge(operand);
    Emit(op);
    return {};
}

// Handles both the prefix and the suffix form and leaves one value. The step, 1 or -1, travels in
// operand b; the number before it is the change in depth.
void Compiler::Increment(const Expr& expr, std::int32_t delta, bool post)
{
    switch (expr.kind)
    {
    case Kind::Local: Emit(post ? Op::PostIncLocal : Op::IncLocal, expr.index, 1, delta); break;
    case Kind::Outer: Emit(post ? Op::PostIncOuter : Op::IncOuter, expr.index, 1, delta); break;
    case Kind::Var: Emit(post ? Op::PostIncVar : Op::IncVar, expr.index, 1, delta); break;
    case Kind::MemberK:
        Emit(Op::PushConst, expr.index, 1);
        Emit(post ? Op::PostIncMember : Op::IncMember, 0, -1, delta);
        break;
    case Kind::Member: Emit(post ? Op::PostIncMember : Op::IncMember, 0, -1, delta); break;
    case Kind::Value: m_lexer.Fail(u"can't assign expression");
    }
}

// Applies member access, indexing, calls and suffix steps from left to right. A pending reference
// is loaded only when something follows that needs its value. An opening bracket or ++ on a new
// line starts a new statement, whereas a dot continues the old one.
Compiler::Expr Compiler::Postfix()
{
    Expr expr = Primary();
    for (;;)
    {
        if (Is('.'))
        {
            Next();
            Discharge(expr);
            // Discharge emits nothing for a value, so a PushBase at the end of the code shows that
            // the object is "base". The flag lets a call keep the current "this".
            bool isBase = expr.kind == Kind::Value && !m_function->Proto()->m_code.empty() &&
                          m_function->Proto()->m_code.back().op == Op::PushBase;
            std::u16string name = ExpectIdentifier();
            expr = {Kind::MemberK, Constant(name), isBase};
        }
        else if (Is('[') && !m_lexer.m_newLineBefore)
        {
            Next();
            Discharge(expr);
            Expression();
            Expect(']');
            expr = {Kind::Member, 0};
        }
        else if (Is('(') && !m_lexer.m_newLineBefore)
        {
            NestingGuard guard(m_nesting, m_lexer);
            // Each of these branches must leave two values, the function and then its "this". A
            // method gets the object it was read from, a base method the current "this", and any
            // other value the current "this" as well.
            if (expr.kind == Kind::MemberK && expr.baseObject)
            {
                Emit(Op::GetK, expr.index);
                Emit(Op::PushThis, 0, 1);
            }
            else if (expr.kind == Kind::MemberK)
            {
                Emit(Op::GetMethodK, expr.index, 1);
            }
            else if (expr.kind == Kind::Member)
            {
                Emit(Op::GetMethod);
            }
            else if (expr.kind == Kind::Var)
            {
                Emit(Op::GetVarThis, expr.index, 2);
            }
            else
            {
                Discharge(expr);
                Emit(Op::PushThis, 0, 1);
            }
            CallArguments(2);
            expr = {};
        }
        else if ((Is(Token::PlusPlus) || Is(Token::MinusMinus)) && !m_lexer.m_newLineBefore && expr.kind != Kind::Value)
        {
            std::int32_t delta = Is(Token::PlusPlus) ? 1 : -1;
            Next();
            Increment(expr, delta, true);
            return {};
        }
        else
        {
            return expr;
        }
    }
}

// Expects function and "this" on the stack. For f(1, 2) there are four values; Call gets 3, the
// arguments with "this", and the depth falls by 2 + 2 - 1 = 3, leaving the result. A trailing
// comma is accepted.
void Compiler::CallArguments(std::int32_t thisAndCallee)
{
    Next();
    std::int32_t count = 0;
    while (!Is(')'))
    {
        Expression();
        ++count;
        if (Is(','))
            Next();
        else if (!Is(')'))
            m_lexer.Fail(u"expected ')'");
    }
    Next();
    Emit(Op::Call, count + 1, -(count + thisAndCallee - 1));
}

// Searches the locals from the newest, so inner names hide outer ones, then the free variables.
// Anything else is looked up by name at run time, including locals of an enclosing function that
// were not listed as free variables.
Compiler::Expr Compiler::Resolve(const std::u16string& name)
{
    const std::vector<Local>& locals = m_function->locals;
    for (auto it = locals.rbegin(); it != locals.rend(); ++it)
        if (it->name == name)
            return {Kind::Local, it->slot};
    const std::vector<std::u16string>& outers = m_function->outers;
    for (std::size_t i = 0; i < outers.size(); ++i)
        if (outers[i] == name)
            return {Kind::Outer, static_cast<std::int32_t>(i)};
    return {Kind::Var, Constant(name)};
}

// A negative slot marks a function without variable arguments. The keyword is only used for the
// message.
std::int32_t Compiler::VarArgSlot(std::u16string_view keyword)
{
    if (m_function->varArgSlot < 0)
        m_lexer.Fail(u"'" + std::u16string(keyword) + u"' is only valid in a function with variable arguments");
    return m_function->varArgSlot;
}

// Literals and bracketed forms push their value at once, while names and "::" members come back as
// pending references.
Compiler::Expr Compiler::Primary()
{
    switch (m_lexer.m_token)
    {
    case Token::Integer:
        // Emitted before Next, which would overwrite the token's value in the lexer.
        Emit(Op::PushInt, m_lexer.m_integer, 1);
        Next();
        return {};
    case Token::Float:
        Emit(Op::PushFloat, std::bit_cast<std::int32_t>(m_lexer.m_float), 1);
        Next();
        return {};
    case Token::String:
        Emit(Op::PushConst, Constant(m_lexer.m_text), 1);
        Next();
        return {};
    case Token::Null: Next(); Emit(Op::PushNull, 0, 1); return {};
    case Token::True: Next(); Emit(Op::PushTrue, 0, 1); return {};
    case Token::False: Next(); Emit(Op::PushFalse, 0, 1); return {};
    case Token::This: Next(); Emit(Op::PushThis, 0, 1); return {};
    case Token::Base: Next(); Emit(Op::PushBase, 0, 1); return {};
    case Token::Vargc:
        Next();
        Emit(Op::VarArgCount, VarArgSlot(u"vargc"), 1);
        return {};
    case Token::Vargv:
    {
        Next();
        std::int32_t slot = VarArgSlot(u"vargv");
        if (!Is('['))
            m_lexer.Fail(u"'vargv' must be indexed");
        Next();
        Emit(Op::LoadLocal, slot, 1);
        Expression();
        Expect(']');
        Emit(Op::Get, 0, -1);
        return {};
    }
    case Token::Identifier:
    {
        std::u16string name = m_lexer.m_text;
        Next();
        return Resolve(name);
    }
    case Token::DoubleColon:
    {
        Next();
        Emit(Op::PushRoot, 0, 1);
        return {Kind::MemberK, Constant(ExpectIdentifier())};
    }
    case static_cast<Token>('('):
    {
        Next();
        // Parentheses turn a reference into a plain value: "(a) = 1" is refused, and "(o.f)()" is
        // called with the current "this" instead of o.
        Expression();
        Expect(')');
        return {};
    }
    case static_cast<Token>('['):
    {
        Next();
        Emit(Op::NewArray, 0, 1);
        while (!Is(']'))
        {
            Expression();
            // Takes the element and keeps the array on the stack for the next one.
            Emit(Op::ArrayPush, 0, -1);
            if (Is(','))
                Next();
            else if (!Is(']'))
                m_lexer.Fail(u"expected ']'");
        }
        Next();
        return {};
    }
    case static_cast<Token>('{'): TableLiteral(); return {};
    case Token::Function:
        Next();
        FunctionBody(u"", true);
        return {};
    case Token::Class:
        Next();
        ClassBody();
        return {};
    default: m_lexer.Fail(u"expression expected");
    }
}

// Adds entries to a table that stays on the stack. Each form pushes a key and then a value for
// TableSlot; a line break may stand in for the comma between entries.
void Compiler::TableLiteral()
{
    Next();
    Emit(Op::NewTable, 0, 1);
    while (!Is('}'))
    {
        if (Is(Token::Function))
        {
            Next();
            std::u16string name = ExpectIdentifier();
            Emit(Op::PushConst, Constant(name), 1);
            FunctionBody(name, true);
        }
        else if (Is('['))
        {
            Next();
            Expression();
            Expect(']');
            Expect('=');
            Expression();
        }
        else
        {
            std::u16string name;
            if (Is(Token::String))
            {
                name = m_lexer.m_text;
                Next();
                if (!Is(':') && !Is('='))
                    m_lexer.Fail(u"expected '='");
                Next();
            }
            else
            {
                name = ExpectIdentifier();
                Expect('=');
            }
            Emit(Op::PushConst, Constant(name), 1);
            Expression();
        }
        Emit(Op::TableSlot, 0, -2);
        if (Is(','))
            Next();
        else if (!Is('}') && !m_lexer.m_newLineBefore)
            m_lexer.Fail(u"expected '}'");
    }
    Next();
}

// Compiles parameters, free variables and body into a new prototype and leaves a closure on the
// enclosing function's stack. The body is a single statement, usually a block.
void Compiler::FunctionBody(std::u16string name, bool allowFreeVariables)
{
    NestingGuard guard(m_nesting, m_lexer);
    auto state = std::make_unique<FunctionState>();
    state->proto = Value::FromObject(new FunctionProto());
    FunctionProto* proto = state->Proto();
    proto->m_name = name;
    proto->m_sourceName = m_sourceName;
    state->locals.push_back({u"this", 0, RecordLocal(*state, u"this", 0)});
    Expect('(');
    bool varParams = false;
    while (!Is(')'))
    {
        if (Is(Token::Ellipsis))
        {
            Next();
            if (!Is(')'))
                m_lexer.Fail(u"expected ')'");
            varParams = true;
            break;
        }
        std::u16string parameter = ExpectIdentifier();
        // Parameters take consecutive slots without any code, as the arguments are expected in
        // place when the body starts.
        std::int32_t info = RecordLocal(*state, parameter, state->depth);
        state->locals.push_back({std::move(parameter), state->depth, info});
        ++state->depth;
        if (Is(','))
            Next();
        else if (!Is(')'))
            m_lexer.Fail(u"expected ')'");
    }
    Next();
    // Taken before the slot for the extra arguments is added, so that slot is not counted as a
    // parameter.
    proto->m_parameterCount = state->depth;
    if (varParams)
    {
        // The extra arguments' array: a slot no name can reach, read by vargc and vargv.
        proto->m_flags |= FunctionProto::kVarParams;
        state->varArgSlot = state->depth++;
        state->locals.push_back({u"vargv", state->varArgSlot});
    }
    // The slots in use at entry count towards the stack need even if the body pushes nothing.
    proto->m_maxStack = state->depth;
    if (allowFreeVariables && Is(':'))
    {
        Next();
        Expect('(');
        while (!Is(')'))
        {
            std::u16string outer = ExpectIdentifier();
            // Each free variable takes the value the name has in the enclosing function now.
            Discharge(Resolve(outer));
            state->outers.push_back(std::move(outer));
            if (Is(','))
                Next();
            else if (!Is(')'))
                m_lexer.Fail(u"expected ')'");
        }
        Next();
    }
    proto->m_outerCount = static_cast<std::int32_t>(state->outers.size());
    // This pointer stays valid when m_functions grows, because the vector holds owning pointers
    // and not the states themselves.
    FunctionState* parent = m_function;
    m_functions.push_back(std::move(state));
    m_function = m_functions.back().get();
    if (m_debugInfo)
        Emit(Op::DebugHook, u'c', 0, m_lexer.m_line);
    Statement();
    FinishFunction();
    // Keeps the prototype alive when the state is removed on the next line.
    Value done = m_function->proto;
    m_functions.pop_back();
    m_function = parent;
    FunctionProto* parentProto = m_function->Proto();
    parentProto->m_functions.push_back(done);
    std::int32_t outers = done.AsProto()->m_outerCount;
    // Takes the free variables' values and pushes the closure: with two of them the depth changes
    // by 1 - 2 = -1.
    Emit(Op::MakeClosure, static_cast<std::int32_t>(parentProto->m_functions.size() - 1), 1 - outers);
}

// Emits the load for a pending reference and nothing for a value. A named member replaces its
// object, so the depth stays; an indexed one takes object and key and gives one value. The Expr is
// unchanged, so discharging it twice would load it twice.
void Compiler::Discharge(const Expr& expr)
{
    switch (expr.kind)
    {
    case Kind::Value: break;
    case Kind::Local: Emit(Op::LoadLocal, expr.index, 1); break;
    case Kind::Outer: Emit(Op::LoadOuter, expr.index, 1); break;
    case Kind::Var: Emit(Op::GetVar, expr.index, 1); break;
    case Kind::MemberK: Emit(Op::GetK, expr.index); break;
    case Kind::Member: Emit(Op::Get, 0, -1); break;
    }
}

} // namespace Corvanth::Script
