#pragma once
// The inventory window of one game session: remembers whether the next open shows the compact or
// the expanded layout, and opens and closes the one window. The lower game toolbar holds it.
// Collectable; main thread.

#include "core/TagValue.h"

namespace Corvanth
{

class Element;
class Form;
class GameSession;

class InventoryWindow : public TagValue
{
public:
    static constexpr const char* kCompactLayoutPath = "Gui/Forms/Inventory/Layout.xml";
    static constexpr const char* kExpandedLayoutPath = "Gui/Forms/Inventory/Layout (expanded).xml";

    // A null parent or session throws the argument-null error.
    InventoryWindow(Element* parent, GameSession* session);

    virtual void Close();
    // Loads the layout of the mode; an open window of the same mode is left as it is, one of the
    // other mode is closed first.
    virtual void Open(bool expanded);
    virtual bool IsExpanded() const { return m_expanded; }
    virtual bool IsOpen() const;

    // The open window's "Form" (stored by its controller), or null.
    Form* GetForm() const { return m_form; }
    void SetForm(Form* form) { m_form = form; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "InventoryWindow"; }
    std::size_t GetSize() const override { return sizeof(InventoryWindow); }

protected:
    ~InventoryWindow() override = default;

private:
    bool m_expanded = true;
    Form* m_form = nullptr;
    Element* m_parent;
    GameSession* m_session;
};

} // namespace Corvanth
