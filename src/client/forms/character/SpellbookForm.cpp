/*
 * Runs the five spell grids and their paging buttons from the form's update event. Each frame the
 * viewed creature is compared with the last bound one, and only a difference reaches the binders;
 * after that each tab's paging state is compared in the same way before its buttons are touched. A
 * click only scrolls the grid, and the buttons follow on a later frame. The arrays of grids,
 * binders and buttons share one tab index, which also selects the tab's code and school.
 */
#include "SpellbookForm.h"

#include "client/forms/FetchControl.h"
#include "client/forms/SelectedCreature.h"
#include "core/GC.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/SpellListBinding.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/QuickAccessCollection.h"

#include <cmath>

namespace Corvanth
{
namespace
{

// Builds a layout name from the tab's code: tab 1 with "Go Back" gives "Tabs - Tha - Go Back". The
// tab must be below kTabCount, as the index is not checked.
std::string TabName(std::size_t tab, const char* part)
{
    return std::string("Tabs - ") + SpellbookForm::kTabCodes[tab] + " - " + part;
}

// Finds the tab of a clicked button by its address; N, one past the last index, means the item is
// not in the array.
template <typename T, std::size_t N>
std::size_t IndexOf(const std::array<T*, N>& items, const T* item)
{
    for (std::size_t index = 0; index < N; ++index)
        if (items[index] == item)
            return index;
    return N;
}

} // namespace

const std::string& SpellbookForm::TabFilter(std::size_t tab)
{
    // Built once: the filters are compared on every spell of every refill.
    static const std::array<std::string, kTabCount> filters = []
    {
        std::array<std::string, kTabCount> made;
        // The path index is one less than the school number, so 11 asks for path 10. School 0 is
        // left out, which keeps its filter empty.
        for (std::size_t index = 0; index < kTabCount; ++index)
            if (kTabSchools[index] > 0)
                made[index] = Model::SkillDataPath(kTabSchools[index] - 1);
        return made;
    }();
    return filters.at(tab);
}

SpellbookForm::SpellbookForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    m_form->Closing().Subscribe<&SpellbookForm::OnClosing>(this);
    FetchControl<Element>(keys, kLayoutPath, "Spells - All")->AddTag("S");
    for (std::size_t tab = 0; tab < kTabCount; ++tab)
    {
        m_grids[tab] = FetchControl<QuickAccessCollection>(keys, kLayoutPath, TabName(tab, "Spells"));
        m_binders[tab] = GC::New<SpellListBinding>(m_grids[tab], TabFilter(tab));
        m_goBack[tab] = FetchControl<Button>(keys, kLayoutPath, TabName(tab, "Go Back"));
        m_goBack[tab]->ButtonClick().Subscribe<&SpellbookForm::OnGoBackClick>(this);
        m_goForward[tab] = FetchControl<Button>(keys, kLayoutPath, TabName(tab, "Go Forward"));
        m_goForward[tab]->ButtonClick().Subscribe<&SpellbookForm::OnGoForwardClick>(this);
    }
    // Subscribed last, since Refresh uses the binders, grids and buttons of every tab.
    m_form->Updated().Subscribe<&SpellbookForm::Refresh>(this);
}

void SpellbookForm::Refresh()
{
    RefreshFor(m_creatures.Find(m_form->GetManager()));
}

void SpellbookForm::RefreshFor(Model::Creature* creature)
{
    // The raw pointer counts only while the weak reference is alive; otherwise a new creature at
    // the old one's address would pass for the bound one.
    Model::Creature* bound = m_bound != nullptr && m_bound->Get() != nullptr ? m_boundObject : nullptr;
    // The first pass goes through even for a null creature, so the binders get one call with the
    // animation flag set.
    if (creature != bound || m_firstBind)
    {
        for (std::size_t tab = 0; tab < kTabCount; ++tab)
            m_binders[tab]->SetCreature(creature, m_firstBind);
        m_bound = creature != nullptr ? GC::GetWeakReference(creature) : nullptr;
        m_boundObject = creature;
    }
    for (std::size_t tab = 0; tab < kTabCount; ++tab)
        RefreshPaging(tab);
    m_firstBind = false;
}

void SpellbookForm::RefreshPaging(std::size_t tab)
{
    const QuickAccessCollection& grid = *m_grids[tab];
    // The initial page of -1 fails the first test below, so the first call works the buttons out.
    Paging& shown = m_paging[tab];
    // Most frames change none of the inputs.
    if (shown.page >= 0 && grid.GetIconCount() == shown.icons && grid.GetRequestedOffset().x == shown.offset &&
        grid.GetScrollRange().right == shown.range)
        return;
    const Paging now{grid.GetIconCount(), grid.GetRequestedOffset().x, grid.GetScrollRange().right,
                     CurrentPage(grid), grid.GetPageCount()};
    const bool buttonsChange = now.page != shown.page || now.pages != shown.pages;
    shown = now;
    if (!buttonsChange)
        return;
    // On page 1 of 3 both buttons show, on page 2 the forward one hides, and with no pages both
    // hide.
    m_goBack[tab]->SetFlag(Element::Hidden, now.page == 0);
    m_goForward[tab]->SetFlag(Element::Hidden, now.page + 1 >= now.pages);
}

std::int32_t SpellbookForm::CurrentPage(const QuickAccessCollection& grid)
{
    // The grid's own page width, at which it lays its pages out.
    const std::int32_t width = grid.GetPageWidth();
    if (width <= 0)
        return 0;
    // Rounding comes before the integer division, so with a width of 100 an offset of 199.6 is
    // page 2, not page 1.
    return static_cast<std::int32_t>(std::lround(grid.GetScrollX())) / width;
}

void SpellbookForm::ShowPage(std::size_t tab, std::int32_t page)
{
    QuickAccessCollection& grid = *m_grids[tab];
    grid.SetScrollPosition(static_cast<float>(page) * static_cast<float>(grid.GetPageWidth()), 0.0f);
}

void SpellbookForm::OnGoBackClick(Button* sender)
{
    const std::size_t tab = IndexOf(m_goBack, sender);
    if (tab == kTabCount)
        return;
    // Read from the grid at the click, not from m_paging, which holds the state of the last
    // refresh.
    const std::int32_t page = CurrentPage(*m_grids[tab]);
    if (page > 0)
        ShowPage(tab, page - 1);
}

void SpellbookForm::OnGoForwardClick(Button* sender)
{
    const std::size_t tab = IndexOf(m_goForward, sender);
    if (tab == kTabCount)
        return;
    const std::int32_t page = CurrentPage(*m_grids[tab]);
    if (page + 1 < m_grids[tab]->GetPageCount())
        ShowPage(tab, page + 1);
}

void SpellbookForm::OnClosing()
{
    for (SpellListBinding* binder : m_binders)
        if (binder->GetCreature() != nullptr)
            binder->SetCreature(nullptr, false);
    // Forgetting the creature here makes the next refresh bind it anew, even if it is the same
    // one; otherwise the emptied binders would stay without it.
    m_bound = nullptr;
    m_boundObject = nullptr;
}

void SpellbookForm::Trace()
{
    WindowController::Trace();
    for (std::size_t tab = 0; tab < kTabCount; ++tab)
    {
        GC::AddRoot(m_binders[tab]);
        GC::AddRoot(m_grids[tab]);
        GC::AddRoot(m_goBack[tab]);
        GC::AddRoot(m_goForward[tab]);
    }
    GC::AddRoot(m_form);
    // The weak reference is itself a collected object and needs a root; m_boundObject gets none,
    // so the window does not keep the creature alive.
    GC::AddRoot(m_bound);
    m_creatures.Trace();
}

Form* SpellbookMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_controller = BuildWindow<SpellbookForm>(SpellbookForm::kLayoutPath, form);
    return form;
}

void SpellbookMonitor::OnClosed()
{
    m_controller = nullptr;
}

void SpellbookMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

SpellbookMonitor* GetSpellbookMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<SpellbookMonitor>(manager, SpellbookMonitor::kWindowName);
}

} // namespace Corvanth
