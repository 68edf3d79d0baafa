/*
 * Turns char16_t script text into tokens, one per call to Next. Each call skips spaces and
 * comments, records where the token starts, and then lets the first characters choose between the
 * identifier, number, string and operator paths. The result is left in fields: m_token gives the
 * kind, and m_text, m_integer or m_float holds the value where there is one. Next clears m_text,
 * so a caller that still needs a token's text must take it before asking for the next token. Text
 * is consumed through Advance, which keeps line and column in step with the position, and
 * malformed input ends in a thrown CompileFailure.
 */
#include "script/vm/Lexer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace Corvanth::Script
{

namespace
{

const std::unordered_map<std::u16string_view, Token>& Keywords()
{
    // Built once, on the first call. The keys are views of string literals, which live as long as
    // the program, so a key made from a temporary string would dangle here.
    static const std::unordered_map<std::u16string_view, Token> keywords{
        {u"while", Token::While}, {u"do", Token::Do}, {u"if", Token::If}, {u"else", Token::Else},
        {u"break", Token::Break}, {u"continue", Token::Continue}, {u"return", Token::Return},
        {u"null", Token::Null}, {u"function", Token::Function}, {u"local", Token::Local},
        {u"for", Token::For}, {u"foreach", Token::Foreach}, {u"in", Token::In},
        {u"typeof", Token::Typeof}, {u"base", Token::Base}, {u"delete", Token::Delete},
        {u"try", Token::Try}, {u"catch", Token::Catch}, {u"throw", Token::Throw},
        {u"clone", Token::Clone}, {u"yield", Token::Yield}, {u"resume", Token::Resume},
        {u"switch", Token::Switch}, {u"case", Token::Case}, {u"default", Token::Default},
        {u"this", Token::This}, {u"class", Token::Class}, {u"extends", Token::Extends},
        {u"constructor", Token::Constructor}, {u"instanceof", Token::Instanceof},
        {u"true", Token::True}, {u"false", Token::False}, {u"static", Token::Static},
        {u"enum", Token::Enum}, {u"const", Token::Const}, {u"vargc", Token::Vargc}, {u"vargv", Token::Vargv},
    };
    return keywords;
}

// ASCII letters and underscore only. Any other letter outside a string or comment falls through
// Next to its "unexpected character" failure.
bool IsIdentifierStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Returns -1 for a character that is not a hex digit, so the result serves both as the test and as
// the value.
int HexValue(char16_t c)
{
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

Lexer::Lexer(std::u16string_view text) : m_source(text) {}

// Reports the start of the current token, not the character reached, because Next sets m_line and
// m_column before any reader runs.
void Lexer::Fail(std::u16string description) const
{
    throw CompileFailure{std::move(description), m_line, m_column};
}

// For errors found while m_line and m_column still describe the previous token, as in an unclosed
// comment.
void Lexer::FailAt(std::u16string description, SQInteger line, SQInteger column) const
{
    throw CompileFailure{std::move(description), line, column};
}

// Must not be called at the end of the text, since it reads the current character. Only '\n'
// starts a new line, so "\r\n" counts once; columns count char16_t units, so a tab adds one and a
// surrogate pair two.
void Lexer::Advance()
{
    if (m_source[m_position] == u'\n')
    {
        ++m_currentLine;
        m_currentColumn = 1;
    }
    else
    {
        ++m_currentColumn;
    }
    ++m_position;
}

void Lexer::SkipSpaceAndComments()
{
    for (;;)
    {
        char16_t c = Peek();
        if (AtEnd())
            return;
        if (c == u'\n')
        {
            m_newLineBefore = true;
            Advance();
        }
        else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v')
        {
            Advance();
        }
        else if (c == u'#' || (c == u'/' && Peek(1) == u'/'))
        {
            // Stops in front of the newline so that the next pass of the outer loop consumes it
            // and sets m_newLineBefore.
            while (!AtEnd() && Peek() != u'\n')
                Advance();
        }
        else if (c == u'/' && Peek(1) == u'*')
        {
            // Kept so that an unclosed comment is reported where it opens rather than at the end
            // of the text.
            SQInteger line = m_currentLine, column = m_currentColumn;
            Advance();
            Advance();
            while (!(Peek() == u'*' && Peek(1) == u'/'))
            {
                if (AtEnd())
                    FailAt(u"missing \"*/\" in comment", line, column);
                // A line break inside a block comment separates tokens just as one outside it
                // does.
                if (Peek() == u'\n')
                    m_newLineBefore = true;
                Advance();
            }
            Advance();
            Advance();
        }
        else
        {
            return;
        }
    }
}

void Lexer::Next()
{
    m_newLineBefore = false;
    SkipSpaceAndComments();
    m_line = m_currentLine;
    m_column = m_currentColumn;
    m_text.clear();
    if (AtEnd())
    {
        m_token = Token::End;
        return;
    }
    char16_t c = Peek();
    if (IsIdentifierStart(c))
    {
        ReadIdentifier();
        return;
    }
    if (IsDigit(c))
    {
        ReadNumber();
        return;
    }
    if (c == u'"' || c == u'\'')
    {
        ReadString(c, false);
        return;
    }
    // An '@' without a double quote after it matches nothing below and ends as an unexpected
    // character.
    if (c == u'@' && Peek(1) == u'"')
    {
        // Skips the '@', because ReadString expects to start on the opening quote.
        Advance();
        ReadString(u'"', true);
        return;
    }
    struct Pair
    {
        char16_t first;
        char16_t second;
        Token token;
    };
    // No two entries share both characters, so their order is free. They are tried before the
    // single characters, so "a<-1" gives a, NewSlot and 1, not a comparison with minus one.
    static const Pair pairs[] = {
        {u'=', u'=', Token::Equal}, {u'!', u'=', Token::NotEqual}, {u'<', u'=', Token::LessEqual},
        {u'>', u'=', Token::GreaterEqual}, {u'&', u'&', Token::And}, {u'|', u'|', Token::Or},
        {u'<', u'-', Token::NewSlot}, {u'+', u'=', Token::PlusEqual}, {u'-', u'=', Token::MinusEqual},
        {u'*', u'=', Token::TimesEqual}, {u'/', u'=', Token::DivideEqual}, {u'%', u'=', Token::ModuloEqual},
        {u'+', u'+', Token::PlusPlus}, {u'-', u'-', Token::MinusMinus}, {u'<', u'<', Token::ShiftLeft},
        {u':', u':', Token::DoubleColon},
    };
    if (c == u'>' && Peek(1) == u'>')
    {
        Advance();
        Advance();
        // The longest match wins: ">>>" becomes one UShiftRight instead of ShiftRight followed by
        // '>'.
        if (Peek() == u'>')
        {
            Advance();
            m_token = Token::UShiftRight;
        }
        else
        {
            m_token = Token::ShiftRight;
        }
        return;
    }
    // Attribute brackets; "</*" and "<//" still begin a comment after a less-than.
    if (c == u'<' && Peek(1) == u'/' && Peek(2) != u'*' && Peek(2) != u'/')
    {
        Advance();
        Advance();
        m_token = Token::AttributeOpen;
        return;
    }
    if (c == u'/' && Peek(1) == u'>')
    {
        Advance();
        Advance();
        m_token = Token::AttributeClose;
        return;
    }
    // Needs all three dots; ".." comes out as two separate '.' tokens.
    if (c == u'.' && Peek(1) == u'.' && Peek(2) == u'.')
    {
        Advance();
        Advance();
        Advance();
        m_token = Token::Ellipsis;
        return;
    }
    for (const Pair& pair : pairs)
        if (c == pair.first && Peek(1) == pair.second)
        {
            Advance();
            Advance();
            m_token = pair.token;
            return;
        }
    static const std::u16string_view singles = u"+-*/%<>=!~&|^?:;,.()[]{}";
    if (singles.find(c) != std::u16string_view::npos)
    {
        Advance();
        // A single-character token has its character code as its value, so the named Token values
        // must stay clear of these codes.
        m_token = static_cast<Token>(c);
        return;
    }
    std::u16string description = u"unexpected character '";
    description += c;
    description += u"'";
    Fail(description);
}

void Lexer::ReadIdentifier()
{
    std::size_t start = m_position;
    // The whole word is read before the keyword lookup, so "format" stays an identifier although
    // it begins with "for". There is no AtEnd test here, so Peek must not yield an identifier
    // character past the end.
    while (IsIdentifierStart(Peek()) || IsDigit(Peek()))
        Advance();
    m_text.assign(m_source.substr(start, m_position - start));
    auto found = Keywords().find(m_text);
    m_token = found == Keywords().end() ? Token::Identifier : found->second;
}

void Lexer::ReadNumber()
{
    std::uint64_t value = 0;
    if (Peek() == u'0' && (Peek(1) == u'x' || Peek(1) == u'X'))
    {
        Advance();
        Advance();
        if (HexValue(Peek()) < 0)
            Fail(u"expected hex number");
        while (HexValue(Peek()) >= 0)
        {
            value = (value << 4) | static_cast<std::uint64_t>(HexValue(Peek()));
            // Keeps the low 32 bits after each digit: 0x123456789 ends as 0x23456789, with no
            // error for the overflow.
            value &= 0xFFFFFFFFull;
            Advance();
        }
        m_token = Token::Integer;
        m_integer = static_cast<SQInteger>(static_cast<std::uint32_t>(value));
        return;
    }
    std::string digits;
    bool isFloat = false;
    while (IsDigit(Peek()))
    {
        digits += static_cast<char>(Peek());
        Advance();
    }
    // The dot belongs to the number only if a digit follows, so "1.x" gives 1, '.' and x.
    if (Peek() == u'.' && IsDigit(Peek(1)))
    {
        isFloat = true;
        digits += '.';
        Advance();
        while (IsDigit(Peek()))
        {
            digits += static_cast<char>(Peek());
            Advance();
        }
    }
    if (Peek() == u'e' || Peek() == u'E')
    {
        // Looks past an optional sign before consuming anything. "2e+3" has ahead = 2 and finds
        // the 3, so it is a float even without a dot; "2e+" leaves the 'e' unread and fails the
        // check below.
        std::size_t ahead = 1;
        if (Peek(1) == u'+' || Peek(1) == u'-')
            ahead = 2;
        if (IsDigit(Peek(ahead)))
        {
            isFloat = true;
            for (std::size_t i = 0; i < ahead; ++i)
            {
                digits += static_cast<char>(Peek());
                Advance();
            }
            while (IsDigit(Peek()))
            {
                digits += static_cast<char>(Peek());
                Advance();
            }
        }
    }
    if (IsIdentifierStart(Peek()))
        Fail(u"invalid number");
    if (isFloat)
    {
        m_token = Token::Float;
        m_float = std::strtof(digits.c_str(), nullptr);
        return;
    }
    // Wraps modulo 2^32, so 4294967297 becomes 1. A leading zero has no special meaning: "010" is
    // ten.
    for (char digit : digits)
        value = (value * 10 + static_cast<std::uint64_t>(digit - '0')) & 0xFFFFFFFFull;
    m_token = Token::Integer;
    m_integer = static_cast<SQInteger>(static_cast<std::uint32_t>(value));
}

// Reads both string and character literals, starting on the opening quote and appending to the
// m_text that Next has emptied. Verbatim text may span lines and keeps backslashes as they are.
void Lexer::ReadString(char16_t quote, bool verbatim)
{
    Advance();
    for (;;)
    {
        if (AtEnd())
            Fail(u"unfinished string");
        char16_t c = Peek();
        if (c == u'\n' && !verbatim)
            Fail(u"newline in a constant");
        if (c == quote)
        {
            Advance();
            // In verbatim text a doubled quote stands for one quote character, so @"a""b" yields
            // a"b; a lone quote ends the string.
            if (verbatim && Peek() == quote)
            {
                m_text += quote;
                Advance();
                continue;
            }
            break;
        }
        if (c == u'\\' && !verbatim)
        {
            Advance();
            if (AtEnd())
                Fail(u"unfinished string");
            char16_t escaped = Peek();
            Advance();
            switch (escaped)
            {
            case u't': m_text += u'\t'; break;
            case u'n': m_text += u'\n'; break;
            case u'r': m_text += u'\r'; break;
            case u'a': m_text += u'\a'; break;
            case u'b': m_text += u'\b'; break;
            case u'f': m_text += u'\f'; break;
            case u'v': m_text += u'\v'; break;
            case u'0': m_text += u'\0'; break;
            case u'\\': m_text += u'\\'; break;
            case u'"': m_text += u'"'; break;
            case u'\'': m_text += u'\''; break;
            case u'x':
            {
                unsigned code = 0;
                int count = 0;
                // Takes as many hex digits as follow, up to four: \x41 is 'A', but \x41B is the
                // single unit 0x41B. Writing \x0041B gives 'A' and then 'B'.
                while (count < 4 && HexValue(Peek()) >= 0)
                {
                    code = code * 16 + static_cast<unsigned>(HexValue(Peek()));
                    Advance();
                    ++count;
                }
                if (count == 0)
                    Fail(u"hexadecimal number expected");
                m_text += static_cast<char16_t>(code);
                break;
            }
            default: Fail(u"unrecognised escaper char");
            }
            continue;
        }
        m_text += c;
        Advance();
    }
    // A single-quoted literal is an integer, so 'A' yields 65. The length is checked after escapes
    // are resolved, so '\n' passes, while '' and 'ab' fail.
    if (quote == u'\'')
    {
        if (m_text.size() != 1)
            Fail(u"invalid character constant");
        m_token = Token::Integer;
        m_integer = m_text[0];
        return;
    }
    m_token = Token::String;
}

} // namespace Corvanth::Script
