#pragma once
// Compiles script text into a function prototype for the stack interpreter. One pass, no tree:
// expressions are emitted as they are parsed. Errors throw CompileFailure.

#include "script/vm/FunctionProto.h"
#include "script/vm/Lexer.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvanth::Script
{

class Compiler
{
public:
    // With debug info the code calls the VM's debug hook at calls, new lines and returns.
    Compiler(std::u16string_view text, std::u16string_view sourceName, bool debugInfo = false);
    ~Compiler();

    // The prototype of the script's top-level function (one parameter: this).
    Value Compile();

private:
    enum class Kind
    {
        Value,   // on the stack
        Local,   // index: slot
        Outer,   // index: free variable
        Var,     // index: name constant
        MemberK, // object on the stack, index: key constant
        Member,  // object and key on the stack
    };
    struct Expr
    {
        Kind kind = Kind::Value;
        std::int32_t index = 0;
        // The member's object is `base`: calls pass the current this.
        bool baseObject = false;
    };
    struct Local
    {
        std::u16string name;
        std::int32_t slot;
        // Its entry in the prototype's local infos; -1 for the compiler's own slots.
        std::int32_t info = -1;
    };
    struct Loop
    {
        bool isLoop;
        std::int32_t depth;
        std::int32_t tryDepth;
        std::vector<std::size_t> breaks;
        std::vector<std::size_t> continues;
    };
    struct FunctionState
    {
        Value proto;
        FunctionProto* Proto() const { return proto.AsProto(); }
        std::vector<Local> locals;
        std::vector<std::u16string> outers;
        std::vector<Loop> loops;
        std::int32_t depth = 1;
        std::int32_t tryDepth = 0;
        // The slot of the extra arguments' array; -1 without variable arguments.
        std::int32_t varArgSlot = -1;
        // The line of the latest line event, with debug info.
        std::int32_t hookedLine = -1;
        // The latest forward jump target: an instruction there must not be merged into the one before.
        std::size_t lastTarget = SIZE_MAX;
        std::unordered_map<std::u16string, std::int32_t> constants;
    };

    // Tokens.
    void Next() { m_lexer.Next(); }
    bool Is(Token token) const { return m_lexer.m_token == token; }
    bool Is(char c) const { return m_lexer.m_token == static_cast<Token>(c); }
    void Expect(char c);
    std::u16string ExpectIdentifier();
    void EndStatement();

    // Emission.
    std::size_t Emit(Op op, std::int32_t a = 0, std::int32_t delta = 0, std::int32_t b = 0);
    void Patch(std::size_t at);
    std::size_t Here() const;
    void Adjust(std::int32_t delta);
    std::int32_t Constant(std::u16string_view text);
    void EmitPop(std::int32_t count);
    // A return, after the return event with debug info.
    void EmitReturn(Op op);
    // The function's closing return; every local still open lives to the end.
    void FinishFunction();
    std::int32_t RecordLocal(FunctionState& state, const std::u16string& name, std::int32_t slot);

    // Statements.
    void Statement();
    void Block();
    void LocalStatement();
    void IfStatement();
    void WhileStatement();
    void DoWhileStatement();
    void ForStatement();
    void ForeachStatement();
    void SwitchStatement();
    void BreakOrContinue(bool isBreak);
    void ReturnStatement();
    void FunctionStatement();
    void ClassStatement();
    // The slot a function or class statement creates (name, a.b.name): its container pushed.
    Expr DeclarationTarget(std::u16string& name);
    void StoreDeclaration(const Expr& target);
    void TryStatement();
    void BeginLoop(bool isLoop);
    void EndLoop(std::size_t continueTarget, std::size_t breakTarget);
    void DeclareLocal(std::u16string name);
    std::size_t OpenScope() const { return m_function->locals.size(); }
    void CloseScope(std::size_t mark);

    // Expressions.
    void Expression();
    Expr Assignment();
    Expr Ternary();
    Expr Binary(int precedence);
    Expr Unary();
    Expr Postfix();
    Expr Primary();
    void Discharge(const Expr& expr);
    void Store(const Expr& expr);
    void CheckAssignable(const Expr& expr);
    void Increment(const Expr& expr, std::int32_t delta, bool post);
    void CallArguments(std::int32_t thisAndCallee);
    void FunctionBody(std::u16string name, bool allowFreeVariables);
    void ClassBody();
    void Attributes();
    void TableLiteral();
    Expr Resolve(const std::u16string& name);
    std::int32_t VarArgSlot(std::u16string_view keyword);

    Lexer m_lexer;
    std::u16string m_sourceName;
    std::vector<std::unique_ptr<FunctionState>> m_functions;
    FunctionState* m_function = nullptr;
    std::unordered_map<std::u16string, Value> m_strings;
    int m_nesting = 0;
    bool m_debugInfo;
};

} // namespace Corvanth::Script
