#pragma once
// The root of a GUI element tree, covering the whole screen: the one element without a parent,
// through which every element reaches its manager and by which it counts as attached. Made by
// the GUI manager; collectable; main thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class GuiManager;

class Desktop : public ContainerControl
{
public:
    // A null manager throws NullPointerException.
    explicit Desktop(GuiManager* manager);

    GuiManager* GetManager() override { return m_manager; }
    const GuiManager* GetManager() const override { return m_manager; }
    bool IsAttached() const override { return true; }
    std::string_view GetTypeName() const override;

    std::size_t GetSize() const override { return sizeof(Desktop); }
    void Trace() override;

protected:
    ~Desktop() override = default;

private:
    GuiManager* m_manager;
};

} // namespace Corvanth
