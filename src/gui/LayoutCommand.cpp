/*
 * Builds layout scripts from XML as a tree of commands and runs them against GUI elements. For a
 * registered element name, Create makes an empty command and the static Read fills in the one that
 * the context returns from Get. Blocks hold their children in order and Run walks the tree;
 * conditionals and flag changes test or alter the tags of an element resolved at read time. A
 * Return unwinds by exception to the nearest root. Trace reports the children and targets to the
 * collector, as the tree holds them by plain pointer.
 */
#include "gui/LayoutCommand.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/XmlElement.h"
#include "gui/CommandRegistry.h"
#include "gui/CommandXmlContext.h"

#include <iostream>

namespace Corvanth
{

void BlockCommand::Run()
{
    RunChildren();
}

// Stays apart from Run so that derived blocks can wrap or guard the loop without going through
// their own Run again.
void BlockCommand::RunChildren()
{
    for (LayoutCommand* child : m_children)
        child->Run();
}

bool BlockCommand::AcceptsChild(std::string_view) const
{
    return true;
}

void BlockCommand::AddChild(LayoutCommand* command)
{
    if (!command)
        ThrowNullPointerException("##command");
    m_children.push_back(command);
}

LayoutCommand* BlockCommand::Create()
{
    return GC::New<BlockCommand>();
}

void BlockCommand::Read(CommandXmlContext& context)
{
    context.ReadChildren(*context.Get<BlockCommand>());
}

void BlockCommand::Trace()
{
    for (LayoutCommand* child : m_children)
        GC::AddRoot(child);
}

void RootCommand::Run()
{
    try
    {
        // A Return throws through however many nested blocks lie between and is caught here, which
        // skips the commands after it. Other exceptions pass on to the caller.
        RunChildren();
    }
    catch (const ScriptReturnException&)
    {
    }
}

LayoutCommand* RootCommand::Create()
{
    return GC::New<RootCommand>();
}

void IfCommand::Run()
{
    // Comparing with m_expected serves both spellings. With the flag absent, HasTag gives false:
    // "IfNot" expects false and runs its children, while "If" expects true and takes the else
    // block when there is one.
    if (m_target->HasTag(m_flag) == m_expected)
        RunChildren();
    else if (m_else)
        m_else->Run();
}

bool IfCommand::AcceptsChild(std::string_view elementName) const
{
    // Read fetches the Else element itself, so it must not be accepted as an ordinary child as
    // well.
    return elementName != "Else";
}

LayoutCommand* IfCommand::Create()
{
    return GC::New<IfCommand>();
}

void IfCommand::Read(CommandXmlContext& context)
{
    IfCommand* command = context.Get<IfCommand>();
    context.ReadChildren(*context.Get<BlockCommand>());
    const std::string* flag = context.FindAttribute("Flag");
    if (!flag)
        ThrowParseError("An If block requires a Flag attribute.");
    command->m_flag = *flag;
    command->m_target = context.GetKeyedAttribute("Key");
    // A missing target from "Key" is no error here; the command falls back to the element known as
    // "This".
    if (!command->m_target)
        command->m_target = context.FindKey("This", false);
    if (const XmlElement* elseBlock = context.GetXmlElement()->FirstChild("Else"))
        command->m_else = context.ReadElseBlock(elseBlock);
    // Both spellings are registered with this one Read, so only the element name tells them apart.
    command->m_expected = context.GetElementName() == "If";
}

void IfCommand::Trace()
{
    // The base call reports the children; without it only the target and the else block would be
    // reported from here.
    BlockCommand::Trace();
    GC::AddRoot(m_target);
    GC::AddRoot(m_else);
}

void ReturnCommand::Run()
{
    throw ScriptReturnException();
}

LayoutCommand* ReturnCommand::Create()
{
    return GC::New<ReturnCommand>();
}

void ReturnCommand::Read(CommandXmlContext&) {}

void KeyedCommand::Trace()
{
    GC::AddRoot(m_target);
}

void KeyedCommand::ReadTarget(CommandXmlContext& context)
{
    KeyedCommand* command = context.Get<KeyedCommand>();
    command->m_target = context.GetKeyedAttribute("Key");
    if (command->m_target)
    {
        // Relies on the attribute being present whenever GetKeyedAttribute has returned a target,
        // hence the dereference without a test.
        command->m_keyName = *context.FindAttribute("Key");
        return;
    }
    command->m_target = context.FindKey("This", false);
    command->m_keyName = "This";
}

void FlagCommand::ReadFlag(CommandXmlContext& context)
{
    FlagCommand* command = context.Get<FlagCommand>();
    ReadTarget(context);
    const std::string* flag = context.FindAttribute("Flag");
    if (!flag)
        ThrowParseError("This block requires a Flag attribute.");
    command->m_flag = *flag;
}

void SetCommand::Run()
{
    if (m_set)
        m_target->AddTag(m_flag);
    else
        m_target->RemoveTag(m_flag);
}

LayoutCommand* SetCommand::Create()
{
    return GC::New<SetCommand>();
}

void SetCommand::Read(CommandXmlContext& context)
{
    SetCommand* command = context.Get<SetCommand>();
    ReadFlag(context);
    // "Set" and "Clear" share this Read; a name other than "Set" means removal.
    command->m_set = context.GetElementName() == "Set";
}

void ActionCommand::Run()
{
    bool result = false;
    try
    {
        // Handlers are tried in order, so the unsupported case stands before the general one to
        // keep its own message. Both rethrow as ScriptException, naming the action and the key.
        result = m_target->RunAction(m_actionName, m_parameters);
    }
    catch (const CommandNotSupportedException&)
    {
        throw ScriptException(m_actionName + " is not a supported command on " + m_keyName + " (" +
                              std::string(m_target->GetTypeName()) + ").");
    }
    catch (const std::exception& error)
    {
        throw ScriptException(m_actionName + " was called on " + m_keyName +
                              ", but an exception was thrown: " + error.what());
    }
    // A false result is only logged, and the script goes on with its next command.
    if (!result)
        std::cerr << "GUI element " << m_keyName << " returned false for command " << m_actionName << "."
                  << std::endl;
}

LayoutCommand* ActionCommand::Create()
{
    return GC::New<ActionCommand>();
}

void ActionCommand::Read(CommandXmlContext& context)
{
    ActionCommand* command = context.Get<ActionCommand>();
    ReadTarget(context);
    command->m_actionName = context.GetElementName();
    // Copies the attributes without filtering, so "Key" reaches the action as a parameter too.
    for (const auto& [name, text] : context.GetXmlElement()->GetAttributes())
        command->m_parameters[name] = text;
}

namespace
{

// Must list the same names as RegisterLayoutCommands: a name left out here would stay registered
// after UnregisterLayoutCommands.
constexpr const char* kCommandNames[] = {"Block", "Root", "If", "IfNot", "Set", "Clear", "Return"};

} // namespace

void RegisterLayoutCommands()
{
    CommandRegistry::Set("Block", {&BlockCommand::Create, &BlockCommand::Read});
    // A root is read exactly like a block, because BlockCommand::Read asks the context only for
    // the BlockCommand base.
    CommandRegistry::Set("Root", {&RootCommand::Create, &BlockCommand::Read});
    CommandRegistry::Set("If", {&IfCommand::Create, &IfCommand::Read});
    CommandRegistry::Set("IfNot", {&IfCommand::Create, &IfCommand::Read});
    CommandRegistry::Set("Set", {&SetCommand::Create, &SetCommand::Read});
    CommandRegistry::Set("Clear", {&SetCommand::Create, &SetCommand::Read});
    CommandRegistry::Set("Return", {&ReturnCommand::Create, &ReturnCommand::Read});
}

void UnregisterLayoutCommands()
{
    for (const char* name : kCommandNames)
        CommandRegistry::Remove(name);
}

} // namespace Corvanth
