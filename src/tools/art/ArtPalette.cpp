/*
 * Connects a filter, a list, a strip of recent pieces and a preview into one chooser. A change of
 * the filter rebuilds the list; a click in the list, the strip or the preview goes through
 * ChooseArt, which either sets the preview or opens a menu whose items set it through
 * OnArtClicked. The preview's Art itself holds the selection, so no second copy has to be kept in
 * step. The strip changes only through Remember, not by choosing a piece.
 */
#include "ArtPalette.h"

#include "Art.h"
#include "ArtFilter.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/controls/Container.h"
#include "gui/controls/Grid.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Menu.h"
#include "gui/controls/Stack.h"
#include "media/art/ArtDatabase.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

// GUI units per device pixel, so that one art pixel shows as one device pixel.
float DevicePixelScale(const GuiManager* manager)
{
    // At a DPI scale of 2 this gives 0.5 units per art pixel; without a manager it is 1.
    return manager != nullptr ? 1.0f / manager->GetDpiScale().GetScale() : 1.0f;
}

} // namespace

ArtPalette::ArtPalette(Grid* recentStrip, ListBox* list, ArtFilter* filter, Element* selectionArea,
                       std::int32_t cellSize)
    : m_list(list), m_filter(filter), m_recentStrip(recentStrip)
{
    if (recentStrip == nullptr)
        ThrowNullPointerException("recentStrip");
    if (list == nullptr)
        ThrowNullPointerException("list");
    if (filter == nullptr)
        ThrowNullPointerException("filter");
    if (selectionArea == nullptr)
        ThrowNullPointerException("selectionArea");

    m_list->SetSingleClick(true);
    m_list->ItemChosen().Subscribe<&ArtPalette::OnItemChosen>(this);
    m_filter->Changed().Subscribe<&ArtPalette::RefreshList>(this);

    Container* previewCell = CreateCell(selectionArea);
    m_preview = GetCellArt(previewCell);
    previewCell->Click().Subscribe<&ArtPalette::OnCellClicked>(this);

    Element::RemoveAllChildren(m_recentStrip);
    const GuiManager* manager = m_recentStrip->GetManager();
    const float scale = DevicePixelScale(manager);
    float rowWidth = 0.0f;
    // Turns device pixels into units: a cell size of 64 at a DPI scale of 2 gives 32. The snapping
    // below may still adjust it.
    float rowHeight = static_cast<float>(cellSize) * scale;
    if (manager != nullptr)
        manager->GetDpiScale().SnapPoint(rowWidth, rowHeight);
    m_recentStrip->SetDefinition(Grid::Rows, 0, GridLength{GridLength::Fixed, rowHeight});
    for (std::size_t index = 0; index < kRecentCount; ++index)
    {
        Container* cell = CreateCell(m_recentStrip);
        Art* art = GetCellArt(cell);
        art->SetScale(scale);
        cell->Click().Subscribe<&ArtPalette::OnCellClicked>(this);
        const auto column = static_cast<std::uint32_t>(index);
        m_recentStrip->SetDefinition(Grid::Columns, column, GridLength{GridLength::Star, 1.0f});
        m_recentStrip->SetChildPosition(cell, Grid::Rows, 0);
        m_recentStrip->SetChildPosition(cell, Grid::Columns, static_cast<std::int32_t>(column));
        m_recentArts[index] = art;
        // Starts as 7, 6, ... 0, so cell 0 counts as least recent and the first pieces remembered
        // fill the strip from cell 0 upwards.
        m_recencyOrder[index] = static_cast<std::uint8_t>(kRecentCount - 1 - index);
    }
    // The filter applied itself before this palette subscribed, so the first fill has to be asked
    // for.
    RefreshList();
}

void ArtPalette::RefreshList()
{
    m_list->Clear();
    const float scale = DevicePixelScale(m_list->GetManager());
    for (std::int32_t artId : m_filter->GetMatches())
    {
        if (ArtDatabase::GetEntry(artId).filename.empty())
            continue;
        // Made inside its item container at once, so that it is never without a parent.
        Container* item = m_list->CreateItemContainer();
        auto* art = GC::New<Art>(item);
        art->SetArt(artId, 0);
        art->SetHAlign(HAlign::HCenter);
        art->SetHStretch(true);
        art->SetScale(scale);
        // Lets clicks fall through to the item container, so that the list notices the choice.
        art->SetFlag(Element::Unpickable, true);
        m_list->AddItem(item);
    }
}

void ArtPalette::Remember(std::int32_t artId, std::int32_t variant)
{
    if (artId == 0)
        return;
    // Cells are matched by art id alone, so a piece takes one cell whatever its variant; another
    // variant replaces the one shown.
    for (std::size_t cell = 0; cell < kRecentCount; ++cell)
    {
        Art* art = m_recentArts[cell];
        if (art->GetArt().first != artId)
            continue;
        if (art->GetArt().second != variant)
            art->SetArt(artId, variant);
        // The order is a permutation of the cell indices, so the search always finds the cell.
        const auto place = std::find(m_recencyOrder.begin(), m_recencyOrder.end(), static_cast<std::uint8_t>(cell));
        MoveToFront(static_cast<std::size_t>(place - m_recencyOrder.begin()));
        return;
    }
    // Only the order changes, never the place of a cell in the strip. From 7, 6, ... 0 the piece
    // goes into cell 0 and the order becomes 0, 7, 6, ... 1.
    const std::uint8_t leastRecent = m_recencyOrder.back();
    m_recentArts[leastRecent]->SetArt(artId, variant);
    MoveToFront(kRecentCount - 1);
}

// Shifts the entries before orderIndex up by one and puts the chosen cell in front: index 2 of 7,
// 6, 5, 4 gives 5, 7, 6, 4. The index must be below kRecentCount.
void ArtPalette::MoveToFront(std::size_t orderIndex)
{
    const std::uint8_t cell = m_recencyOrder[orderIndex];
    // The ranges overlap and move upwards, so the copy has to run from the back.
    std::copy_backward(m_recencyOrder.begin(), m_recencyOrder.begin() + static_cast<std::ptrdiff_t>(orderIndex),
                       m_recencyOrder.begin() + static_cast<std::ptrdiff_t>(orderIndex) + 1);
    m_recencyOrder[0] = cell;
}

void ArtPalette::ChooseArt(Art* art)
{
    // Also covers a strip cell that has not been given a piece yet.
    if (art == nullptr || art->GetVariantCount() == 0)
        return;
    const auto [artId, variant] = art->GetArt();
    if (art->GetVariantCount() == 1)
    {
        // Setting the same piece again would drop its cached picture for nothing.
        if (m_preview->GetArt() != art->GetArt())
            m_preview->SetArt(artId, variant);
        return;
    }
    Menu* menu = Menu::ShowPopupAtMouse(m_list->GetManager());
    for (std::int32_t index = 0; index < art->GetVariantCount(); ++index)
        AddVariantItem(menu->GetItems(), artId, index);
}

// Unlike the arts in cells and list items, this one stays pickable, because it handles its own
// click.
Art* ArtPalette::AddVariantItem(Element* itemArea, std::int32_t artId, std::int32_t variant)
{
    auto* art = GC::New<Art>(itemArea);
    art->SetArt(artId, variant);
    art->HideDescriptions();
    art->Click().Subscribe<&ArtPalette::OnArtClicked>(this);
    return art;
}

std::pair<std::int32_t, std::int32_t> ArtPalette::GetSelection() const
{
    return m_preview->GetArt();
}

void ArtPalette::OnItemChosen()
{
    Element* item = m_list->GetSelectedItem();
    Art* art = nullptr;
    // RefreshList puts the Art in as the first child of each item container; an item built
    // otherwise yields null, which ChooseArt ignores.
    if (item != nullptr && item->GetChildCount() > 0)
        art = dynamic_cast<Art*>(item->GetChild(0));
    ChooseArt(art);
}

void ArtPalette::OnArtClicked(Control* sender)
{
    if (auto* art = dynamic_cast<Art*>(sender))
        if (m_preview->GetArt() != art->GetArt())
            m_preview->SetArt(art->GetArt().first, art->GetArt().second);
    // The selection is copied to the preview before the menu that holds the sender is closed.
    if (Menu* menu = Menu::FindOwnerMenu(sender))
        Menu::CloseSubmenus(menu, false);
}

void ArtPalette::OnCellClicked(Control* sender)
{
    ChooseArt(GetCellArt(sender));
}

Container* ArtPalette::CreateCell(Element* parent)
{
    auto* cell = GC::New<Container>(parent);
    // With PickChildrenOnly cleared the container itself can be picked; as its Art is unpickable,
    // a click would otherwise reach neither.
    cell->SetFlag(Element::TabCycle | Element::PickChildrenOnly, false);
    cell->SetStretch(true);
    auto* art = GC::New<Art>(cell);
    art->SetStretch(true);
    art->SetHAlign(HAlign::HCenter);
    art->SetVAlign(VAlign::VCenter);
    art->SetFlag(Element::Unpickable, true);
    return cell;
}

// Relies on the Art being the first child, as CreateCell makes it; an empty cell or another kind
// of child gives null.
Art* ArtPalette::GetCellArt(Element* cell)
{
    if (cell == nullptr || cell->GetChildCount() == 0)
        return nullptr;
    return dynamic_cast<Art*>(cell->GetChild(0));
}

Art* ArtPalette::GetRecentArt(std::size_t cellIndex) const
{
    return cellIndex < kRecentCount ? m_recentArts[cellIndex] : nullptr;
}

// Each collected object the palette points at has to be reported here, so a new pointer field
// needs its own line. The recency order holds plain indices and needs none.
void ArtPalette::Trace()
{
    GCObject::Trace();
    GC::AddRoot(m_list);
    GC::AddRoot(m_filter);
    GC::AddRoot(m_preview);
    GC::AddRoot(m_recentStrip);
    for (Art* art : m_recentArts)
        GC::AddRoot(art);
}

} // namespace Corvanth
