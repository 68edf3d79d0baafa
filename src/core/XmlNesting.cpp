#include "core/XmlNesting.h"

namespace Corvanth
{

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What starts an element name for TinyXML: a letter, '_' or any byte of a multi-byte character.
bool StartsName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Index just past the end of a start tag beginning at `at` (the '<'), or npos; `empty` tells
// whether it ended with "/>". A quote opens a value only directly after '=' (and blanks).
std::size_t EndOfStartTag(std::string_view text, std::size_t at, bool& empty)
{
    bool afterEquals = false;
    for (std::size_t index = at + 1; index < text.size(); ++index)
    {
        const char c = text[index];
        if (afterEquals && (c == '"' || c == '\''))
        {
            const std::size_t close = text.find(c, index + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            index = close;
            afterEquals = false;
            continue;
        }
        if (c == '=')
        {
            afterEquals = true;
            continue;
        }
        if (!IsSpace(c))
            afterEquals = false;
        if (c == '>')
        {
            empty = text[index - 1] == '/';
            return index + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

bool IsXmlNestedDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    std::size_t index = 0;
    while ((index = text.find('<', index)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(index);
        std::size_t next;
        if (rest.starts_with("<!--"))
            next = text.find("-->", index + 4);
        else if (rest.starts_with("<![CDATA["))
            next = text.find("]]>", index + 9);
        else if (rest.size() > 1 && rest[1] == '/')
        {
            depth = depth > 0 ? depth - 1 : 0;
            next = text.find('>', index + 2);
        }
        else if (rest.size() > 1 && StartsName(rest[1]))
        {
            bool empty = false;
            next = EndOfStartTag(text, index, empty);
            if (!empty && ++depth > limit)
                return true;
            // The parser stops at an unfinished tag; so does the count.
            if (next == std::string_view::npos)
                return false;
            index = next;
            continue;
        }
        else
            // Declarations, DOCTYPE and other unknown tags end at the first '>' and hold no
            // elements; the parser never ends them earlier.
            next = text.find('>', index + 1);
        if (next == std::string_view::npos)
            return false;
        index = next + 1;
    }
    return false;
}

} // namespace Corvanth
