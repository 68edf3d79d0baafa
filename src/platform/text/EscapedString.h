#pragma once
// Coloured text as it travels through the client: UTF-16 text in which "^" starts a colour
// command ("^^" a literal "^", "^p(colour)" push, "^s(colour)" set, "^o" pop). Stateless; callers
// use it on the main thread.

#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class StorageObject;

class EscapedString
{
public:
    EscapedString() = delete;

    // Turns escapedString into plain text and the colour spans covering it. Colour texts are read
    // with ColorFromStorage against colorStorage. Malformed markup, or an out text that is the
    // escaped text itself, throws std::invalid_argument ("string: ..."), leaving the outputs
    // partly filled.
    static void Parse(StorageObject* colorStorage, const std::u16string& escapedString,
                      std::u16string& string, ColorSpans& spans, Color initialColor);
    // With opaque white as the initial colour.
    static void Parse(StorageObject* colorStorage, const std::u16string& escapedString,
                      std::u16string& string, ColorSpans& spans);

    // Every "^" doubled, so that the text shows literally inside an escaped string.
    static std::u16string Escape(std::u16string_view text);

    // Replaces every "{name}" of an escaped template by the value, escaped first: text from a
    // peer or the server can never open, close or recolour a span of the template.
    static void FillPlaceholder(std::u16string& escapedTemplate, std::u16string_view name,
                                std::u16string_view value);
};

} // namespace Corvanth
