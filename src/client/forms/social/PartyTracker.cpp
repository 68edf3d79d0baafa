/*
 * Keeps a party summary text and an optional party window in step with the party of the bound
 * player. Bind is the hub: a removed player or a changed party leads back to it, and it moves the
 * event subscriptions, closes the window when no party is left and renews the text. Run opens the
 * window, after which the party's own events update the list and the check box. The leave button
 * and the check box only send a message through the session; what is shown changes when the model
 * reports back.
 */
#include "PartyTracker.h"

#include "PlayerContextMenu.h"
#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/session/party/PartyModel.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/SForm.h"
#include "net/session/GameSession.h"

#include <vector>

namespace Corvanth
{

PartyTracker* PartyTracker::Create(Element* parent, GameSession* session, Element* toolbarForm)
{
    if (parent == nullptr || session == nullptr || toolbarForm == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<PartyTracker>(parent, session);
}

PartyTracker::PartyTracker(Element* parent, GameSession* session) : m_parent(parent), m_session(session)
{
    if (parent == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
}

// Works in two steps, first the player, then that player's party. Passing the same player again
// skips the first step and just reads the party anew; passing null lets go of both.
void PartyTracker::Bind(Model::Creature* player)
{
    if (player != m_player)
    {
        if (m_player != nullptr)
        {
            // The subscriptions sit on the old player, so they are removed before m_player is
            // overwritten; otherwise the old player would go on calling this tracker.
            m_player->Removed().Unsubscribe<&PartyTracker::OnPlayerRemoved>(this);
            m_player->PartyChanged().Unsubscribe<&PartyTracker::OnPlayerPartyChanged>(this);
        }
        m_player = player;
        if (m_player != nullptr)
        {
            m_player->Removed().Subscribe<&PartyTracker::OnPlayerRemoved>(this);
            m_player->PartyChanged().Subscribe<&PartyTracker::OnPlayerPartyChanged>(this);
        }
    }

    // A party that is not a PartyModel counts as no party.
    auto* party = m_player != nullptr ? dynamic_cast<PartyModel*>(m_player->GetParty()) : nullptr;
    const bool changed = party != m_party;
    if (changed)
    {
        if (m_party != nullptr)
        {
            m_party->AcceptingChanged().Unsubscribe<&PartyTracker::OnAcceptChanged>(this);
            m_party->MemberAdded().Unsubscribe<&PartyTracker::OnMemberAdded>(this);
            m_party->MemberRemoved().Unsubscribe<&PartyTracker::OnMemberRemoved>(this);
        }
        m_party = party;
        if (m_party != nullptr)
        {
            m_party->AcceptingChanged().Subscribe<&PartyTracker::OnAcceptChanged>(this);
            m_party->MemberAdded().Subscribe<&PartyTracker::OnMemberAdded>(this);
            m_party->MemberRemoved().Subscribe<&PartyTracker::OnMemberRemoved>(this);
        }
    }

    // Comes before the refresh below, which uses m_party whenever a window is open: after this
    // step, an open window means there is a party. The pointers are cleared before Close so that
    // handlers running meanwhile find no window.
    if (m_party == nullptr && m_form != nullptr)
    {
        SForm* form = m_form;
        ForgetWindow();
        form->Close();
    }

    // With the same party as before, neither the text nor the list is touched and no change is
    // raised.
    if (changed)
    {
        if (m_form != nullptr)
        {
            m_acceptBox->SetChecked(m_party->IsAccepting());
            RefillMembers();
        }
        RecomputeText();
        EventArgs args;
        RaiseChanged(args);
    }
}

std::u16string PartyTracker::FormatText(GuiManager* manager, PartyModel* party)
{
    // No party gives an empty text, unlike a party without other valid members, which gets the
    // localized message 0 below.
    if (party == nullptr)
        return std::u16string();
    constexpr std::size_t kShown = 5;
    // The list shows at most the first four names of a longer one, so only those are looked up;
    // the others count.
    std::size_t listed = 0;
    // Tests the index before lowering it, so an unsigned index runs from the last member down to 0
    // and an empty party skips the loop.
    for (std::size_t index = party->GetCount(); index-- > 0;)
    {
        const PartyMember* member = party->GetMember(index);
        listed += member->IsValid() && !member->IsOwnPlayer() ? 1 : 0;
    }
    // With 5 others all 5 names are looked up. With 7 only 4 are, and the remaining three entries
    // of names stay empty strings that serve just for the count.
    const std::size_t named = listed <= kShown ? listed : kShown - 1;
    std::vector<std::u16string> names(listed);
    std::size_t next = 0;
    for (std::size_t index = party->GetCount(); index-- > 0 && next < named;)
    {
        PartyMember* member = party->GetMember(index);
        if (member->IsValid() && !member->IsOwnPlayer())
            names[next++] = member->GetName();
    }
    std::u16string text;
    // names has one entry for each other valid member, looked up or not, so its size is the true
    // number of others and picks the message.
    if (names.empty())
        return manager->Localize("@lang:Party.Message.0");
    if (names.size() == 1)
    {
        text = manager->Localize("@lang:Party.Message.1");
        ReplacePlaceholder(text, u"Name", names.front());
        return text;
    }
    text = manager->Localize("@lang:Party.Message.N");
    ReplacePlaceholder(text, u"Names", manager->FormatList(names, kShown));
    return text;
}

void PartyTracker::RecomputeText()
{
    m_text = FormatText(m_parent->GetManager(), m_party);
}

// Stores the member pointer as the item's data, which OnMemberRemoved searches for, so two equal
// names cannot be mixed up. The own player is listed too, unlike in the summary text.
void PartyTracker::AddMemberItem(PartyMember* member)
{
    if (member->IsValid())
        m_members->AddTextItem(member->GetName(), member);
}

void PartyTracker::RefillMembers()
{
    m_members->Clear();
    if (m_party == nullptr)
        return;
    for (std::size_t index = 0; index < m_party->GetCount(); ++index)
        AddMemberItem(m_party->GetMember(index));
}

void PartyTracker::Run()
{
    // A set m_form means the window is already open, so a second run does not open another.
    if (m_party == nullptr || m_form != nullptr)
        return;
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, m_parent);
    auto* form = FetchControl<SForm>(keys, kLayoutPath, "Form");
    auto* leave = FetchControl<Button>(keys, kLayoutPath, "Leave Party");
    auto* accept = FetchControl<CheckBox>(keys, kLayoutPath, "Accept New Members");
    auto* members = FetchControl<ListBox>(keys, kLayoutPath, "Members");
    form->CloseRequested().Subscribe<&PartyTracker::OnCloseRequested>(this);
    leave->ButtonClick().Subscribe<&PartyTracker::OnLeaveClick>(this);
    accept->CheckedChanging().Subscribe<&PartyTracker::OnAcceptClicking>(this);
    members->ItemChosen().Subscribe<&PartyTracker::OnMemberChosen>(this);
    members->ItemRightClick().Subscribe<&PartyTracker::OnMemberRightClick>(this);
    // The form keeps the layout's names, as every window's does.
    AnchorToForm(form, GC::New<WindowController>(keys));
    // Stored only once all the controls are fetched. These three pointers are set here and cleared
    // in ForgetWindow together, so testing one of them answers for the others.
    m_form = form;
    m_acceptBox = accept;
    m_members = members;
    m_acceptBox->SetChecked(m_party->IsAccepting());
    RefillMembers();
    RecomputeText();
}

// Clears the pointers without closing anything; a caller that wants to close the form must copy
// m_form first.
void PartyTracker::ForgetWindow()
{
    m_form = nullptr;
    m_acceptBox = nullptr;
    m_members = nullptr;
}

void PartyTracker::OnCloseRequested()
{
    if (m_form == nullptr)
        return;
    SForm* form = m_form;
    ForgetWindow();
    form->Close();
}

void PartyTracker::OnLeaveClick()
{
    // Leaves the window alone: it closes when the player's party change reaches Bind and no party
    // is found.
    if (m_party != nullptr && m_player != nullptr)
        m_session->SendChannel21Code76();
}

void PartyTracker::OnAcceptClicking(HandledEventArgs& args)
{
    // The box shows only what the server answers, through AcceptingChanged.
    args.MarkHandled();
    // Sends the opposite of what the box shows: a checked box sends false. OnAcceptChanged later
    // sets the box from the model.
    if (m_acceptBox != nullptr)
        m_session->SendChannel21Toggle(!m_acceptBox->GetChecked());
}

void PartyTracker::OpenMenuForSelection()
{
    if (m_members == nullptr)
        return;
    const std::u16string name = m_members->GetSelectedText();
    if (name.empty())
        return;
    Element* parent = m_form->GetParentElement();
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(m_form->GetManager());
    // Without a toolbar the menu opens with a null game control, whereas the join window raises an
    // error in that case.
    PlayerContextMenu::Open(name, parent, nullptr, toolbar != nullptr ? toolbar->GetGameControl() : nullptr);
}

void PartyTracker::OnMemberChosen()
{
    OpenMenuForSelection();
}

void PartyTracker::OnMemberRightClick(HandledEventArgs& args)
{
    args.MarkHandled();
    OpenMenuForSelection();
}

void PartyTracker::OnPlayerRemoved()
{
    // Drops the subscriptions to the player and the party and closes an open window.
    Bind(nullptr);
}

void PartyTracker::OnPlayerPartyChanged()
{
    // The player is the same, so only the party part of Bind has work to do.
    Bind(m_player);
}

void PartyTracker::OnAcceptChanged()
{
    if (m_acceptBox != nullptr && m_party != nullptr)
        m_acceptBox->SetChecked(m_party->IsAccepting());
}

void PartyTracker::OnMemberAdded(PartyMemberEventArgs& args)
{
    if (m_members != nullptr && args.GetMember() != nullptr)
        AddMemberItem(args.GetMember());
    // The text is renewed even when no window is open, since it is kept apart from the list.
    RecomputeText();
}

void PartyTracker::OnMemberRemoved(PartyMemberEventArgs& args)
{
    if (m_members != nullptr)
        for (std::size_t index = 0; index < m_members->GetItemCount(); ++index)
            if (m_members->GetItemData(index) == args.GetMember())
            {
                m_members->RemoveItemAt(index);
                break;
            }
    RecomputeText();
}

void PartyTracker::Trace()
{
    ToolbarAction::Trace();
    GC::AddRoot(m_parent);
    GC::AddRoot(m_session);
    GC::AddRoot(m_player);
    GC::AddRoot(m_party);
    GC::AddRoot(m_form);
    GC::AddRoot(m_acceptBox);
    GC::AddRoot(m_members);
}

} // namespace Corvanth
