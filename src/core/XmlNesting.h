#pragma once
// The element depth of an XML text, measured without parsing it. XML parsers that recurse once
// per element level (TinyXML does) exhaust the stack on a hostile document nested thousands of
// levels deep, so documents from files or the network are measured before they are parsed.
// Plain functions; any thread.

#include <string_view>

namespace Corvanth
{

// Deepest nesting that the XML readers accept.
inline constexpr int kMaxXmlNesting = 512;

// True when some element of the text lies more than `limit` levels deep. Follows TinyXML's
// reading of tags (quoted attribute values, comments, CDATA, declarations), so that no '>' or
// '/' inside a value hides a level; a text it cannot follow counts deeper, never shallower.
bool IsXmlNestedDeeperThan(std::string_view text, int limit);

} // namespace Corvanth
