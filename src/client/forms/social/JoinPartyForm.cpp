/*
 * Lists the online players and turns a chosen name into a join request or a context menu. Open
 * loads the layout and builds the controller, whose constructor hooks up the events and fills the
 * list from the session. OnJoin serves both the button and a chosen item, and closes the window
 * only after the request went out. From then on m_form is null, which the handlers take as the
 * sign to do nothing.
 */
#include "JoinPartyForm.h"

#include "PlayerContextMenu.h"
#include "client/forms/FetchControl.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/ListBox.h"
#include "net/session/GameSession.h"

#include <vector>

namespace Corvanth
{
namespace
{

// The game window's game control, through the toolbar; the argument-null error without one.
GameControlBase* GameControlOf(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    GameControlBase* control = toolbar != nullptr ? toolbar->GetGameControl() : nullptr;
    if (control == nullptr)
        ThrowNullPointerException("##variable");
    return control;
}

} // namespace

JoinPartyForm* JoinPartyForm::Open(Element* parent, GameSession* session)
{
    // Checked before the layout is loaded, so a bad call leaves no half-built window behind.
    if (parent == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<JoinPartyForm>(keys, session);
}

JoinPartyForm::JoinPartyForm(const ElementKeyMap& keys, GameSession* session)
    : WindowController(keys), m_form(FetchControl<Form>(keys, kLayoutPath, "Form")), m_session(session),
      m_list(FetchControl<ListBox>(keys, kLayoutPath, "Players"))
{
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&JoinPartyForm::OnCloseRequested>(this);
    m_list->ItemChosen().Subscribe<&JoinPartyForm::OnJoin>(this);
    m_list->ItemRightClick().Subscribe<&JoinPartyForm::OnRightClick>(this);
    FetchControl<Button>(keys, kLayoutPath, "Join Party")->ButtonClick().Subscribe<&JoinPartyForm::OnJoin>(this);

    std::vector<OnlinePlayer> players;
    // A snapshot taken at opening: players who come or go later do not change the list.
    m_session->GetOnlinePlayers(players);
    for (const OnlinePlayer& player : players)
        m_list->AddTextItem(player.name);
}

void JoinPartyForm::OnCloseRequested()
{
    if (m_form != nullptr)
        m_form->Close();
}

void JoinPartyForm::OnJoin()
{
    if (m_form == nullptr)
        return;
    const std::u16string name = m_list->GetSelectedText();
    if (name.empty())
        return;
    Model::Creature* own = GameControlOf(m_form->GetManager())->GetControlledCreature();
    if (own == nullptr)
        return;
    // When no request went out the window stays open, so another name can be tried.
    if (!PlayerContextMenu::RequestJoin(m_session, own, name, m_form->GetParentElement()))
        return;
    Form* form = m_form;
    // Cleared before Close, so a handler that runs during or after the closing finds no form and
    // returns. The local pointer is what still reaches the form.
    m_form = nullptr;
    form->Close();
}

void JoinPartyForm::OnRightClick(HandledEventArgs& args)
{
    // Marked before the checks, so the click counts as handled even when no name is selected.
    args.MarkHandled();
    if (m_form == nullptr)
        return;
    const std::u16string name = m_list->GetSelectedText();
    if (!name.empty())
        PlayerContextMenu::Open(name, m_form->GetParentElement(), nullptr, GameControlOf(m_form->GetManager()));
}

void JoinPartyForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_session);
    GC::AddRoot(m_list);
}

} // namespace Corvanth
