#pragma once
// Splits UTF-16 script text into tokens with their 1-based line and column (UTF-16 units).
// Malformed text throws CompileFailure at the offending character.

#include "script/vm/Value.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace Corvanth::Script
{

struct CompileFailure
{
    std::u16string description;
    SQInteger line;
    SQInteger column;
};

enum class Token
{
    // One-character operators and punctuation use their character value.
    LeftParen = '(',
    Minus = '-',
    Semicolon = ';',
    Assign = '=',
    Not = '!',
    LeftBracket = '[',
    LeftBrace = '{',
    Tilde = '~',
    End = 300,
    Identifier,
    Integer,
    Float,
    String,
    // Keywords.
    While, Do, If, Else, Break, Continue, Return, Null, Function, Local, For, Foreach, In,
    Typeof, Base, Delete, Try, Catch, Throw, Clone, Yield, Resume, Switch, Case, Default, This,
    Class, Extends, Constructor, Instanceof, True, False, Static, Enum, Const, Vargc, Vargv,
    Equal = 400,     // ==
    NotEqual,        // !=
    LessEqual,       // <=
    GreaterEqual,    // >=
    And,             // &&
    Or,              // ||
    NewSlot,         // <-
    PlusEqual,
    MinusEqual,
    TimesEqual,
    DivideEqual,
    ModuloEqual,
    PlusPlus,
    MinusMinus,
    ShiftLeft,
    ShiftRight,
    UShiftRight,
    DoubleColon,
    Ellipsis,
    AttributeOpen,  // </
    AttributeClose, // />
};

class Lexer
{
public:
    explicit Lexer(std::u16string_view text);

    // Reads the next token; its kind, text or number and position become current.
    void Next();

    Token m_token = Token::End;
    std::u16string m_text;
    SQInteger m_integer = 0;
    SQFloat m_float = 0;
    SQInteger m_line = 1;
    SQInteger m_column = 1;
    // Whether a line end came between the previous token and this one.
    bool m_newLineBefore = false;

    [[noreturn]] void Fail(std::u16string description) const;
    [[noreturn]] void FailAt(std::u16string description, SQInteger line, SQInteger column) const;

private:
    char16_t Peek(std::size_t ahead = 0) const
    {
        return m_position + ahead < m_source.size() ? m_source[m_position + ahead] : u'\0';
    }
    bool AtEnd() const { return m_position >= m_source.size(); }
    void Advance();
    void SkipSpaceAndComments();
    void ReadNumber();
    void ReadString(char16_t quote, bool verbatim);
    void ReadIdentifier();

    std::u16string_view m_source;
    std::size_t m_position = 0;
    SQInteger m_currentLine = 1;
    SQInteger m_currentColumn = 1;
};

} // namespace Corvanth::Script
