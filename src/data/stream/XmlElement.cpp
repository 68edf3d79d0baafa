/*
 * Holds elements as plain values and converts them from and to TinyXML trees, which live only for
 * the length of one Parse or Print call. Both directions copy depth first, one recursion per
 * level. Only element names, attributes and child elements are carried over, so text and comments
 * between the tags do not survive a round trip.
 */
#include "XmlElement.h"

#include "core/XmlNesting.h"

#include <tinyxml.h>

namespace Corvanth
{

XmlElement::XmlElement(std::string name) : m_name(std::move(name)) {}

// The pointer refers into the attribute vector: adding a new attribute may move the storage and
// leave it dangling.
const std::string* XmlElement::FindAttribute(std::string_view name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

std::string XmlElement::GetAttribute(std::string_view name) const
{
    const std::string* value = FindAttribute(name);
    return value ? *value : std::string();
}

// An existing name keeps its place and only changes its value, so names stay unique and print in
// the order they were first set.
void XmlElement::SetAttribute(const std::string& name, const std::string& value)
{
    for (auto& attribute : m_attributes)
        if (attribute.first == name)
        {
            attribute.second = value;
            return;
        }
    m_attributes.emplace_back(name, value);
}

const XmlElement* XmlElement::FirstChild(std::string_view name) const
{
    for (const XmlElement& child : m_children)
        if (child.m_name == name)
            return &child;
    return nullptr;
}

// The reference holds only until the next AddChild on the same parent, which may move all its
// children. CopyElement keeps to this by finishing one child before it adds the next.
XmlElement& XmlElement::AddChild(std::string name)
{
    return m_children.emplace_back(std::move(name));
}

namespace
{

void CopyElement(const TiXmlElement& from, XmlElement& to)
{
    for (const TiXmlAttribute* attribute = from.FirstAttribute(); attribute; attribute = attribute->Next())
        to.SetAttribute(attribute->Name(), attribute->Value());
    for (const TiXmlElement* child = from.FirstChildElement(); child; child = child->NextSiblingElement())
        CopyElement(*child, to.AddChild(child->Value()));
}

void BuildElement(const XmlElement& from, TiXmlNode& parent)
{
    TiXmlElement element(from.GetName());
    for (const auto& attribute : from.GetAttributes())
        element.SetAttribute(attribute.first, attribute.second);
    // InsertEndChild stores a copy and returns it. Children must go to that copy; added to the
    // local element they would be lost with it.
    TiXmlNode* added = parent.InsertEndChild(element);
    for (const XmlElement& child : from.GetChildren())
        BuildElement(child, *added);
}

} // namespace

bool XmlDocument::Parse(std::string_view text, XmlElement& root)
{
    // Cleared before any check, so a failed parse leaves an empty element and not the caller's
    // earlier tree.
    root = XmlElement();
    // TinyXML recurses per level: a document nested thousands deep would overflow the stack.
    if (IsXmlNestedDeeperThan(text, kMaxXmlNesting))
        return false;
    // Embedded zero bytes end the text, as they would a file.
    const std::string terminated = TerminatedForParser(text);
    TiXmlDocument document;
    document.Parse(terminated.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    const TiXmlElement* element = document.RootElement();
    // A text can parse without error and still have no element, for example when it holds only a
    // comment.
    if (!element)
        return false;
    root = XmlElement(element->Value());
    CopyElement(*element, root);
    return true;
}

std::string XmlDocument::TerminatedForParser(std::string_view text)
{
    constexpr std::size_t kPadding = 8;
    std::string terminated;
    terminated.reserve(text.size() + kPadding);
    terminated.assign(text);
    terminated.append(kPadding, '\0');
    return terminated;
}

std::string XmlDocument::Print(const XmlElement& root)
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("", "", ""));
    BuildElement(root, document);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    document.Accept(&printer);
    return printer.Str();
}

} // namespace Corvanth
