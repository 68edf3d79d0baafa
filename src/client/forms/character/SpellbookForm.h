#pragma once
// The spellbook window: the viewed character's spells as draggable icons on five tabs, all spells
// and one tab per school of magic, each a grid that pages sideways with a "Go Back" and a "Go
// Forward" button. Every frame it binds the grids to the viewed creature (the binders keep them
// equal to its spells) and shows the paging buttons that can move. One at a time through its
// monitor, "Spellbook". Collectable; main thread.

#include "client/WindowMonitor.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanth
{

class Button;
class Form;
class GuiManager;
class QuickAccessCollection;
class SpellListBinding;
class WeakReference;

namespace Model
{
class Creature;
} // namespace Model

class SpellbookForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Spellbook/Layout.xml";
    static constexpr std::size_t kTabCount = 5;
    // The tab codes of the layout's names, in tab order.
    static constexpr std::array<const char*, kTabCount> kTabCodes = {"All", "Tha", "Ele", "Nec", "Wiz"};
    // The skill whose spells each tab shows; 0 for every spell.
    static constexpr std::array<std::int32_t, kTabCount> kTabSchools = {0, 11, 14, 13, 12};

    // Hands back the layout's "Form".
    SpellbookForm(const ElementKeyMap& keys, Form*& form);

    // Per frame: every tab bound to the viewed creature, then its paging buttons.
    void Refresh();
    void RefreshFor(Model::Creature* creature);
    void OnClosing();
    void OnGoBackClick(Button* sender);
    void OnGoForwardClick(Button* sender);

    // The "Skill" text a tab's spells carry: the school's skill data path; empty for "All".
    static const std::string& TabFilter(std::size_t tab);
    // The page whose left edge the grid's scroll offset has passed.
    static std::int32_t CurrentPage(const QuickAccessCollection& grid);

    Form* GetForm() const { return m_form; }
    SpellListBinding* GetBinder(std::size_t tab) const { return m_binders.at(tab); }
    QuickAccessCollection* GetGrid(std::size_t tab) const { return m_grids.at(tab); }
    Button* GetGoBack(std::size_t tab) const { return m_goBack.at(tab); }
    Button* GetGoForward(std::size_t tab) const { return m_goForward.at(tab); }

    void Trace() override;
    std::string_view GetTypeName() const override { return "SpellbookForm"; }
    std::size_t GetSize() const override { return sizeof(SpellbookForm); }

protected:
    ~SpellbookForm() override = default;

private:
    void RefreshPaging(std::size_t tab);
    // Moves the tab's grid to the page, left edge first; the rows start at the top again.
    void ShowPage(std::size_t tab, std::int32_t page);

    std::array<SpellListBinding*, kTabCount> m_binders{};
    std::array<QuickAccessCollection*, kTabCount> m_grids{};
    std::array<Button*, kTabCount> m_goBack{};
    std::array<Button*, kTabCount> m_goForward{};
    Form* m_form = nullptr;
    bool m_firstBind = true;
    SelectedCreatureSource m_creatures;
    // The creature every binder holds, so that a frame without a change asks the binders
    // nothing; beside its weak reference, used only while that still names it.
    WeakReference* m_bound = nullptr;
    Model::Creature* m_boundObject = nullptr;
    // What each tab's buttons were last shown for: the grid's icon count, requested offset and
    // scroll range (which the page arithmetic follows from), and the page and page count.
    struct Paging
    {
        std::size_t icons = 0;
        float offset = 0.0f;
        float range = 0.0f;
        std::int32_t page = -1;
        std::int32_t pages = -1;
    };
    std::array<Paging, kTabCount> m_paging{};
};

class SpellbookMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Spellbook";

    explicit SpellbookMonitor(Element* parent) : WindowMonitor(parent) {}

    SpellbookForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SpellbookMonitor); }

protected:
    ~SpellbookMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    SpellbookForm* m_controller = nullptr;
};

SpellbookMonitor* GetSpellbookMonitor(GuiManager* manager);

} // namespace Corvanth
