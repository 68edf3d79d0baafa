#pragma once
// The state of reading one command element of a layout script: the command being built, its XML
// element and the layout's keys. Lives on the reader's stack; main thread.

#include "gui/ElementXmlContext.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class BlockCommand;
class Element;
class LayoutCommand;
class XmlElement;

// Throws BadImageFormatException with the message; every script reading error ends here.
[[noreturn]] void ThrowParseError(const std::string& message);

class CommandXmlContext
{
public:
    CommandXmlContext(const XmlElement* xml, const ElementKeyMap* keys);

    LayoutCommand* GetCommand() const { return m_command; }
    void SetCommand(LayoutCommand* command) { m_command = command; }
    const XmlElement* GetXmlElement() const { return m_xml; }
    const ElementKeyMap* GetKeyMap() const { return m_keys; }
    const std::string& GetElementName() const;

    // One command: a registered name through its registry entry, any other name as an action.
    LayoutCommand* ReadBlock(const XmlElement* xml) const;
    // The children of the element that a new block accepts, read in document order.
    BlockCommand* ReadCommands(const XmlElement* xml) const;
    // The same into a new root, which ends a Return.
    BlockCommand* ReadRoot(const XmlElement* xml) const;
    // The else branch of a conditional: a plain block of the element's children.
    BlockCommand* ReadElseBlock(const XmlElement* xml) const;
    // An event's script, its keys resolved now (so "This" names the event's element).
    static BlockCommand* ReadEventScript(const ElementKeyMap& keys, const XmlElement* xml);
    // Fills an existing block with the children of this context's element that it accepts.
    void ReadChildren(BlockCommand& block) const;

    // Null when absent and optional; else "Key '<key>' not found.".
    Element* FindKey(std::string_view key, bool optional) const;
    // Null when the attribute is absent or names no key.
    Element* GetKeyedAttribute(std::string_view attribute) const;
    // Null when absent.
    const std::string* FindAttribute(std::string_view name) const;

    // Null stays null; a command of another class throws "Command is of the wrong format.".
    template <typename T>
    T* Get() const
    {
        if (!m_command)
            return nullptr;
        T* cast = dynamic_cast<T*>(m_command);
        if (!cast)
            ThrowParseError("Command is of the wrong format.");
        return cast;
    }

private:
    LayoutCommand* m_command = nullptr;
    const XmlElement* m_xml;
    const ElementKeyMap* m_keys;
};

} // namespace Corvanth
