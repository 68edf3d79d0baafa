/*
 * Turns the XML of a layout script into command objects. ReadCommands and ReadElseBlock make an
 * empty block and let ReadChildren fill it, which sends each accepted child element through
 * ReadBlock. ReadBlock gives the new command a context of its own, through which its read function
 * can call back here for nested blocks. The key map pointer passes unchanged from context to
 * context, so a nested command resolves its keys against the same map.
 */
#include "gui/CommandXmlContext.h"

#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/CommandRegistry.h"
#include "gui/LayoutCommand.h"

namespace Corvanth
{

void ThrowParseError(const std::string& message)
{
    throw BadImageFormatException(message);
}

CommandXmlContext::CommandXmlContext(const XmlElement* xml, const ElementKeyMap* keys)
    : m_xml(xml), m_keys(keys)
{
    if (!xml)
        ThrowNullPointerException("##xml");
}

const std::string& CommandXmlContext::GetElementName() const
{
    return m_xml->GetName();
}

LayoutCommand* CommandXmlContext::ReadBlock(const XmlElement* xml) const
{
    if (!xml)
        ThrowNullPointerException("##xml");
    CommandXmlContext context(xml, m_keys);
    // A registered name never falls back to an action: an entry without a create function, or one
    // whose create returns null, ends in the parse error below.
    if (const CommandRegistryEntry* entry = CommandRegistry::Find(xml->GetName()))
    {
        // Set before the read function runs, so that it can reach its command through Get.
        context.m_command = entry->create ? entry->create() : nullptr;
        if (context.m_command && entry->read)
            entry->read(context);
    }
    else
    {
        context.m_command = ActionCommand::Create();
        ActionCommand::Read(context);
    }
    if (!context.m_command)
        ThrowParseError("Failed creating command '" + xml->GetName() + "'.");
    return context.m_command;
}

void CommandXmlContext::ReadChildren(BlockCommand& block) const
{
    // Children the block does not accept are skipped without an error.
    for (const XmlElement& child : m_xml->GetChildren())
        if (block.AcceptsChild(child.GetName()))
        {
            LayoutCommand* command = ReadBlock(&child);
            if (!command)
                ThrowNullPointerException("##command");
            block.AddChild(command);
        }
}

BlockCommand* CommandXmlContext::ReadCommands(const XmlElement* xml) const
{
    if (!xml)
        ThrowNullPointerException("##xml");
    // The cast is unchecked and relies on RootCommand::Create making a BlockCommand.
    auto* block = static_cast<BlockCommand*>(RootCommand::Create());
    CommandXmlContext(xml, m_keys).ReadChildren(*block);
    return block;
}

BlockCommand* CommandXmlContext::ReadRoot(const XmlElement* xml) const
{
    return ReadCommands(xml);
}

BlockCommand* CommandXmlContext::ReadElseBlock(const XmlElement* xml) const
{
    if (!xml)
        ThrowNullPointerException("##xml");
    auto* block = static_cast<BlockCommand*>(BlockCommand::Create());
    CommandXmlContext(xml, m_keys).ReadChildren(*block);
    return block;
}

BlockCommand* CommandXmlContext::ReadEventScript(const ElementKeyMap& keys, const XmlElement* xml)
{
    return CommandXmlContext(xml, &keys).ReadCommands(xml);
}

Element* CommandXmlContext::FindKey(std::string_view key, bool optional) const
{
    // A null map behaves like one without the key.
    if (m_keys)
        if (auto found = m_keys->find(key); found != m_keys->end())
            return found->second;
    if (optional)
        return nullptr;
    ThrowParseError("Key '" + std::string(key) + "' not found.");
}

Element* CommandXmlContext::GetKeyedAttribute(std::string_view attribute) const
{
    const std::string* key = m_xml->FindAttribute(attribute);
    return key ? FindKey(*key, true) : nullptr;
}

const std::string* CommandXmlContext::FindAttribute(std::string_view name) const
{
    return m_xml->FindAttribute(name);
}

} // namespace Corvanth
