#pragma once
// A small XML element tree of our own (patcher documents, GUI layouts): parsed from bytes, printed back.
// Plain values, owned by whoever builds them; no thread rules.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class XmlElement
{
public:
    XmlElement() = default;
    explicit XmlElement(std::string name);

    const std::string& GetName() const { return m_name; }
    // Null when the attribute is absent.
    const std::string* FindAttribute(std::string_view name) const;
    // Empty when the attribute is absent.
    std::string GetAttribute(std::string_view name) const;
    void SetAttribute(const std::string& name, const std::string& value);
    // The first child element of that name, or null.
    const XmlElement* FirstChild(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return m_attributes; }
    const std::vector<XmlElement>& GetChildren() const { return m_children; }
    XmlElement& AddChild(std::string name);

private:
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<XmlElement> m_children;
};

// Reads and writes XML text; with the storage XML reader, the only user of TinyXML.
class XmlDocument
{
public:
    // Parses the text; false when it is not well-formed, has no root element or nests elements
    // deeper than kMaxXmlNesting.
    static bool Parse(std::string_view text, XmlElement& root);
    // An empty XML declaration, then the tree with two blanks of indent per level.
    static std::string Print(const XmlElement& root);
    // The text as TinyXML must be given it: terminated, and padded with zero bytes, because it
    // skips a multi-byte character by its lead byte without looking for the terminator (a
    // character cut at the very end would make it read past the text).
    static std::string TerminatedForParser(std::string_view text);
};

} // namespace Corvanth
