#pragma once
// The skills window: the viewed character's skills as draggable icons in name order, with the
// character's name and the sum of its skill values in the caption. Every frame it binds its
// binder to the viewed creature; the binder refills the grid when the skills change. One at a
// time through its monitor, "Skills". Collectable; main thread.

#include "client/WindowMonitor.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class GuiManager;
class QuickAccessCollection;
class SForm;
class SkillCollectionBinder;

namespace Model
{
class Creature;
} // namespace Model

class SkillsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Skills/Layout.xml";

    // Hands back the layout's "Form".
    SkillsForm(const ElementKeyMap& keys, Form*& form);

    // Per frame: the binder follows the viewed creature.
    void Refresh();
    void RefreshFor(Model::Creature* creature);
    void OnClosing();

    SkillCollectionBinder* GetBinder() const { return m_binder; }
    QuickAccessCollection* GetGrid() const { return m_grid; }
    SForm* GetForm() const { return m_form; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "SkillsForm"; }
    std::size_t GetSize() const override { return sizeof(SkillsForm); }

protected:
    ~SkillsForm() override = default;

private:
    SkillCollectionBinder* m_binder = nullptr;
    QuickAccessCollection* m_grid = nullptr;
    SForm* m_form = nullptr;
    bool m_firstBind = true;
    SelectedCreatureSource m_creatures;
};

class SkillsMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Skills";

    explicit SkillsMonitor(Element* parent) : WindowMonitor(parent) {}

    SkillsForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SkillsMonitor); }

protected:
    ~SkillsMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    SkillsForm* m_controller = nullptr;
};

SkillsMonitor* GetSkillsMonitor(GuiManager* manager);

} // namespace Corvanth
