/*
 * Shows the online players as rows of a list and opens the context menu of the selected one. Open
 * loads the layout and builds the controller, whose constructor hooks up the events and runs Fill
 * once. Fill adds the rows in model order, so a row number is also the player's index in
 * m_players. The row events end in OpenMenuForSelection, which reads the name from the model by
 * that number, so rows and model must keep the same order while the window is open.
 */
#include "WhosOnlineForm.h"

#include "PlayerContextMenu.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/GuiManager.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "game/session/models/OnlinePlayerListModel.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace Corvanth
{

WhosOnlineForm* WhosOnlineForm::Open(Element* parent, OnlinePlayerListModel* players, GameControlBase* gameControl)
{
    // Runs before FromFile, so a failed check leaves no half-built window under the parent.
    // gameControl is not checked and is handed on to the context menu as it is.
    if (players == nullptr || parent == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<WhosOnlineForm>(keys, players, gameControl);
}

WhosOnlineForm::WhosOnlineForm(const ElementKeyMap& keys, OnlinePlayerListModel* players, GameControlBase* gameControl)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form")),
      m_list(FetchControl<ListBox>(keys, kLayoutPath, "Players")), m_players(players), m_gameControl(gameControl)
{
    // The constructor is public and can be reached without Open, and Fill below dereferences the
    // list.
    if (players == nullptr)
        ThrowNullPointerException("##variable");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&WhosOnlineForm::OnCloseRequested>(this);
    m_list->ItemChosen().Subscribe<&WhosOnlineForm::OnRowChosen>(this);
    m_list->ItemRightClick().Subscribe<&WhosOnlineForm::OnRowRightClick>(this);
    Fill();
}

// The first matching rank wins: a citizen with the M crown (false, true, true) gets m-crown, and a
// game master gets gm-crown whatever the other two say.
std::string WhosOnlineForm::RankIcon(bool gameMaster, bool mCrown, bool citizen)
{
    if (gameMaster)
        return "minicons:gm-crown@4x.png";
    if (mCrown)
        return "minicons:m-crown@4x.png";
    if (citizen)
        return "minicons:citizen-star@4x.png";
    return std::string();
}

void WhosOnlineForm::Fill()
{
    GuiManager* manager = m_form->GetManager();
    const GridLength rankWidth = Grid::ParseLength("20");
    const GridLength nameWidth = Grid::ParseLength("1*");
    const GridLength statusWidth = Grid::ParseLength("18");
    // Each icon is looked up once per window, not once per row.
    std::map<std::string, Image*> images;
    const auto image = [&](const std::string& path)
    {
        auto found = images.find(path);
        // The result of GetImage is stored as it comes, so a null image is remembered too and not
        // asked for again.
        if (found == images.end())
            found = images.emplace(path, manager->GetImage(path)).first;
        return found->second;
    };
    m_list->Clear();
    const int count = m_players->GetCount();
    for (int index = 0; index < count; ++index)
    {
        Grid* row = m_list->CreateRow();
        auto* status = GC::New<Picture>(row);
        auto* rank = GC::New<Picture>(row);
        auto* name = GC::New<Label>(row, m_players->GetName(index), 512);
        // The list's own look, as its text items have it.
        if (RenderOperation* blitter = m_list->GetItemBlitter())
            name->SetBlitter(blitter);
        if (FontSize* font = m_list->GetFont())
            name->SetFont(font);
        // Without the marker the picture stays empty but still takes its column, which keeps the
        // names aligned.
        if (m_players->IsBlocked(index))
            status->SetImage(image(kRestrictedIcon));
        const std::string icon =
            RankIcon(m_players->IsGameMaster(index), m_players->HasMCrown(index), m_players->IsCitizen(index));
        if (!icon.empty())
            rank->SetImage(image(icon));
        // The children were created as status, rank, name but are shown as rank, name, status, so
        // the columns must be set explicitly.
        row->SetChildPosition(rank, Grid::Columns, 0);
        row->SetChildPosition(name, Grid::Columns, 1);
        row->SetChildPosition(status, Grid::Columns, 2);
        row->SetDefinition(Grid::Columns, 0, rankWidth);
        row->SetDefinition(Grid::Columns, 1, nameWidth);
        row->SetDefinition(Grid::Columns, 2, statusWidth);
        // The row's own index in the answer, as the row's data.
        m_list->AdoptItem(row, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
    }
}

void WhosOnlineForm::OpenMenuForSelection()
{
    const std::size_t items = m_list->GetItemCount();
    const std::int32_t selected = m_list->GetSelectedIndex();
    if (!m_list->GetSelectable() || items == 0 || selected < 0)
        return;
    // Clamps a stale selection to the last row: 5 items and selection 7 give 4. The test for zero
    // items above keeps items - 1 from wrapping.
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(selected), items - 1);
    PlayerContextMenu::Open(m_players->GetName(static_cast<int>(index)), m_form->GetParentElement(), nullptr,
                            m_gameControl);
}

void WhosOnlineForm::OnCloseRequested()
{
    m_form->Close();
}

void WhosOnlineForm::OnRowChosen()
{
    OpenMenuForSelection();
}

// The menu goes by the list's current selection, since args says nothing here about the row under
// the pointer.
void WhosOnlineForm::OnRowRightClick(HandledEventArgs& args)
{
    args.MarkHandled();
    OpenMenuForSelection();
}

// A new field that points to a collectable object must be added here, or the collector may free it
// while the window still uses it.
void WhosOnlineForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_list);
    GC::AddRoot(m_players);
    GC::AddRoot(m_gameControl);
}

} // namespace Corvanth
