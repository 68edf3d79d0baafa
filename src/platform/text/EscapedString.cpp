/*
 * Turns marked-up text into plain text plus colour spans, and escapes plain text for the way back.
 * Parse reads the input from left to right and hands characters and colour commands to a
 * ColorSpanBuilder, which writes straight into the caller's outputs. The builder's Finish has to
 * come last: it closes the span still open and checks that pushes and pops balance.
 */
#include "EscapedString.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr char16_t kEscape = u'^';

[[noreturn]] void Fail(const char* complaint)
{
    throw std::invalid_argument(std::string("string: ") + complaint);
}

// The state of one parse: the plain text and spans written so far, the colour stack and the open
// span.
class ColorSpanBuilder
{
public:
    ColorSpanBuilder(std::u16string& text, ColorSpans& spans, Color initialColor)
        : m_text(text), m_spans(spans)
    {
        // The bottom entry is the initial colour. Pop refuses to remove it, so back() is valid
        // throughout the parse.
        m_stack.push_back(initialColor);
    }

    // Spans are opened and closed by characters, not by commands, so colour changes with no text
    // between them leave no empty span. In "a^p(c)^ob" the colour is back to the initial one
    // before b arrives, and one span 0..2 covers "ab".
    void AppendCharacter(char16_t character)
    {
        Color color = m_stack.back();
        if (m_open && ColorNotEquals(m_openColor, color))
            CloseSpan();
        if (!m_open)
        {
            m_open = true;
            m_openColor = color;
            m_openStart = static_cast<std::uint32_t>(m_text.size());
        }
        m_text.push_back(character);
    }

    void Push(Color color) { m_stack.push_back(color); }
    // Replaces the top colour without changing the height, so it needs no pop; at the bottom level
    // it replaces the initial colour for the rest of the text.
    void Set(Color color) { m_stack.back() = color; }
    void Pop()
    {
        if (m_stack.size() <= 1)
            Fail("Stack height already at minimum.");
        m_stack.pop_back();
    }

    void Finish()
    {
        // The last span is written before the height is checked, so it is in the output even when
        // the check throws.
        if (m_open)
            CloseSpan();
        if (m_stack.size() != 1)
            Fail("Stack height changed.");
    }

private:
    void CloseSpan()
    {
        // Runs before the next character is stored, so the text's size is the exclusive end of the
        // span.
        m_spans.Append(ColorSpan{m_openStart, static_cast<std::uint32_t>(m_text.size()), m_openColor});
        m_open = false;
    }

    std::u16string& m_text;
    ColorSpans& m_spans;
    std::vector<Color> m_stack;
    bool m_open = false;
    Color m_openColor;
    std::uint32_t m_openStart = 0;
};

} // namespace

void EscapedString::Parse(StorageObject* colorStorage, const std::u16string& escapedString,
                          std::u16string& string, ColorSpans& spans, Color initialColor)
{
    if (!colorStorage)
        ThrowNullPointerException("colorStorage");
    // Clearing the output would otherwise wipe the input before it is read.
    if (&string == &escapedString)
        Fail("Cannot be the same as escapedString.");
    string.clear();
    spans.Clear();
    ColorSpanBuilder builder(string, spans, initialColor);

    const std::size_t length = escapedString.size();
    std::size_t at = 0;
    while (at < length)
    {
        char16_t character = escapedString[at++];
        if (character != kEscape)
        {
            builder.AppendCharacter(character);
            continue;
        }
        if (at == length)
            Fail("Bad escaping (ended early).");
        char16_t code = escapedString[at++];
        switch (code)
        {
        case kEscape:
            builder.AppendCharacter(kEscape);
            break;
        case u'o':
            builder.Pop();
            break;
        case u'p':
        case u's':
        {
            if (at == length)
                Fail("Bad escaping on set (ended early).");
            if (escapedString[at] != u'(')
                Fail("Bad escaping on set (expected '(').");
            // The first ")" ends the colour, so a colour text cannot contain one. In "^p(red)" the
            // bracket is at 2 and close is 6, so three characters from index 3 are read and
            // parsing resumes at 7.
            std::size_t close = escapedString.find(u')', at + 1);
            if (close == std::u16string::npos)
                Fail("Bad escaping on set (')' missing).");
            Color color;
            ColorFromStorage(ToUtf8(std::u16string_view(escapedString).substr(at + 1, close - at - 1)),
                             colorStorage, color);
            if (code == u'p')
                builder.Push(color);
            else
                builder.Set(color);
            at = close + 1;
            break;
        }
        // Codes are case-sensitive: "^P" ends up here.
        default:
            Fail("Bad escaping (unrecognized code).");
        }
    }
    builder.Finish();
}

void EscapedString::Parse(StorageObject* colorStorage, const std::u16string& escapedString,
                          std::u16string& string, ColorSpans& spans)
{
    Parse(colorStorage, escapedString, string, spans, Color::FromArgb(255, 255, 255, 255));
}

std::u16string EscapedString::Escape(std::u16string_view text)
{
    std::u16string escaped;
    // Enough when nothing needs escaping; each "^" adds one more character.
    escaped.reserve(text.size());
    for (char16_t character : text)
    {
        escaped.push_back(character);
        if (character == kEscape)
            escaped.push_back(kEscape);
    }
    return escaped;
}

void EscapedString::FillPlaceholder(std::u16string& escapedTemplate, std::u16string_view name,
                                    std::u16string_view value)
{
    // Only the value is escaped; the name and the template are used as given.
    ReplacePlaceholder(escapedTemplate, name, Escape(value));
}

} // namespace Corvanth
