#pragma once
// The commands of layout scripts: blocks, conditionals on element flags, flag changes, early
// return and named actions on keyed elements. Built once when a layout is read, immutable after;
// collected; main thread.

#include "core/GCObject.h"
#include "gui/Element.h"

#include <string>
#include <vector>

namespace Corvanth
{

class CommandXmlContext;
class Element;

class LayoutCommand : public virtual GCObject
{
public:
    // Failures are thrown.
    virtual void Run() = 0;

protected:
    LayoutCommand() = default;
};

// Runs its children in order; an exception from one ends the block.
class BlockCommand : public LayoutCommand
{
public:
    void Run() override;
    virtual bool AcceptsChild(std::string_view elementName) const;
    void AddChild(LayoutCommand* command);
    const std::vector<LayoutCommand*>& GetChildren() const { return m_children; }

    static LayoutCommand* Create();
    static void Read(CommandXmlContext& context);

    std::string_view GetTypeName() const override { return "BlockCommand"; }
    std::size_t GetSize() const override { return sizeof(BlockCommand); }
    void Trace() override;

protected:
    void RunChildren();

private:
    std::vector<LayoutCommand*> m_children;
};

// A whole script: a Return inside it ends the run normally.
class RootCommand : public BlockCommand
{
public:
    void Run() override;

    static LayoutCommand* Create();

    std::string_view GetTypeName() const override { return "RootCommand"; }
    std::size_t GetSize() const override { return sizeof(RootCommand); }
};

// "If" runs its children when the target has the flag, "IfNot" when it has not; else the else block.
class IfCommand : public BlockCommand
{
public:
    void Run() override;
    // Every name but "Else".
    bool AcceptsChild(std::string_view elementName) const override;

    static LayoutCommand* Create();
    static void Read(CommandXmlContext& context);

    std::string_view GetTypeName() const override { return "IfCommand"; }
    std::size_t GetSize() const override { return sizeof(IfCommand); }
    void Trace() override;

private:
    Element* m_target = nullptr;
    std::string m_flag;
    BlockCommand* m_else = nullptr;
    bool m_expected = true;
};

// Throws ScriptReturnException, which the enclosing root catches.
class ReturnCommand : public LayoutCommand
{
public:
    void Run() override;

    static LayoutCommand* Create();
    static void Read(CommandXmlContext& context);

    std::string_view GetTypeName() const override { return "ReturnCommand"; }
    std::size_t GetSize() const override { return sizeof(ReturnCommand); }
};

// A command on the element named by its "Key", else on "This".
class KeyedCommand : public LayoutCommand
{
public:
    Element* GetTarget() const { return m_target; }
    const std::string& GetKeyName() const { return m_keyName; }

    void Trace() override;

protected:
    static void ReadTarget(CommandXmlContext& context);

    Element* m_target = nullptr;
    std::string m_keyName;
};

class FlagCommand : public KeyedCommand
{
public:
    const std::string& GetFlag() const { return m_flag; }

protected:
    // "This block requires a Flag attribute." without one.
    static void ReadFlag(CommandXmlContext& context);

    std::string m_flag;
};

// "Set" adds the flag to the target, "Clear" removes it.
class SetCommand : public FlagCommand
{
public:
    void Run() override;

    static LayoutCommand* Create();
    static void Read(CommandXmlContext& context);

    std::string_view GetTypeName() const override { return "SetCommand"; }
    std::size_t GetSize() const override { return sizeof(SetCommand); }

private:
    bool m_set = true;
};

// Any other element name: the target runs that named action with the element's attributes.
class ActionCommand : public KeyedCommand
{
public:
    void Run() override;
    const std::string& GetActionName() const { return m_actionName; }
    const Element::AttributeMap& GetParameters() const { return m_parameters; }

    static LayoutCommand* Create();
    static void Read(CommandXmlContext& context);

    std::string_view GetTypeName() const override { return "ActionCommand"; }
    std::size_t GetSize() const override { return sizeof(ActionCommand); }

private:
    std::string m_actionName;
    Element::AttributeMap m_parameters;
};

// Puts the seven command names into the command registry, and takes them out again.
void RegisterLayoutCommands();
void UnregisterLayoutCommands();

} // namespace Corvanth
